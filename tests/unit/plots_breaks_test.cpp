// Class breaks of the colour-response range map: equal intervals on their
// step's decimal grid at every magnitude, quantiles, the Sturges count,
// colour sources and labels.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_test_support.h"
#include "host/host_objects.h"
#include "plots/color_response_map.h"
#include "step/statement_slots.h"
#include "stream_text.h"
#include "text/number_text.h"

namespace {

// A decimal number as written: mantissa times ten to the power exponent.
struct Decimal {
    // Holds up to about 38 digits, enough for any exact text the writer produces.
    __int128 mantissa = 0;
    // The value is mantissa times ten to this power. For example, "2.5e-26" gives mantissa 25 and
    // exponent -27.
    int32_t exponent = 0;
};

// Reads a number text of the exact writer ("-2.5e-26", "1000005", "0.06")
// as the decimal it says.
bool read_decimal(const std::string& text, Decimal* d) {
    // Digits accumulate into d->mantissa, so the caller must pass a Decimal that starts at zero.
    size_t i = 0;
    bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    int32_t fraction = 0;
    bool point = false, any = false;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'); ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        any = true;
        d->mantissa = d->mantissa * 10 + (text[i] - '0');
        // Each digit after the point lowers the exponent by one. For "0.06", the leading zeros add
        // nothing, the mantissa is 6 and fraction is 2.
        if (point) ++fraction;
    }
    // A text with no digit, such as "-" or ".", is rejected.
    if (!any) return false;
    int32_t power = 0;
    // Only an 'e' followed by a signed power may follow the digits; any other trailing character
    // fails the read.
    if (i < text.size() && text[i] == 'e') power = std::stoi(text.substr(i + 1));
    else if (i != text.size()) return false;
    if (negative) d->mantissa = -d->mantissa;
    // For "0.06" the power is 0 and the fraction is 2, giving exponent -2. For "2.5e-26" this
    // gives -26 - 1 = -27.
    d->exponent = power - fraction;
    return true;
}

// The decimals at one exponent (the smallest of the non-zero ones), as
// whole numbers of that unit.
std::vector<__int128> at_common_exponent(const std::vector<Decimal>& ds, int32_t* unit_exponent) {
    // Zeros are skipped because 0 is the same at any exponent. If every value is zero, the unit
    // exponent falls back to 0.
    int32_t e = INT32_MAX;
    for (const Decimal& d : ds)
        if (d.mantissa != 0) e = std::min(e, d.exponent);
    if (e == INT32_MAX) e = 0;
    std::vector<__int128> whole;
    for (const Decimal& d : ds) {
        __int128 w = d.mantissa;
        // Each mantissa is raised one factor of ten per step above the unit. For example, 2e-1 at
        // unit -2 becomes 20, beside 6e-2 as 6.
        for (int32_t k = e; k < d.exponent && w != 0; ++k) w *= 10;
        whole.push_back(w);
    }
    *unit_exponent = e;
    return whole;
}

std::string whole_text(__int128 w) {
    if (w == 0) return "0";
    bool negative = w < 0;
    std::string digits;
    // Digits are peeled off the low end and prepended. A negative value is converted through its
    // magnitude, and the sign is added back at the end.
    for (__int128 v = negative ? -w : w; v > 0; v /= 10) digits.insert(digits.begin(), char('0' + int(v % 10)));
    return (negative ? "-" : "") + digits;
}

// The ranges of a written map: the bound texts, and whether the upper one
// is left out.
struct WrittenRange {
    // Bound texts exactly as written, such as "-2.5e-26" or "1000005".
    std::string low, high;
    // True when the range was written with "-<", meaning the upper bound is excluded.
    bool open;
};

std::vector<WrittenRange> written_ranges(const std::string& text) {
    std::vector<WrittenRange> ranges;
    // Each range follows a semicolon, the first one following the map header, so searching for
    // ";Range " finds them all in order.
    for (size_t at = text.find(";Range "); at != std::string::npos; at = text.find(";Range ", at + 1)) {
        size_t from = at + 7, slash = text.find(" /", from);
        std::string bounds = text.substr(from, slash - from);
        // The search starts at index 1 so that a leading minus of the low bound is not taken as
        // the separator. A '-' after 'e' is an exponent sign and is skipped. In "-2.5e-26-<4e-26",
        // the '-' at index 5 is skipped and the separator is the one at index 8.
        size_t dash = bounds.find('-', 1);
        while (dash != std::string::npos && bounds[dash - 1] == 'e') dash = bounds.find('-', dash + 1);
        WrittenRange r;
        r.low = bounds.substr(0, dash);
        r.open = bounds[dash + 1] == '<';
        // After "-<" the high bound starts two characters on; after a plain "-" it starts one on.
        r.high = bounds.substr(dash + (r.open ? 2 : 1));
        ranges.push_back(r);
    }
    return ranges;
}

// The range a value falls in: the first that holds it.
int class_of(const std::vector<WrittenRange>& ranges, double value) {
    // Ranges are tried in order and the first that holds the value wins. Open ranges exclude their
    // upper bound. The result is -1 when no range holds the value.
    for (size_t i = 0; i < ranges.size(); ++i) {
        double low = std::strtod(ranges[i].low.c_str(), nullptr), high = std::strtod(ranges[i].high.c_str(), nullptr);
        if (low <= value && (ranges[i].open ? value < high : value <= high)) return static_cast<int>(i);
    }
    return -1;
}

// Fixture giving each test a string manager, a data manager and a response-map stream that is
// already open for output. root_ is kept so tests can create fresh streams.
class BreaksTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        HostObject* root = nullptr;
        ASSERT_EQ(get_root_object(&root), 0);
        state_.string_manager_object = create_object(root, "ruv", "string_manager");
        state_.data_manager = create_object(root, "zim", "manager");
        state_.response_map_stream = create_object(root, "ruv", "stream_memory");
        ASSERT_NE(state_.response_map_stream, nullptr);
        open_stream(state_.response_map_stream, 'O');
        root_ = root;
    }

    // A response data set R with one numeric variable V holding the values.
    void respond(const std::vector<double>& values, const std::string& sidecar = "") {
        std::ostringstream csv;
        // Seventeen significant digits let each double round-trip through the CSV text exactly.
        csv.precision(17);
        csv << "ID,V\n";
        for (size_t i = 0; i < values.size(); ++i) csv << "r" << i << "," << values[i] << "\n";
        // A member of its own each time: earlier handles stay valid.
        std::string member = "r" + std::to_string(members_++);
        write(member + ".csv", csv.str());
        // An optional sidecar of variable attributes, such as a format, is written beside the
        // member under the same stem.
        if (!sidecar.empty()) write(member + ".vars.csv", sidecar);
        state_.response_data = open(member);
        ASSERT_NE(state_.response_data, nullptr) << error();
        state_.response_var_number = var(state_.response_data, "V");
    }

    // Sets the level type and count, runs compute_class_breaks into a new list, and reads items 1
    // to n, which are one-based, as doubles.
    std::vector<double> breaks(int32_t level_type, int32_t levels) {
        state_.level_type = level_type;
        state_.num_levels = levels;
        HostObject* list = create_object(list_factory_of(state_.data_manager), "collection", "list");
        std::vector<double> out;
        int64_t n = compute_class_breaks(&state_, list);
        for (int64_t i = 1; i <= n; ++i) {
            MsgArg v = arg_double(0, 0);
            get_list_item_at(list, static_cast<int32_t>(i), &v);
            out.push_back(v.value.f64);
        }
        return out;
    }

    void colors(const std::vector<std::string>& codes) {
        state_.color_model_colors = create_object(root_, "collection", "list");
        // Each code is read as exactly 8 characters, so every code passed in must be 8 characters
        // long, like CXFF0000.
        for (const std::string& c : codes) add_item(state_.color_model_colors, arg_string(0, make_string(c.data(), 8)));
    }

    // What the map wrote into the response-map stream so far.
    std::string map_text() { return stream_text(state_.response_map_stream); }

    ProcState state_{};
    HostObject* root_ = nullptr;
    // Counter used to name a new member for each respond call.
    int members_ = 0;
};

struct BreakCase {
    const char* what;
    std::vector<double> values;
    int32_t level_type, levels;
    std::vector<double> expected;
};

// First and last breaks are the minimum and maximum. In 3 to 97 with four levels, the span of 94
// gives a step of 20, so the inner breaks are 20, 40 and 60. Equal values give the single break 5.
// Quantiles never give more breaks than there are distinct values. No values give no breaks. Ends
// of ±1e308 span more than the largest double, so only those ends are kept.
TEST_F(BreaksTest, BreaksForIntervalsAndQuantiles) {
    const BreakCase cases[] = {
        {"3 to 97 in four intervals, second margin", {3, 20, 55, 97}, LEVEL_TYPE_INTERVAL, 4, {3, 20, 40, 60, 97}},
        {"-7.3 to 12.1 in five, zero snapped", {-7.3, 0.5, 3, 12.1}, LEVEL_TYPE_INTERVAL, 5, {-7.3, -4, 0, 4, 8, 12.1}},
        {"-10 to 10 in four, empty first range", {-10, -2, 4, 10}, LEVEL_TYPE_INTERVAL, 4, {-10, -10, -5, 0, 10}},
        {"one interval", {2, 9}, LEVEL_TYPE_INTERVAL, 1, {2, 9}},
        {"all equal", {5, 5, 5}, LEVEL_TYPE_INTERVAL, 3, {5}},
        {"quantile, levels above the distinct count", {3, 20, 20, 55}, LEVEL_TYPE_QUANTILE, 9, {3, 20, 55}},
        {"quantile with many equal values", {1, 1, 1, 1, 1, 1, 2, 3, 4, 5}, LEVEL_TYPE_QUANTILE, 3, {1, 1, 2, 5}},
        {"no values", {}, LEVEL_TYPE_INTERVAL, 3, {}},
        {"a range too wide to divide keeps its ends", {-1e308, 1e308}, LEVEL_TYPE_INTERVAL, 3, {-1e308, 1e308}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        respond(c.values);
        std::vector<double> got = breaks(c.level_type, c.levels);
        // Size is asserted first so the element loop cannot index past either vector.
        ASSERT_EQ(got.size(), c.expected.size());
        // A tolerance of 1e-9 is allowed here, whereas the next test demands exact equality.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "break " << i;
    }
}

// The arithmetic of f + j * e misses the round multiple by a rounding
// (16.000000000000004, 6.0000000000000006e+26); each inner break is the
// multiple itself, at every magnitude, and the only zero break is the
// grid's own multiple 0.
TEST_F(BreaksTest, InnerBreaksAreTheRoundMultiplesTheyStandFor) {
    const BreakCase cases[] = {
        {"4 to 90 in four, step 16", {4, 8, 15, 16, 23, 42, 50, 61, 77, 90}, LEVEL_TYPE_INTERVAL, 4,
         {4, 16, 32, 48, 90}},
        {"hundredths", {0.01, 0.1, 0.29}, LEVEL_TYPE_INTERVAL, 4, {0.01, 0.06, 0.12, 0.18, 0.29}},
        {"negative hundredths", {-0.29, -0.1, -0.01}, LEVEL_TYPE_INTERVAL, 4, {-0.29, -0.24, -0.16, -0.08, -0.01}},
        {"values near a million", {1000001, 1000004, 1000010}, LEVEL_TYPE_INTERVAL, 3,
         {1000001, 1000002, 1000005, 1000010}},
        {"large steps", {123456789, 987654321}, LEVEL_TYPE_INTERVAL, 6,
         {123456789, 160000000, 320000000, 480000000, 640000000, 800000000, 987654321}},
        {"3e25 to 9.7e26", {3e25, 2.2e26, 6e26, 9.7e26}, LEVEL_TYPE_INTERVAL, 4, {3e25, 2e26, 4e26, 6e26, 9.7e26}},
        {"-9.7e26 to -3e25", {-9.7e26, -6e26, -3e25}, LEVEL_TYPE_INTERVAL, 4, {-9.7e26, -8e26, -6e26, -4e26, -3e25}},
        {"3e199 to 9.7e200", {3e199, 6e200, 9.7e200}, LEVEL_TYPE_INTERVAL, 4, {3e199, 2e200, 4e200, 6e200, 9.7e200}},
        {"-9.7e200 to -3e199", {-9.7e200, -3e199}, LEVEL_TYPE_INTERVAL, 4, {-9.7e200, -8e200, -6e200, -4e200, -3e199}},
        // Small values get the classes of the same values times 1e52 (the
        // first break no longer lies below the lowest value).
        {"3e-27 to 9.7e-26", {3e-27, 2e-26, 9.7e-26}, LEVEL_TYPE_INTERVAL, 4, {3e-27, 2e-26, 4e-26, 6e-26, 9.7e-26}},
        {"-3e-301 to 9.7e-300", {-3e-301, 9.7e-300}, LEVEL_TYPE_INTERVAL, 5, {-3e-301, 0, 2e-300, 4e-300, 6e-300, 9.7e-300}},
        {"-7.3e250 to 1.21e251, zero on the grid", {-7.3e250, 1.21e251}, LEVEL_TYPE_INTERVAL, 5,
         {-7.3e250, -4e250, 0, 4e250, 8e250, 1.21e251}},
        // A first break below the lowest value is its own multiple, not a
        // zero put in its place.
        {"-8 to 8 in twelve", {-8, -3, 0, 2, 8}, LEVEL_TYPE_INTERVAL, 12,
         {-8, -9.6, -8, -6.4, -4.8, -3.2, -1.6, 0, 1.6, 3.2, 4.8, 6.4, 8}},
        {"-1.6 to 2.38 in twelve", {-1.6, 2.38}, LEVEL_TYPE_INTERVAL, 12,
         {-1.6, -2, -1.6, -1.2, -0.8, -0.4, 0, 0.4, 0.8, 1.2, 1.6, 2, 2.38}},
    };
    // For -8 to 8 in twelve, the span of 16 over 12 gives a step of 1.6. The list is the minimum,
    // then the grid from -9.6 up to 6.4, then the maximum. The breaks are therefore not sorted.
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        respond(c.values);
        // Exact comparison: each inner break must be the round multiple itself, not a value off by
        // a rounding.
        EXPECT_EQ(breaks(c.level_type, c.levels), c.expected);
    }
}

// Neighbouring breaks of large values stay apart in the template: six
// digits would write 1000002 and 1000005 both as 1e+06.
TEST_F(BreaksTest, BoundsAndLabelsKeepEveryDigit) {
    // Span 9 in three levels gives a step of 3, so the inner breaks are 1000002 and 1000005, both
    // multiples of 3.
    respond({1000001, 1000002, 1000003, 1000004, 1000005, 1000006, 1000007, 1000008, 1000009, 1000010});
    state_.level_type = LEVEL_TYPE_INTERVAL;
    state_.num_levels = 3;
    write_color_response_map(&state_);
    const char* bounds[] = {"1000001", "1000002", "1000005", "1000010"};
    std::string ranges;
    for (int k = 1; k <= 3; ++k) {
        std::string low = bounds[k - 1], high = bounds[k];
        // Every range but the last is written with "-<". The last uses "-", so the maximum 1000010
        // falls inside it.
        ranges += "Range " + low + (k < 3 ? "-<" : "-") + high + " / DiscreteLabel=\"" + low + " - " + high +
                  "\" RangeColor=GradientStepper(TwoColorRamp:startcolor,TwoColorRamp:endcolor,3," +
                  std::to_string(k) + ");";
    }
    EXPECT_EQ(map_text(), "RangeAttrMap name=\"_clrrespmap_\";" + ranges +
                              "EndRangeAttrMap;RangeAttrVar attrvar=_CLRRESP_ var=V attrmap=\"_clrrespmap_\";");

    // A fresh stream, so that map_text shows only the second map.
    state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
    open_stream(state_.response_map_stream, 'O');
    // Two equal values give one range whose bounds are the same number. Its label is that number
    // alone, with every digit kept.
    respond({1234567.25, 1234567.25});
    state_.num_levels = 2;
    write_color_response_map(&state_);
    EXPECT_NE(map_text().find("Range 1234567.25-1234567.25 / DiscreteLabel=\"1234567.25\""), std::string::npos)
        << map_text();
}

TEST_F(BreaksTest, ZeroBreakIsExactZero) {
    // The same shape at three scales: the zero break must come out as exactly zero at each
    // magnitude.
    for (double scale : {1.0, 1e-40, 1e40}) {
        respond({-7.3 * scale, 0.5 * scale, 3 * scale, 12.1 * scale});
        std::vector<double> got = breaks(LEVEL_TYPE_INTERVAL, 5);
        ASSERT_EQ(got.size(), 6u);
        EXPECT_EQ(got[2], 0.0) << scale;
        // -0.0 compares equal to 0.0, so only the sign bit can show a negative zero.
        EXPECT_FALSE(std::signbit(got[2])) << scale;
    }
}

// A lowest or highest value of -0 is a bound like 0: "-0" would read as a
// text of its own in the bound and the label.
TEST_F(BreaksTest, NegativeZeroIsWrittenAsZero) {
    respond({-0.0, 3, 5, 9});
    state_.level_type = LEVEL_TYPE_QUANTILE;
    state_.num_levels = 3;
    write_color_response_map(&state_);
    EXPECT_NE(map_text().find(";Range 0-<3 / DiscreteLabel=\"0 - 3\" "), std::string::npos) << map_text();
    EXPECT_EQ(map_text().find("-0"), std::string::npos) << map_text();

    state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
    open_stream(state_.response_map_stream, 'O');
    // The same values again, this time with a COMMA10. format: the formatted label must also show
    // 0.
    respond({-0.0, 3, 5, 9}, "name,type,length,label,format\nV,num,8,,COMMA10.\n");
    write_color_response_map(&state_);
    EXPECT_NE(map_text().find(";Range 0-<3 / DiscreteLabel=\"0 - 3\" "), std::string::npos) << map_text();
    EXPECT_EQ(map_text().find("-0"), std::string::npos) << map_text();
}

TEST_F(BreaksTest, MissingValuesAreLeftOut) {
    // Both the "." cell and the empty cell are missing values. Only 4 and 8 take part, so one
    // level spans 4 to 8.
    write("r.csv", "ID,V\na,.\nb,4\nc,\nd,8\n");
    state_.response_data = open("r");
    ASSERT_NE(state_.response_data, nullptr) << error();
    state_.response_var_number = var(state_.response_data, "V");
    EXPECT_EQ(breaks(LEVEL_TYPE_INTERVAL, 1), (std::vector<double>{4, 8}));
}

TEST(SturgesCount, GrowsWithTheLogarithmOfTheCount) {
    // Zero observations give zero classes and one gives one. Ten give four, which the next test
    // relies on.
    const std::pair<int64_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {10, 4}, {100, 7}, {1000, 10}};
    for (auto [n, expected] : cases) EXPECT_EQ(sturges_count(n), expected) << n << " observations";
}

TEST_F(BreaksTest, WithoutLevelsTheSturgesCountIsKept) {
    respond({4, 8, 15, 16, 23, 42, 50, 61, 77, 90});
    // A level count of 0 asks for the Sturges count. For ten values that is 4, which is written
    // back into num_levels.
    std::vector<double> got = breaks(LEVEL_TYPE_INTERVAL, 0);
    EXPECT_EQ(state_.num_levels, 4);
    const std::vector<double> expected{4, 16, 32, 48, 90};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "break " << i;
}

TEST_F(BreaksTest, WorkedExampleMapText) {
    respond({3, 20, 55, 97});
    state_.level_type = LEVEL_TYPE_INTERVAL;
    state_.num_levels = 4;
    // Four interval levels over 3 to 97 give breaks 3, 20, 40, 60 and 97. Each range steps the
    // two-colour ramp to its own index out of 4.
    write_color_response_map(&state_);
    const std::string ramp = "GradientStepper(TwoColorRamp:startcolor,TwoColorRamp:endcolor,4,";
    EXPECT_EQ(map_text(), "RangeAttrMap name=\"_clrrespmap_\";"
                          "Range 3-<20 / DiscreteLabel=\"3 - 20\" RangeColor=" + ramp + "1);"
                          "Range 20-<40 / DiscreteLabel=\"20 - 40\" RangeColor=" + ramp + "2);"
                          "Range 40-<60 / DiscreteLabel=\"40 - 60\" RangeColor=" + ramp + "3);"
                          "Range 60-97 / DiscreteLabel=\"60 - 97\" RangeColor=" + ramp + "4);"
                          "EndRangeAttrMap;RangeAttrVar attrvar=_CLRRESP_ var=V attrmap=\"_clrrespmap_\";");
    EXPECT_EQ(state_.num_levels, 4);
}

struct ColorCase {
    const char* what;
    std::vector<double> values;
    int32_t levels;
    std::vector<std::string> colors;
    // Each text includes its closing semicolon.
    std::vector<std::string> range_colors;   // RangeColor= texts in order
    // When true, only the first RangeColor is checked, and the log must mention fewer colors.
    bool too_few;
};

TEST_F(BreaksTest, ColorSources) {
    const std::string a = "CXFF0000", b = "CX0000FF", c = "CX00FF00";
    // Builds the expected GradientStepper text between two colours for range k of n.
    auto step = [](const std::string& from, const std::string& to, int n, int k) {
        return "GradientStepper(" + from + "," + to + "," + std::to_string(n) + "," + std::to_string(k) + ");";
    };
    // Two colours are stepped across any number of ranges. Exactly one colour per range is used as
    // given. More than two colours but fewer than the ranges falls back to the template ramp and
    // logs a message. One range of equal values takes the first colour.
    const ColorCase cases[] = {
        {"two colours for three ranges step between them", {1, 2, 3, 4}, 3, {a, b},
         {step(a, b, 3, 1), step(a, b, 3, 2), step(a, b, 3, 3)}, false},
        {"two colours for two ranges are used directly", {1, 2, 3}, 2, {a, b}, {a + ";", b + ";"}, false},
        {"one colour per range", {1, 2, 3, 4}, 3, {a, b, c}, {a + ";", b + ";", c + ";"}, false},
        {"three colours for five ranges are too few", {1, 2, 3, 4, 5, 6}, 5, {a, b, c},
         {step("TwoColorRamp:startcolor", "TwoColorRamp:endcolor", 5, 1)}, true},
        {"all equal with a colour list takes colour 1", {5, 5}, 2, {a, b, c}, {a + ";"}, false},
    };
    for (const ColorCase& k : cases) {
        SCOPED_TRACE(k.what);
        state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
        open_stream(state_.response_map_stream, 'O');
        respond(k.values);
        colors(k.colors);
        state_.level_type = LEVEL_TYPE_QUANTILE;
        state_.num_levels = k.levels;
        // The log length before the write, so that only this case's messages are searched.
        size_t logged = log().size();
        write_color_response_map(&state_);
        std::string text = map_text();
        std::vector<std::string> got;
        for (size_t at = text.find(" RangeColor="); at != std::string::npos; at = text.find(" RangeColor=", at + 1)) {
            // From just after " RangeColor=" (12 characters) up to and including the next
            // semicolon.
            size_t from = at + 12, end = text.find(';', from);
            got.push_back(text.substr(from, end + 1 - from));
        }
        if (k.too_few) {
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[0], k.range_colors[0]);
        } else {
            EXPECT_EQ(got, k.range_colors);
        }
        EXPECT_EQ(log().find("fewer colors", logged) != std::string::npos, k.too_few);
    }
}

TEST_F(BreaksTest, FormattedLabelsAndNameLiterals) {
    // Span 248500 in three levels gives a step of 80000, so the breaks are 1500, 80000, 160000 and
    // 250000. The bounds stay plain digits, while the labels take thousands separators from
    // COMMA10.
    respond({1500, 42000, 130000, 250000}, "name,type,length,label,format\nV,num,8,,COMMA10.\n");
    state_.level_type = LEVEL_TYPE_INTERVAL;
    state_.num_levels = 3;
    write_color_response_map(&state_);
    std::string text = map_text();
    EXPECT_NE(text.find("Range 1500-<80000 / DiscreteLabel=\"1,500 - 80,000\""), std::string::npos) << text;
    EXPECT_NE(text.find("Range 160000-250000 / DiscreteLabel=\"160,000 - 250,000\""), std::string::npos) << text;

    allow_any_names();
    // A variable name with a space and a quote is accepted only after allow_any_names.
    write("q.csv", "ID,it's v\na,1\nb,1\n");
    state_.response_data = open("q");
    ASSERT_NE(state_.response_data, nullptr) << error();
    // Variable 2 is "it's v"; ID is variable 1.
    state_.response_var_number = 2;
    // In name-literal mode, the variable is written as a quoted literal with its inner quote
    // doubled and a trailing n.
    set_statement_flag(state_.statement_flags, FLAG_NAME_LITERAL_MODE);
    state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
    open_stream(state_.response_map_stream, 'O');
    state_.color_model_colors = nullptr;
    state_.num_levels = 2;
    write_color_response_map(&state_);
    text = map_text();
    EXPECT_NE(text.find("Range 1-1 / DiscreteLabel=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find(" var='it''s v'n attrmap="), std::string::npos) << text;
    // All values are equal, so the two levels asked for are cut back to one.
    EXPECT_EQ(state_.num_levels, 1);
}

// At every magnitude from 1e-300 to 1e300, of either sign and across zero:
// the inner breaks are written as equally spaced round decimals, a simple
// step (1, 1.2, 1.6, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten) apart and
// each a whole multiple of it, with no digit more than that decimal has;
// and a data value of that round number falls in the class it begins.
TEST_F(BreaksTest, PropertyInnerBreaksAreRoundAtEveryMagnitude) {
    // A fixed seed keeps every run drawing the same values.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> levels(3, 9), count(2, 8);
    // 12, 16 and 25 stand for 1.2, 1.6 and 2.5 once trailing zeros are stripped from a step.
    const __int128 simple[] = {1, 12, 16, 2, 25, 3, 4, 5, 6, 8};
    for (int32_t power = -300; power <= 300; power += 3) {
        for (int shape = 0; shape < 4; ++shape) {
            // 0: positive, 1: negative, 2: across zero, 3: a narrow span far from zero.
            double magnitude = std::pow(10.0, power);
            std::vector<double> values(static_cast<size_t>(count(random)));
            for (double& v : values) {
                double u = unit(random);
                v = shape == 0 ? u : shape == 1 ? -u : shape == 2 ? u - 0.4 : 1 + u / 1000;
                v *= magnitude;
            }
            // Adds one fixed value to each set. For shape 2 it is negative, so the range is sure
            // to cross zero.
            values.push_back(shape == 2 ? -0.2 * magnitude : 0.95 * magnitude * (shape == 1 ? -1 : 1));
            int32_t n = levels(random);
            SCOPED_TRACE("power " + std::to_string(power) + " shape " + std::to_string(shape) + " levels " +
                         std::to_string(n));
            respond(values);
            std::vector<double> got = breaks(LEVEL_TYPE_INTERVAL, n);
            // At least three levels, so there are always at least two inner breaks from which to
            // take a step.
            ASSERT_EQ(got.size(), static_cast<size_t>(n + 1));

            state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
            open_stream(state_.response_map_stream, 'O');
            state_.num_levels = n;
            write_color_response_map(&state_);
            std::vector<WrittenRange> ranges = written_ranges(map_text());

            std::vector<std::string> texts;
            std::vector<Decimal> decimals;
            for (int32_t j = 1; j <= n - 1; ++j) {
                char text[50];
                // Each inner break is formatted with the exact writer and read back as a decimal.
                // texts[j] belongs to got[j + 1], because got[0] is the minimum.
                format_exact_number(text, sizeof text, got[static_cast<size_t>(j)]);
                Decimal d;
                ASSERT_TRUE(read_decimal(text, &d)) << text;
                texts.push_back(text);
                decimals.push_back(d);
            }
            int32_t unit_exponent = 0;
            std::vector<__int128> whole = at_common_exponent(decimals, &unit_exponent);
            // The step is the gap between the first two inner breaks, counted in the common unit.
            __int128 step = whole[1] - whole[0];
            ASSERT_GT(step, 0) << texts[0] << " " << texts[1];
            __int128 step_digits = step;
            while (step_digits % 10 == 0) step_digits /= 10;
            EXPECT_NE(std::find(std::begin(simple), std::end(simple), step_digits), std::end(simple))
                << texts[0] << " " << texts[1];
            for (size_t j = 0; j < whole.size(); ++j) {
                SCOPED_TRACE(texts[j]);
                // Every inner break lies a whole number of steps from the first, and is itself a
                // multiple of the step.
                EXPECT_EQ(whole[j] - whole[0], step * static_cast<__int128>(j));
                EXPECT_EQ(whole[j] % step, 0);
                // The shortest text of that decimal: no zero closes a fraction.
                std::string mantissa = texts[j].substr(0, texts[j].find('e'));
                if (mantissa.find('.') != std::string::npos) {
                    EXPECT_NE(mantissa.back(), '0');
                }
                // A value read from a data cell of the round number.
                std::string cell = whole_text(whole[0] + step * static_cast<__int128>(j)) + "e" +
                                   std::to_string(unit_exponent);
                double value = std::strtod(cell.c_str(), nullptr);
                EXPECT_EQ(value, got[j + 1]) << cell;
                // It falls in the class the break begins, when that class is
                // written (a class that ends below its start is not).
                int begun = -1;
                for (size_t r = 0; r < ranges.size(); ++r)
                    if (ranges[r].low == texts[j]) begun = static_cast<int>(r);
                // The check applies only when the next break is not below this one; a class ending
                // below its start is not written.
                if (got[j + 2] >= got[j + 1]) {
                    ASSERT_GE(begun, 0) << map_text();
                    EXPECT_EQ(class_of(ranges, value), begun) << cell << " in " << map_text();
                }
            }
        }
    }
}

// Random value sets, level counts and both level types: the first break is
// the minimum and the last the maximum, no written range runs backwards,
// and the map is always complete.
TEST_F(BreaksTest, PropertyBreaksSpanTheValues) {
    // A different fixed seed. Values span from 1e-3 to 1e6, with a shift only when round % 3 is
    // non-zero, and are rounded to three decimals.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> count(1, 25), levels(1, 9), scale(-3, 6);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int round = 0; round < 150; ++round) {
        double span = std::pow(10.0, scale(random));
        double shift = unit(random) * span * (round % 3);
        std::vector<double> values(static_cast<size_t>(count(random)));
        for (double& v : values) {
            v = std::round((shift + unit(random) * span) * 1000) / 1000;
        }
        // Every tenth round all values are equal, which exercises the single-break map.
        if (round % 10 == 0) values.assign(values.size(), values[0]);
        int32_t type = round % 2 ? LEVEL_TYPE_INTERVAL : LEVEL_TYPE_QUANTILE;
        int32_t n = levels(random);
        SCOPED_TRACE("round " + std::to_string(round) + " levels " + std::to_string(n) + " type " +
                     std::to_string(type));
        respond(values);
        double min = *std::min_element(values.begin(), values.end());
        double max = *std::max_element(values.begin(), values.end());
        std::vector<double> got = breaks(type, n);
        ASSERT_FALSE(got.empty());
        // Exact equality: interval and quantile breaks alike must start at the minimum and end at
        // the maximum unchanged.
        EXPECT_EQ(got.front(), min);
        EXPECT_EQ(got.back(), max);

        state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
        open_stream(state_.response_map_stream, 'O');
        state_.num_levels = n;
        write_color_response_map(&state_);
        std::string text = map_text();
        int ranges = 0;
        for (size_t at = text.find(";Range "); at != std::string::npos; at = text.find(";Range ", at + 1)) {
            const char* low_text = text.c_str() + at + 7;
            char* end = nullptr;
            // strtod takes the leading minus and any exponent sign, so it must stop exactly at the
            // separating '-'.
            double lo = std::strtod(low_text, &end);
            ASSERT_EQ(*end, '-') << text;
            std::string low_bound(low_text, static_cast<const char*>(end));
            ++end;
            // Skips the '<' of an open range before reading the high bound.
            if (*end == '<') ++end;
            const char* high_text = end;
            double hi = std::strtod(high_text, &end);
            std::string high_bound(high_text, static_cast<const char*>(end));
            EXPECT_LE(lo, hi) << text;
            // Every bound reads back as a break, and an unformatted label
            // shows the bounds as they are written.
            EXPECT_NE(std::find(got.begin(), got.end(), lo), got.end()) << text;
            EXPECT_NE(std::find(got.begin(), got.end(), hi), got.end()) << text;
            // A map with a single break labels its one range with the bound alone.
            std::string label = got.size() == 1 ? low_bound : low_bound + " - " + high_bound;
            EXPECT_TRUE(std::string(end).starts_with(" / DiscreteLabel=\"" + label + "\"")) << text;
            ++ranges;
        }
        EXPECT_GE(ranges, 1) << text;
        EXPECT_TRUE(text.starts_with("RangeAttrMap name=\"_clrrespmap_\";")) << text;
        EXPECT_TRUE(text.ends_with("EndRangeAttrMap;RangeAttrVar attrvar=_CLRRESP_ var=V attrmap=\"_clrrespmap_\";"))
            << text;
    }
}

}  // namespace
