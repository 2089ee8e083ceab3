/*
 * Checks ReadInteger, DecimalText, WrapAdd and WrapMul with fixed tables, at the ends of the
 * 32-bit range and against slower computations made here. A table row pairs a text with a number
 * or with no value, so a refusal is tested as strictly as a result. Random texts go from
 * GenerateText both to ReadInteger and to ReferenceRead, and the two answers must agree. The
 * generators start from fixed seeds, so a failing text turns up again on the next run.
 */
#include "common/integer.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <string_view>

namespace tolvek {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct ReadCase : test_support::NamedCase<ReadCase> {
    std::string_view text;
    std::optional<std::int32_t> value;
};

class ReadIntegerTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadIntegerTest, ReadsOrRefuses) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(ReadInteger(c.text), c.value);
}

constexpr std::optional<std::int32_t> kNone = std::nullopt;

// Blanks may come only before the sign, and leading zeros do not count towards the range:
// 000002147483647 has fifteen digits and is still kMax. The NUL case passes its length of 3,
// because a view made from the literal alone would end at the NUL; the literal is split so that
// the 2 does not join the octal escape.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ReadIntegerTest,
    ::testing::Values(
        ReadCase{"zero", "0", 0}, ReadCase{"plain", "42", 42}, ReadCase{"leading_zeros", "007", 7},
        ReadCase{"plus", "+5", 5}, ReadCase{"minus", "-5", -5}, ReadCase{"minus_zero", "-0", 0},
        ReadCase{"leading_spaces", "  12", 12}, ReadCase{"spaces_before_sign", " -12", -12},
        ReadCase{"max", "2147483647", kMax}, ReadCase{"min", "-2147483648", kMin},
        ReadCase{"max_with_leading_zeros", "000002147483647", kMax},
        ReadCase{"one_above_max", "2147483648", kNone},
        ReadCase{"one_below_min", "-2147483649", kNone},
        ReadCase{"far_out_of_range", "99999999999999999999999", kNone},
        ReadCase{"empty", "", kNone}, ReadCase{"only_spaces", "   ", kNone},
        ReadCase{"leading_tab", "\t12", kNone}, ReadCase{"trailing_space", "12 ", kNone},
        ReadCase{"space_after_sign", "- 5", kNone}, ReadCase{"sign_only", "-", kNone},
        ReadCase{"two_signs", "--5", kNone}, ReadCase{"letters", "abc", kNone},
        ReadCase{"trailing_letter", "12a", kNone}, ReadCase{"decimal_point", "1.0", kNone},
        ReadCase{"grouping", "1,000", kNone},
        // ０１２ in full-width digits
        ReadCase{"full_width_digits", "\x82O\x82P\x82Q", kNone},
        ReadCase{"nul_inside",
                 std::string_view("1\0"
                                  "2",
                                  3),
                 kNone}),
    test_support::RowName());

// Hexadecimal digits give the 32-bit pattern, not a magnitude: $FFFFFFFF is -1 and $80000000 is
// kMin. Up to eight digits count after the leading zeros, and a sign is refused on either side of
// the prefix.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ReadIntegerTest,
    ::testing::Values(
        ReadCase{"dollar", "$1F", 31}, ReadCase{"lower_x", "x1f", 31},
        ReadCase{"upper_x", "X1f", 31}, ReadCase{"zero_x", "0x10", 16},
        ReadCase{"zero_upper_x", "0X1E0", 480}, ReadCase{"after_spaces", "  $10", 16},
        ReadCase{"all_ones_is_minus_one", "$FFFFFFFF", -1}, ReadCase{"sign_bit", "$80000000", kMin},
        ReadCase{"max", "$7FFFFFFF", kMax}, ReadCase{"nine_digits", "$123456789", kNone},
        ReadCase{"leading_zeros_not_significant", "$000000000FFFFFFFF", -1},
        ReadCase{"zero_x_then_zeros", "0x000000001", 1},
        ReadCase{"minus_before_dollar", "-$1", kNone}, ReadCase{"plus_before_dollar", "+$1", kNone},
        ReadCase{"sign_after_dollar", "$-1", kNone}, ReadCase{"dollar_alone", "$", kNone},
        ReadCase{"zero_x_alone", "0x", kNone}, ReadCase{"x_alone", "x", kNone},
        ReadCase{"not_hex_digit", "$1G", kNone}, ReadCase{"trailing_space", "$1F ", kNone},
        ReadCase{"two_prefixes", "0x$1", kNone}, ReadCase{"zero_x_not_at_start", "10x1", kNone}),
    test_support::RowName());

// An independent reading of the same rules, built on regular expressions and 64-bit
// arithmetic, to cross-check ReadInteger on generated texts.
std::optional<std::int32_t> ReferenceRead(const std::string& text) {
    // The greedy 0* gives back one zero when nothing else follows, so 000 leaves the digits 0 and
    // 007 leaves 7.
    static const std::regex decimal("^ *([+-]?)0*([0-9]+)$");
    static const std::regex hex("^ *(\\$|x|X|0x|0X)0*([0-9A-Fa-f]*)$");
    std::smatch m;
    if (std::regex_match(text, m, decimal)) {
        const std::string digits = m[2].str();
        // Eleven significant digits are beyond the range whatever they are; leaving here also
        // keeps std::stoll from throwing on very long texts.
        if (digits.size() > 10) {
            return std::nullopt;
        }
        // Read in 64 bits because the digits of kMin, 2147483648, do not fit in 32 until the minus
        // is applied.
        std::int64_t value = std::stoll(digits);
        if (m[1].str() == "-") {
            value = -value;
        }
        if (value < kMin || value > kMax) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
    if (std::regex_match(text, m, hex)) {
        const std::string digits = m[2].str();
        // The end of the prefix is the end of the text only when no digit follows. $ and $0 both
        // leave the second group empty, and this tells them apart.
        const bool anyDigit = m[1].second != text.end();
        if (!anyDigit || digits.size() > 8) {
            return std::nullopt;
        }
        // std::stoul throws on an empty text, so a number made of zeros is answered here directly.
        const std::uint32_t bits =
            digits.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
        return static_cast<std::int32_t>(bits);
    }
    return std::nullopt;
}

// Texts assembled from the pieces that matter: blanks, signs, prefixes, zeros, digits of both
// kinds and stray characters, so that most generated texts are close to valid.
std::string GenerateText(std::mt19937& gen) {
    auto pick = [&gen](std::uint32_t n) { return gen() % n; };
    // An entry listed twice is drawn twice as often, so the plain forms stay common among the
    // stray ones.
    static const char* const kLead[] = {"", "", " ", "  ", "\t", "x "};
    static const char* const kSign[] = {"", "", "+", "-", "$", "x", "X", "0x", "0X", "-$"};
    static const char* const kTail[] = {"", "", "", " ", "g", ".", "\x82O"};
    static const char kDigits[] = "0123456789abcdefABCDEF";
    std::string text = kLead[pick(std::size(kLead))];
    text += kSign[pick(std::size(kSign))];
    for (std::uint32_t zeros = pick(4) == 0 ? pick(6) : 0; zeros > 0; --zeros) {
        text += '0';
    }
    const bool hexDigits = pick(2) == 0;
    // Up to eleven digits, enough to pass both the ten-digit decimal and the eight-digit
    // hexadecimal limit.
    for (std::uint32_t n = pick(12); n > 0; --n) {
        text += kDigits[pick(hexDigits ? 22 : 10)];
    }
    text += kTail[pick(std::size(kTail))];
    return text;
}

TEST(ReadIntegerPropertyTest, AgreesWithReferenceOnGeneratedTexts) {
    std::mt19937 gen(20240611u);
    int valid = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string text = GenerateText(gen);
        const std::optional<std::int32_t> expected = ReferenceRead(text);
        ASSERT_EQ(ReadInteger(text), expected) << "text: \"" << text << "\"";
        valid += expected.has_value() ? 1 : 0;
    }
    // The generator must exercise both outcomes, or the comparison proves little.
    EXPECT_GT(valid, 2000);
    EXPECT_LT(valid, 18000);
}

TEST(ReadIntegerPropertyTest, NumbersNearTheLimitsReadExactlyWhenInRange) {
    std::mt19937 gen(7u);
    for (int i = 0; i < 5000; ++i) {
        // Offsets run from -1000 to 1000, around kMax on even turns and kMin on odd ones: kMax + 1
        // must be refused, kMax itself read. The sum is made in 64 bits so that it cannot
        // overflow.
        const std::int64_t offset = static_cast<std::int64_t>(gen() % 2001) - 1000;
        const std::int64_t value = (i % 2 == 0 ? std::int64_t{kMax} : std::int64_t{kMin}) + offset;
        const std::string text = std::to_string(value);
        SCOPED_TRACE(text);
        if (value >= kMin && value <= kMax) {
            EXPECT_EQ(ReadInteger(text), static_cast<std::int32_t>(value));
        } else {
            EXPECT_EQ(ReadInteger(text), std::nullopt);
        }
    }
}

struct DecimalCase : test_support::NamedCase<DecimalCase> {
    std::int32_t value;
    std::string_view text;
};

class DecimalTextTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTest, PlainDecimal) {
    const DecimalCase& c = GetParam();
    EXPECT_EQ(DecimalText(c.value), c.text);
    // Reading the text back must give the same number, so ReadInteger undoes DecimalText on these
    // values.
    EXPECT_EQ(ReadInteger(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecimalTextTest,
                         ::testing::Values(DecimalCase{"zero", 0, "0"},
                                           DecimalCase{"positive", 7, "7"},
                                           DecimalCase{"negative", -1, "-1"},
                                           DecimalCase{"thousands_not_grouped", 1234567, "1234567"},
                                           DecimalCase{"max", kMax, "2147483647"},
                                           DecimalCase{"min", kMin, "-2147483648"}),
                         test_support::RowName());

TEST(WrapTest, MatchesSixtyFourBitArithmeticModuloTwoToThe32) {
    // Keeps the low 32 bits of the exact result: kMax + 1 is 0x80000000, which becomes kMin.
    auto reduce = [](std::int64_t wide) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xFFFFFFFF));
    };
    // 46341 is the smallest positive number whose square, 2147488281, passes kMax, and 65536
    // squared has its low 32 bits zero.
    const std::int32_t edges[] = {0, 1, -1, 2, kMax, kMin, kMax - 1, kMin + 1, 65536, 46341};
    for (const std::int32_t a : edges) {
        for (const std::int32_t b : edges) {
            SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
            EXPECT_EQ(WrapAdd(a, b), reduce(std::int64_t{a} + b));
            EXPECT_EQ(WrapMul(a, b), reduce(std::int64_t{a} * b));
        }
    }
    std::mt19937 gen(99u);
    for (int i = 0; i < 10000; ++i) {
        const auto a = static_cast<std::int32_t>(gen());
        const auto b = static_cast<std::int32_t>(gen());
        ASSERT_EQ(WrapAdd(a, b), reduce(std::int64_t{a} + b)) << a << " + " << b;
        ASSERT_EQ(WrapMul(a, b), reduce(std::int64_t{a} * b)) << a << " * " << b;
    }
}

TEST(WrapTest, OverflowWrapsToTheOtherEnd) {
    EXPECT_EQ(WrapAdd(kMax, 1), kMin);
    EXPECT_EQ(WrapAdd(kMin, -1), kMax);
    // Minus kMin would be 2147483648, one above kMax, so the product wraps back to kMin itself.
    EXPECT_EQ(WrapMul(kMin, -1), kMin);
    EXPECT_EQ(WrapMul(65536, 65536), 0);
}

}  // namespace
}  // namespace tolvek
