/*
 * Runs a table of texts through parseWholeNumber and compares each result with an optional 64-bit
 * integer, so both the value and the refusal are checked in one assertion.
 */
#include "utils/whole_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct NumberCase {
    const char* text;
    // std::nullopt means the text must be refused, which keeps a refusal distinct from a parsed 0.
    std::optional<qint64> expected;
};

class WholeNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumbers, ReadAsTheNumberFieldsTakeThem)
{
    EXPECT_EQ(parseWholeNumber(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// The limits are tested from both sides: 9223372036854775807 parses, one more is refused rather
// than wrapped. Whitespace is fine around the number but not inside it, and hex needs at least one
// digit after 0x.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumbers,
    testing::Values(NumberCase{"33", 33}, NumberCase{" 7 ", 7}, NumberCase{"\t100\n", 100}, NumberCase{"+5", 5},
                    NumberCase{"-5", -5}, NumberCase{"0", 0}, NumberCase{"0x21", 33}, NumberCase{"0XfF", 255},
                    NumberCase{"-0x10", -16}, NumberCase{"9223372036854775807", std::numeric_limits<qint64>::max()},
                    NumberCase{"-9223372036854775808", std::numeric_limits<qint64>::min()},
                    NumberCase{"9223372036854775808", std::nullopt}, NumberCase{"0x8000000000000000", std::nullopt},
                    NumberCase{"99999999999999999999", std::nullopt}, NumberCase{"", std::nullopt},
                    NumberCase{"   ", std::nullopt}, NumberCase{"abc", std::nullopt}, NumberCase{"0x", std::nullopt},
                    NumberCase{"-", std::nullopt}, NumberCase{"1 2", std::nullopt}, NumberCase{"1.5", std::nullopt},
                    NumberCase{"12a", std::nullopt}, NumberCase{"٣٣", std::nullopt}, NumberCase{"--1", std::nullopt}));

} // namespace
