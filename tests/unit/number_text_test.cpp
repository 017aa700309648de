// Numbers that stand for data values: the shortest text that reads back as
// the same double, "%g" whenever that is exact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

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
        {-0.0, "-0"},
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
    };
    for (const Case& c : cases) EXPECT_EQ(exact(c.value), c.text) << c.text;
}

TEST_F(HostTest, ExactNumberTextReadsBack) {
    for (double v : {1.0 / 3, 2.0 / 3 * 1e9, 6.02214076e23, 4.9e-324, 1.7976931348623157e308})
        EXPECT_EQ(std::strtod(exact(v).c_str(), nullptr), v);
    EXPECT_EQ(exact(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace
