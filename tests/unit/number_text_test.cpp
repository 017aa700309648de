// Numbers in the template: the shortest text that reads back as the same
// double ("%g" whenever that is exact), six digits for bounded values, and
// the double a round decimal multiple stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "data/csv_reader.h"
#include "test_host.h"
#include "text/number_text.h"

namespace {

std::string exact(double value) {
    char buffer[50];
    int32_t n = format_exact_number(buffer, sizeof buffer, value);
    EXPECT_EQ(n, static_cast<int32_t>(std::string(buffer).size()));
    return buffer;
}

TEST_F(HostTest, ExactNumberTextIsShortestFirst) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},                  // a zero has no sign in a bound or a label
        {3, "3"},
        {-7.3, "-7.3"},
        {123456, "123456"},            // six digits: as "%g" writes it
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {1e20, "1e+20"},
        {1234567, "1234567"},          // "%g" would give 1.23457e+06
        {16879714, "16879714"},
        {-1234567.5, "-1234567.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012, "123456789012"},
        {1000010, "1000010"},          // "%g" is exact, but 1.00001e+06 is longer
        {-1234560, "-1234560"},
        {1e6, "1e+06"},                // the exponent form when it is the shorter
        {1.5e-7, "1.5e-07"},
    };
    for (const Case& c : cases) EXPECT_EQ(exact(c.value), c.text) << c.text;
}

TEST_F(HostTest, ExactNumberTextReadsBack) {
    for (double v : {1.0 / 3, 2.0 / 3 * 1e9, 6.02214076e23, 4.9e-324, 1.7976931348623157e308})
        EXPECT_EQ(std::strtod(exact(v).c_str(), nullptr), v);
    EXPECT_EQ(exact(std::numeric_limits<double>::infinity()), "inf");
}

TEST_F(HostTest, SixDigitNumberText) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"}, {-0.0, "0"}, {0.5, "0.5"}, {-7.25, "-7.25"}, {123456, "123456"}, {1234567, "1.23457e+06"},
        {1e6, "1e+06"}, {1e-7, "1e-07"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        int32_t n = format_six_digit_number(buffer, sizeof buffer, c.value);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.text) << c.text;
    }
}

// count e exponent, read as a data cell reads that text: the double nearest
// to the decimal, at every magnitude, where multiplying by a power of ten
// that is no exact double misses it by a rounding (6e26 as
// 6.0000000000000006e+26).
TEST_F(HostTest, DecimalMultiplesReadAsDataCells) {
    const int64_t counts[] = {0, 1, 6, -6, 12, 25, -25, 16, 97, 123456789, -9007199254740993, 4611686018427387904};
    for (int32_t exponent = -340; exponent <= 330; ++exponent) {
        for (int64_t count : counts) {
            std::string text = std::to_string(count) + "e" + std::to_string(exponent);
            double expected = 0;
            bool in_range = mh::parse_number(text.c_str(), expected) == mh::NumberText::Number;
            double got = 42;
            bool ok = decimal_to_double(count, exponent, &got);
            SCOPED_TRACE(text);
            if (count == 0) {
                // Zero is zero at any power, and never negative.
                ASSERT_TRUE(ok);
                EXPECT_EQ(got, 0.0);
                EXPECT_FALSE(std::signbit(got));
                continue;
            }
            EXPECT_EQ(ok, in_range);
            if (ok && in_range) {
                EXPECT_EQ(got, expected);
            }
        }
    }
    double value = 0;
    ASSERT_TRUE(decimal_to_double(6, 26, &value));
    EXPECT_EQ(exact(value), "6e+26");
    ASSERT_TRUE(decimal_to_double(25, -27, &value));
    EXPECT_EQ(exact(value), "2.5e-26");
    EXPECT_FALSE(decimal_to_double(2, 308, &value));
}

// A range map's character bound, or a pattern number in a character
// column, must read as a number exactly when a data cell with the same text
// would, and as the same number.
TEST(NumberText, AgreesWithTheDataReader) {
    const char* texts[] = {
        "0", "5", "-5", "+5", "5.", ".5", "-.5", "+.5", "00012", "1.25", "-0.25", "1e5", "1E+5", "1.5e-3",
        "  7  ", "\t7\t", "1e400", "-1e400", "1e-400", "4.9e-324", "1.7976931348623157e308",
        // not numbers
        "", " ", ".", "-", "+", "..", "5-7", "1.2.3", "--5", "+-5", "-+5", "5-", "-.", ".-", "1e", "e5", "1e+",
        ".e5", "inf", "-inf", "nan", "infinity", "0x10", "1,5", "1 5", "5;", "5 /", "- 5", "1e5.5", "1d5",
        "\v5", "5\n",
    };
    for (const char* t : texts) {
        double value = 0;
        bool reader = mh::parse_number(t, value) == mh::NumberText::Number;
        int32_t n = static_cast<int32_t>(std::strlen(t));
        EXPECT_EQ(text_is_number(t, n), reader) << '"' << t << '"';
        // A pattern number in a text column is the number the reader gives.
        double read = 0;
        EXPECT_EQ(text_number(t, n, &read), reader) << '"' << t << '"';
        if (reader) {
            EXPECT_EQ(read, value) << '"' << t << '"';
        }
    }
    // Only the given length counts.
    EXPECT_TRUE(text_is_number("12;x", 2));
    EXPECT_FALSE(text_is_number("12", 0));
}

}  // namespace
