// Players as CSV: what an export writes, how a file is split and read back, every problem a
// file can have, and that export then import gives the same roster lines.

#include <gtest/gtest.h>

#include <random>

#include "common/cp932.h"
#include "store/player_csv.h"
#include "store/roster.h"
#include "support/cases.h"
#include "support/random_text.h"

namespace tolvek {
namespace {

// Stand-ins for the types' names; the window passes the real ones. The fourth holds a comma.
const PlayerTypeNames kTypes = {"Ave", "Sla", "Spd", "Def,ense", "Pit"};

const std::string kHeaderUtf8 = "名前,タイプ,ミ,パ,走,守\r\n";

TEST(PlayersCsvTest, WritesTheHeaderTheTypeNameAndQuotesAsRfc4180) {
    const std::string_view lines[] = {"Ann=1 40 30 50 20", "a,\"b\"=4 1 2 3 4", "Cid=7 x"};
    EXPECT_EQ(PlayersCsv(lines, kTypes, CsvEncoding::ShiftJis),
              Utf8ToCp932(kHeaderUtf8) +
                  "Ann,Ave,40,30,50,20\r\n\"a,\"\"b\"\"\",\"Def,ense\",1,2,3,4\r\n"
                  // A hand-edited line: its fields as the list shows them.
                  "Cid,7,,,,x\r\n");
}

TEST(PlayersCsvTest, Utf8BeginsWithTheByteOrderMark) {
    const std::string_view lines[] = {"\x83\x5C\x83\x74\x83\x67=2 1 2 3 4"};  // ソフト
    EXPECT_EQ(PlayersCsv(lines, kTypes, CsvEncoding::Utf8WithBom),
              "\xEF\xBB\xBF" + kHeaderUtf8 + "ソフト,Sla,1,2,3,4\r\n");
}

TEST(SplitCsvTest, NumbersRecordsByTheLineTheyBeginOn) {
    std::vector<std::size_t> lines;
    const auto records = SplitCsv("a,\"b\r\nc\"\r\nd\ne\rf,\"\"\"\"", &lines);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"a", "b\r\nc"}));
    EXPECT_EQ(records[1], (std::vector<std::string>{"d"}));
    EXPECT_EQ(records[3], (std::vector<std::string>{"f", "\""}));
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 3, 4, 5}));
}

TEST(SplitCsvTest, RandomRecordsSurviveWritingAndSplitting) {
    test_support::RandomText text(11, std::string("ab ,\"\r\n\x83\x5C=", 11));
    for (int round = 0; round < 500; ++round) {
        std::vector<std::vector<std::string>> records;
        std::string csv;
        const std::size_t count = 1 + text.Below(4);
        for (std::size_t r = 0; r < count; ++r) {
            std::vector<std::string> fields;
            for (std::size_t f = 0, n = 2 + text.Below(4); f < n; ++f) {
                fields.push_back(text(6));
            }
            csv += CsvRecord(fields) + "\r\n";
            records.push_back(std::move(fields));
        }
        ASSERT_EQ(SplitCsv(csv), records) << csv;
    }
}

struct ProblemCase : test_support::NamedCase<ProblemCase> {
    std::string row;  // UTF-8, after the header
    CsvProblem problem;
};

class CsvProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CsvProblemTest, IsReportedByLineNumberAndNothingOfTheRowIsKept) {
    const CsvImport read = ReadPlayersCsv(
        kHeaderUtf8 + "Ok,1,1,1,1,1\r\n" + GetParam().row + "\r\nAlso,2,2,2,2,2\r\n", kTypes);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0], GetParam().problem);
    ASSERT_EQ(read.players.size(), 2u) << "the good rows around it are read";
    EXPECT_EQ(read.players[1].playerLine, "Also=2 2 2 2 2");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CsvProblemTest,
    ::testing::Values(
        ProblemCase{"TooFewFields", "A,1,1,1,1", {3, CsvProblemKind::FieldCount, 0, 5}},
        ProblemCase{"TooManyFields", "A,1,1,1,1,1,1", {3, CsvProblemKind::FieldCount, 0, 7}},
        ProblemCase{"EmptyName", ",1,1,1,1,1", {3, CsvProblemKind::EmptyName, 0, 0}},
        ProblemCase{"NameWithEquals", "A=B,1,1,1,1,1", {3, CsvProblemKind::NameWithEquals, 0, 0}},
        ProblemCase{
            "NameShiftJisCannotHold", "A😀,1,1,1,1,1", {3, CsvProblemKind::NameNotShiftJis, 0, 0}},
        ProblemCase{"TypeSix", "A,6,1,1,1,1", {3, CsvProblemKind::UnknownType, 1, 0}},
        ProblemCase{"TypeUnknownName", "A,Catcher,1,1,1,1", {3, CsvProblemKind::UnknownType, 1, 0}},
        ProblemCase{"NotANumber", "A,1,1,ten,1,1", {3, CsvProblemKind::NotANumber, 3, 0}},
        ProblemCase{"FullWidthDigits", "A,1,1,1,1,１", {3, CsvProblemKind::NotANumber, 5, 0}},
        ProblemCase{"Negative", "A,1,-1,1,1,1", {3, CsvProblemKind::Negative, 2, 0}},
        ProblemCase{"NameTwice", "Ok,2,2,2,2,2", {3, CsvProblemKind::RepeatedName, 0, 2}}),
    test_support::RowName());

// Many rows with lone CR line ends (which the reader cannot count ahead): every repeat of a name
// is found, however far back its first row lies, and each player keeps its own name and line.
TEST(ReadPlayersCsvTest, RepeatedNamesAreFoundAmongManyRowsEndedByCr) {
    std::string csv = kHeaderUtf8;
    for (int i = 0; i < 500; ++i) {
        // Every seventh row repeats the name of row 7 * (i / 49), which is no repeat itself and
        // lies up to some 400 rows back.
        const int named = i % 7 == 6 ? 7 * (i / 49) : i;
        csv += "p" + std::to_string(named) + ",1,1,1,1," + std::to_string(i) + "\r";
    }
    const CsvImport read = ReadPlayersCsv(csv, kTypes);
    std::vector<CsvProblem> repeats;
    for (int i = 6; i < 500; i += 7) {
        repeats.push_back({static_cast<std::size_t>(i + 2), CsvProblemKind::RepeatedName, 0,
                           static_cast<std::size_t>(7 * (i / 49) + 2)});
    }
    EXPECT_EQ(read.problems, repeats);
    ASSERT_EQ(read.players.size(), 500u - repeats.size());
    for (std::size_t i = 0; i < read.players.size(); ++i) {
        const CsvPlayer player = read.players[i];
        const std::size_t row = player.line - 2;
        ASSERT_EQ(player.name, "p" + std::to_string(row));
        ASSERT_EQ(player.playerLine, "p" + std::to_string(row) + "=1 1 1 1 " + std::to_string(row));
    }
}

TEST(ReadPlayersCsvTest, WithoutTheHeaderNothingIsRead) {
    const CsvImport read = ReadPlayersCsv("Ann,1,1,1,1,1\r\n", kTypes);
    EXPECT_TRUE(read.players.empty());
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].kind, CsvProblemKind::NoHeader);
}

TEST(ReadPlayersCsvTest, AQuoteLeftOpenIsReportedWhereItOpened) {
    const CsvImport read =
        ReadPlayersCsv(kHeaderUtf8 + "A,1,1,1,1,1\r\n\"B,1,1,1,1,1\r\nC\r\n", kTypes);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0], (CsvProblem{3, CsvProblemKind::OpenQuote, 0, 0}));
    EXPECT_EQ(read.players.size(), 1u);
}

TEST(ReadPlayersCsvTest, TypeByNameNameLineBreaksAndBlanksAreWrittenAsAStoreWrites) {
    const CsvImport read =
        ReadPlayersCsv(kHeaderUtf8 + "\"Two\r\nLines\",Pit, 80,0x10,0,7\r\n", kTypes);
    ASSERT_TRUE(read.problems.empty());
    ASSERT_EQ(read.players.size(), 1u);
    EXPECT_EQ(read.players[0].playerLine, "Two  Lines=5 80 0x10 0 7");
    EXPECT_EQ(read.players[0].line, 2u);
}

struct EncodingCase : test_support::NamedCase<EncodingCase> {
    std::string bytes;
    CsvEncoding encoding;
};

class CsvEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CsvEncodingTest, IsDetectedAndTheNameReadsTheSame) {
    const CsvImport read = ReadPlayersCsv(GetParam().bytes, kTypes);
    EXPECT_EQ(read.encoding, GetParam().encoding);
    ASSERT_EQ(read.players.size(), 1u);
    EXPECT_EQ(read.players[0].playerLine, "\x95\x5C=1 1 2 3 4");  // 表, second byte "\"
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvEncodingTest,
    ::testing::Values(EncodingCase{"Bom", "\xEF\xBB\xBF" + kHeaderUtf8 + "表,1,1,2,3,4\r\n",
                                   CsvEncoding::Utf8WithBom},
                      EncodingCase{"Utf8WithoutBom", kHeaderUtf8 + "表,1,1,2,3,4\r\n",
                                   CsvEncoding::Utf8WithBom},
                      EncodingCase{"ShiftJis", Utf8ToCp932(kHeaderUtf8) + "\x95\x5C,1,1,2,3,4\r\n",
                                   CsvEncoding::ShiftJis}),
    test_support::RowName());

TEST(IsValidUtf8Test, RejectsOverlongSurrogatesAndCutSequences) {
    EXPECT_TRUE(IsValidUtf8("a\xE5\x90\x8D"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));
    EXPECT_FALSE(IsValidUtf8("\xE5\x90"));
    EXPECT_FALSE(IsValidUtf8("\x96\xBC\x91\x4F"));  // 名前 in Shift-JIS
}

// Export then import of the same rows gives the same lines: names with a second byte of "\"
// (ソ, 表), commas, quotes and blanks, every type, numbers of every size.
TEST(CsvRoundTripTest, ExportThenImportGivesTheSameLinesInEitherEncoding) {
    const std::string alphabet[] = {"a",        "Z",        " ",        ",",  "\"",
                                    "\x83\x5C", "\x95\x5C", "\x82\xA0", "\\", "'"};
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> lines;
        for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
            std::string name = "p" + std::to_string(lines.size());  // distinct names
            for (int k = static_cast<int>(random() % 6); k > 0; --k) {
                name += alphabet[random() % std::size(alphabet)];
            }
            const auto number = [&random] {
                return std::to_string(random() % 3 == 0 ? random() % 2147483648u : random() % 300);
            };
            lines.push_back(PlayerLine(name, static_cast<int>(random() % 5), number(), number(),
                                       number(), number()));
        }
        const std::vector<std::string_view> views(lines.begin(), lines.end());
        for (const CsvEncoding encoding : {CsvEncoding::Utf8WithBom, CsvEncoding::ShiftJis}) {
            const CsvImport read = ReadPlayersCsv(PlayersCsv(views, kTypes, encoding), kTypes);
            ASSERT_TRUE(read.problems.empty());
            std::vector<std::string> back;
            for (std::size_t i = 0; i < read.players.size(); ++i) {
                back.emplace_back(read.players[i].playerLine);
            }
            ASSERT_EQ(back, lines);
            EXPECT_EQ(read.encoding, encoding);
        }
    }
}

}  // namespace
}  // namespace tolvek
