// The leading-number conversion of texts from files, dialogs and device answers.
#include "NumberText.h"
#include <cmath>
#include <gtest/gtest.h>

TEST(LeadingDouble, OnlyTheDecimalFormCounts) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        // What the platform conversion would also read as hexadecimal, infinity or NaN.
        {"info", 0},           {"inf", 0},          {"-Infinity", 0},     {"nan", 0},
        {"NAN(123)", 0},       {"0x1A", 0},         {"-0x10", 0},         {"0X1p3", 0},
        // Blanks, sign, digits, fraction, exponent.
        {"", 0},               {"abc", 0},          {"16000A", 16000},    {"16 A", 16},
        {" \t12.5kW", 12.5},   {"+7", 7},           {"-150.5", -150.5},   {"-.5", -0.5},
        {"5.", 5},             {".", 0},            {"+.e3", 0},          {"1e3", 1000},
        {"2E-2", 0.02},        {"1e", 1},           {"1e+", 1},           {"1ex", 1},
        {"3400.9", 3400.9},    {"1,5", 1},          {"- 5", 0},           {"--5", 0},
        {"\xD9\xA1", 0},  // an Arabic-Indic digit is no decimal digit here
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeadingDouble(wxString::FromUTF8(c.text)), c.value) << c.text;
}

TEST(LeadingDouble, HugeExponentsSaturateWhenTruncated) {
    EXPECT_TRUE(std::isinf(LeadingDouble("1e999")));
    EXPECT_EQ(TruncInt(LeadingDouble("1e999")), INT32_MAX);
    EXPECT_EQ(TruncInt(LeadingDouble("-1e999")), INT32_MIN);
    EXPECT_EQ(LeadingDouble("1e-999"), 0);
}

TEST(DecimalPrefix, CoversBlanksAndTheNumberOnly) {
    const struct {
        const char* text;
        size_t length;
    } cases[] = {{"  12ab", 4}, {"0x1A", 1}, {"1.5e3x", 5}, {"1.5e", 3}, {"x1", 0}, {"   ", 0},
                 {"-", 0},      {"1,5", 1}};
    for (const auto& c : cases) EXPECT_EQ(DecimalPrefix(c.text, "."), c.length) << c.text;
    EXPECT_EQ(DecimalPrefix("1,5", ","), 3u);  // a locale whose decimal point is a comma
}
