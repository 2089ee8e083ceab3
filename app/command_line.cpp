#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace tolvek {
namespace {

constexpr int kUsageError = 2;  // as getopt-based tools end on a wrong command line

// The options QGuiApplication and QApplication take for themselves, with whether each takes a
// value. They are accepted here and left in place for QApplication, hidden from the help: the
// program has no options of its own besides --help and --version.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"geometry", true},
    {"title", true},           {"icon", true},
    {"display", true},         {"session", true},
    {"style", true},           {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},
    {"testability", false},    {"qmljsdebugger", true},
};

void AddQtOptions(QCommandLineParser& parser) {
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QStringList ArgumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The parser names the program by the application's first argument, and there is no
// application object yet: the name it was started by stands in.
QString HelpText(const QCommandLineParser& parser, const QString& program) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    return text;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
    const QStringList arguments = ArgumentsOf(argc, argv);
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tolvek") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // Qt's options are words after one dash (-platform xcb); so is -help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Calculates how much a baseball player's abilities grow."));
    // Not addHelpOption(): its --help-all would list Qt's options as if they were the program's.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and ends."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    AddQtOptions(parser);

    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.positionalArguments().isEmpty()
                                  ? parser.errorText()
                                  : QStringLiteral("Unexpected argument '%1'.")
                                        .arg(parser.positionalArguments().first());
        Print(
            stderr,
            QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, error));
        return kUsageError;
    }
    if (parser.isSet(help)) {
        Print(stdout, HelpText(parser, program));
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("Tolvek %1\n").arg(QStringLiteral(TOLVEK_VERSION)));
        return 0;
    }
    return std::nullopt;
}

}  // namespace tolvek
