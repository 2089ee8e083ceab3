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
    std::string row;  // UTF-8 after the header; Shift-JIS bytes in a Shift-JIS file
    CsvProblem problem;
    bool shiftJis = false;  // the file around the row is Shift-JIS
};

class CsvProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CsvProblemTest, IsReportedByLineNumberAndNothingOfTheRowIsKept) {
    const std::string before = kHeaderUtf8 + "Ok,1,1,1,1,1\r\n";
    const CsvImport read = ReadPlayersCsv((GetParam().shiftJis ? Utf8ToCp932(before) : before) +
                                              GetParam().row + "\r\nAlso,2,2,2,2,2\r\n",
                                          kTypes);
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
        ProblemCase{"NameTwice", "Ok,2,2,2,2,2", {3, CsvProblemKind::RepeatedName, 0, 2}},
        // A lone first byte would take the "=" after it into its character.
        ProblemCase{"NameEndsInsideACharacter",
                    "ab\x83,1,1,1,1,1",
                    {3, CsvProblemKind::NameNotShiftJis, 0, 0},
                    true},
        ProblemCase{"NameTooLong",
                    std::string(kMaxNameBytes + 1, 'n') + ",1,1,1,1,1",
                    {3, CsvProblemKind::NameTooLong, 0, 0}},
        ProblemCase{"NameOfDoubleByteCharactersTooLong",
                    "\x95\x5C" + std::string(kMaxNameBytes - 1, 'n') + ",1,1,1,1,1",
                    {3, CsvProblemKind::NameTooLong, 0, 0},
                    true},
        // The quote that neutralises a formula is taken off, and what is left is checked.
        ProblemCase{
            "QuotedFormulaName", "'=B,1,1,1,1,1", {3, CsvProblemKind::NameWithEquals, 0, 0}},
        ProblemCase{"QuotedFormulaAbility", "A,1,1,'-1,1,1", {3, CsvProblemKind::Negative, 3, 0}},
        // Two files joined: the second one's mark begins a row.
        ProblemCase{"ByteOrderMarkInAName",
                    "\xEF\xBB\xBF名前,1,1,1,1,1",
                    {3, CsvProblemKind::ByteOrderMark, 0, 0}},
        ProblemCase{"ByteOrderMarkInAnAbility",
                    "表,1,1,1,\xEF\xBB\xBF"
                    "1,1",
                    {3, CsvProblemKind::ByteOrderMark, 4, 0}}),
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

TEST(ReadPlayersCsvTest, ANameOfTheLongestLengthIsRead) {
    const std::string name = "\x95\x5C" + std::string(kMaxNameBytes - 2, 'n');
    const CsvImport read =
        ReadPlayersCsv(Utf8ToCp932(kHeaderUtf8) + name + ",1,1,1,1,1\r\n", kTypes);
    EXPECT_TRUE(read.problems.empty());
    ASSERT_EQ(read.players.size(), 1u);
    EXPECT_EQ(read.players[0].name, name);
}

// Two exports joined into one file: the second header's mark is named with its line, and the
// rows after it are read.
TEST(ReadPlayersCsvTest, AByteOrderMarkInsideTheFileIsNamedWithItsLine) {
    const std::string_view first[] = {"Ann=1 1 1 1 1"};
    const std::string_view second[] = {"\x95\x5C=2 2 2 2 2"};
    const CsvImport read = ReadPlayersCsv(PlayersCsv(first, kTypes, CsvEncoding::Utf8WithBom) +
                                              PlayersCsv(second, kTypes, CsvEncoding::Utf8WithBom),
                                          kTypes);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0], (CsvProblem{3, CsvProblemKind::ByteOrderMark, 0, 0}));
    ASSERT_EQ(read.players.size(), 2u);
    EXPECT_EQ(read.players[1].playerLine, second[0]);
}

// UTF-16 text as little-endian or big-endian code units.
std::string Utf16Of(std::string_view utf8, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;  // no astral characters
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (std::size_t k = 1; k < length; ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        const char high = static_cast<char>(code >> 8);
        const char low = static_cast<char>(code & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

struct Utf16Case : test_support::NamedCase<Utf16Case> {
    bool bigEndian;
    bool mark;
};

class Utf16Test : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Test, IsNamedAsSuchAndNothingIsRead) {
    const Utf16Case& c = GetParam();
    const std::string text = (c.mark ? "\uFEFF" : "") + kHeaderUtf8 + "表,1,1,2,3,4\r\n";
    const CsvImport read = ReadPlayersCsv(Utf16Of(text, c.bigEndian), kTypes);
    EXPECT_TRUE(read.players.empty());
    EXPECT_EQ(read.problems, (std::vector<CsvProblem>{{1, CsvProblemKind::Utf16, 0, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Files, Utf16Test,
                         ::testing::Values(Utf16Case{"LittleEndianWithMark", false, true},
                                           Utf16Case{"BigEndianWithMark", true, true},
                                           Utf16Case{"LittleEndianWithoutMark", false, false},
                                           Utf16Case{"BigEndianWithoutMark", true, false}),
                         test_support::RowName());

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

struct FormulaCase : test_support::NamedCase<FormulaCase> {
    std::string stored;    // the name as the roster line holds it
    std::string exported;  // the name's field in the file
    std::string imported;  // the name read back: the stored form, control characters blanked
};

class CsvFormulaTest : public ::testing::TestWithParam<FormulaCase> {};

// A name a spreadsheet would run as a formula is written after a quote, and reading the file
// back gives the name as it was, byte for byte, in either encoding.
TEST_P(CsvFormulaTest, IsNeutralisedOnExportAndRestoredOnImport) {
    const FormulaCase& c = GetParam();
    const std::string line = c.stored + "=1 1 2 3 4";
    const std::string_view lines[] = {line};
    EXPECT_EQ(PlayersCsv(lines, kTypes, CsvEncoding::ShiftJis),
              Utf8ToCp932(kHeaderUtf8) + c.exported + ",Ave,1,2,3,4\r\n");
    for (const CsvEncoding encoding : {CsvEncoding::Utf8WithBom, CsvEncoding::ShiftJis}) {
        const CsvImport read = ReadPlayersCsv(PlayersCsv(lines, kTypes, encoding), kTypes);
        ASSERT_TRUE(read.problems.empty());
        ASSERT_EQ(read.players.size(), 1u);
        EXPECT_EQ(read.players[0].name, c.imported);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CsvFormulaTest,
    ::testing::Values(FormulaCase{"Plain", "Ann", "Ann", "Ann"},
                      FormulaCase{"Plus", "+1", "'+1", "+1"},
                      FormulaCase{"Minus", "-1", "'-1", "-1"}, FormulaCase{"At", "@a", "'@a", "@a"},
                      FormulaCase{"Tab", "\tb", "'\tb", " b"},
                      FormulaCase{"QuoteBeforeNothingToHide", "'a", "'a", "'a"},
                      FormulaCase{"QuoteAlone", "'", "'", "'"},
                      FormulaCase{"QuotedMinus", "'-x", "''-x", "'-x"},
                      FormulaCase{"TwoQuotesBeforePlus", "''+y", "'''+y", "''+y"},
                      FormulaCase{"MinusInside", "a-1", "a-1", "a-1"},
                      FormulaCase{"QuotedWithComma", "-a,b", "\"'-a,b\"", "-a,b"}),
    test_support::RowName());

// Of a hand-edited line, a type or ability a spreadsheet would run is neutralised too; an
// ability that reads as an integer stays a number.
TEST(PlayersCsvTest, FormulaLikeFieldsOfAHandEditedLineAreNeutralisedButNumbersAreNot) {
    const std::string_view lines[] = {"H=@t -5 =1+2 +3 @x"};
    EXPECT_EQ(PlayersCsv(lines, kTypes, CsvEncoding::ShiftJis),
              Utf8ToCp932(kHeaderUtf8) + "H,'@t,-5,'=1+2,+3,'@x\r\n");
}

// Export then import of the same rows gives the same lines: names with a second byte of "\"
// (ソ, 表), commas, quotes and blanks, names that begin as formulas, every type, numbers of
// every size.
TEST(CsvRoundTripTest, ExportThenImportGivesTheSameLinesInEitherEncoding) {
    const std::string alphabet[] = {"a",        "Z",  " ", ",", "\"", "\x83\x5C", "\x95\x5C",
                                    "\x82\xA0", "\\", "'", "+", "-",  "@"};
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> lines;
        for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
            // Any of the pieces may begin the name (formula characters and quotes included);
            // "p" and the number, which no piece holds, keep the names distinct.
            std::string name;
            for (int k = static_cast<int>(random() % 6); k > 0; --k) {
                name += alphabet[random() % std::size(alphabet)];
            }
            name += "p" + std::to_string(lines.size());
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
