// The program's command line, on the real program with no display at all: --help and
// --version answer and end, a wrong command line is an error with status 2. Qt's own options
// still reach Qt.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "form_fixture.h"
#include "support/cases.h"

namespace tolvek::testing {
namespace {

constexpr int kPatienceMs = 120000;  // an upper bound for a loaded machine, never a measure

struct Outcome {
    int status = -1;
    QString output;
    QString errors;
};

// The program as a terminal without a graphical session would start it: no X or Wayland
// display and no platform chosen, so that anything needing the window's platform fails.
Outcome RunWithoutDisplay(const QStringList& arguments) {
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(TOLVEK_PROGRAM), arguments);
    if (!process.waitForFinished(kPatienceMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

struct CommandLineCase : test_support::NamedCase<CommandLineCase> {
    QStringList arguments;
    int status;
    const char* output;  // what the standard output holds
    const char* errors;  // what the standard error holds
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, AnswersWithoutADisplay) {
    const CommandLineCase& row = GetParam();
    const Outcome outcome = RunWithoutDisplay(row.arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.output.contains(QString::fromUtf8(row.output)))
        << outcome.output.toStdString();
    EXPECT_TRUE(outcome.errors.contains(QString::fromUtf8(row.errors)))
        << outcome.errors.toStdString();
    if (row.status == 0) {
        EXPECT_EQ(outcome.errors, QString()) << "nothing of Qt's platform is loaded";
    } else {
        EXPECT_EQ(outcome.output, QString());
    }
}

// The help names exactly the two options, and none of Qt's.
constexpr const char* kHelp = "Usage: tolvek [options]\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, 0, kHelp, ""},
        CommandLineCase{"ShortHelp", {"-h"}, 0, kHelp, ""},
        CommandLineCase{"HelpAfterAQtOption", {"-platform", "offscreen", "--help"}, 0, kHelp, ""},
        CommandLineCase{"Version", {"--version"}, 0, "Tolvek 1.3.0\n", ""},
        CommandLineCase{"ShortVersion", {"-v"}, 0, "Tolvek 1.3.0\n", ""},
        CommandLineCase{
            "UnknownOption", {"--frobnicate"}, 2, "", "tolvek: Unknown option 'frobnicate'."},
        CommandLineCase{
            "UnknownOptionBeforeHelp", {"--frobnicate", "--help"}, 2, "", "Try 'tolvek --help'"},
        CommandLineCase{"QtOptionWithoutItsValue", {"-platform"}, 2, "", "platform"},
        CommandLineCase{
            "Argument", {"roster.txt"}, 2, "", "tolvek: Unexpected argument 'roster.txt'."}),
    test_support::RowName());

TEST(CommandLineHelpTest, ListsOnlyHelpAndVersion) {
    const Outcome outcome = RunWithoutDisplay({QStringLiteral("--help")});
    QStringList options;
    for (const QString& line : outcome.output.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('-'))) {
            options << line.trimmed().section(QStringLiteral("  "), 0, 0);
        }
    }
    EXPECT_EQ(options,
              (QStringList{QStringLiteral("-h, --help"), QStringLiteral("-v, --version")}));
}

}  // namespace
}  // namespace tolvek::testing
