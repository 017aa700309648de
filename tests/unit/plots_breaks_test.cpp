// Class breaks of the colour-response range map: equal intervals with the
// zero snap, quantiles, the Sturges count, colour sources and labels.
#include <algorithm>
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

namespace {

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
        csv.precision(17);
        csv << "ID,V\n";
        for (size_t i = 0; i < values.size(); ++i) csv << "r" << i << "," << values[i] << "\n";
        // A member of its own each time: earlier handles stay valid.
        std::string member = "r" + std::to_string(members_++);
        write(member + ".csv", csv.str());
        if (!sidecar.empty()) write(member + ".vars.csv", sidecar);
        state_.response_data = open(member);
        ASSERT_NE(state_.response_data, nullptr) << error();
        state_.response_var_number = var(state_.response_data, "V");
    }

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
        for (const std::string& c : codes) add_item(state_.color_model_colors, arg_string(0, make_string(c.data(), 8)));
    }

    // What the map wrote into the response-map stream so far.
    std::string map_text() { return stream_text(state_.response_map_stream); }

    ProcState state_{};
    HostObject* root_ = nullptr;
    int members_ = 0;
};

struct BreakCase {
    const char* what;
    std::vector<double> values;
    int32_t level_type, levels;
    std::vector<double> expected;
};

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
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "break " << i;
    }
}

// The arithmetic of f + j * e misses the round multiple by a rounding
// (16.000000000000004); each inner break is the multiple itself.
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
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        respond(c.values);
        EXPECT_EQ(breaks(c.level_type, c.levels), c.expected);
    }
}

// Neighbouring breaks of large values stay apart in the template: six
// digits would write 1000002 and 1000005 both as 1e+06.
TEST_F(BreaksTest, BoundsAndLabelsKeepEveryDigit) {
    respond({1000001, 1000002, 1000003, 1000004, 1000005, 1000006, 1000007, 1000008, 1000009, 1000010});
    state_.level_type = LEVEL_TYPE_INTERVAL;
    state_.num_levels = 3;
    write_color_response_map(&state_);
    const char* bounds[] = {"1000001", "1000002", "1000005", "1000010"};
    std::string ranges;
    for (int k = 1; k <= 3; ++k) {
        std::string low = bounds[k - 1], high = bounds[k];
        ranges += "Range " + low + (k < 3 ? "-<" : "-") + high + " / DiscreteLabel=\"" + low + " - " + high +
                  "\" RangeColor=GradientStepper(TwoColorRamp:startcolor,TwoColorRamp:endcolor,3," +
                  std::to_string(k) + ");";
    }
    EXPECT_EQ(map_text(), "RangeAttrMap name=\"_clrrespmap_\";" + ranges +
                              "EndRangeAttrMap;RangeAttrVar attrvar=_CLRRESP_ var=V attrmap=\"_clrrespmap_\";");

    state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
    open_stream(state_.response_map_stream, 'O');
    respond({1234567.25, 1234567.25});
    state_.num_levels = 2;
    write_color_response_map(&state_);
    EXPECT_NE(map_text().find("Range 1234567.25-1234567.25 / DiscreteLabel=\"1234567.25\""), std::string::npos)
        << map_text();
}

TEST_F(BreaksTest, ZeroSnapGivesExactZero) {
    respond({-7.3, 0.5, 3, 12.1});
    std::vector<double> got = breaks(LEVEL_TYPE_INTERVAL, 5);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[2], 0.0);
    EXPECT_FALSE(std::signbit(got[2]));
}

TEST_F(BreaksTest, MissingValuesAreLeftOut) {
    write("r.csv", "ID,V\na,.\nb,4\nc,\nd,8\n");
    state_.response_data = open("r");
    ASSERT_NE(state_.response_data, nullptr) << error();
    state_.response_var_number = var(state_.response_data, "V");
    EXPECT_EQ(breaks(LEVEL_TYPE_INTERVAL, 1), (std::vector<double>{4, 8}));
}

TEST(SturgesCount, GrowsWithTheLogarithmOfTheCount) {
    const std::pair<int64_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {10, 4}, {100, 7}, {1000, 10}};
    for (auto [n, expected] : cases) EXPECT_EQ(sturges_count(n), expected) << n << " observations";
}

TEST_F(BreaksTest, WithoutLevelsTheSturgesCountIsKept) {
    respond({4, 8, 15, 16, 23, 42, 50, 61, 77, 90});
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
    std::vector<std::string> range_colors;   // RangeColor= texts in order
    bool too_few;
};

TEST_F(BreaksTest, ColorSources) {
    const std::string a = "CXFF0000", b = "CX0000FF", c = "CX00FF00";
    auto step = [](const std::string& from, const std::string& to, int n, int k) {
        return "GradientStepper(" + from + "," + to + "," + std::to_string(n) + "," + std::to_string(k) + ");";
    };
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
        size_t logged = log().size();
        write_color_response_map(&state_);
        std::string text = map_text();
        std::vector<std::string> got;
        for (size_t at = text.find(" RangeColor="); at != std::string::npos; at = text.find(" RangeColor=", at + 1)) {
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
    respond({1500, 42000, 130000, 250000}, "name,type,length,label,format\nV,num,8,,COMMA10.\n");
    state_.level_type = LEVEL_TYPE_INTERVAL;
    state_.num_levels = 3;
    write_color_response_map(&state_);
    std::string text = map_text();
    EXPECT_NE(text.find("Range 1500-<80000 / DiscreteLabel=\"1,500 - 80,000\""), std::string::npos) << text;
    EXPECT_NE(text.find("Range 160000-250000 / DiscreteLabel=\"160,000 - 250,000\""), std::string::npos) << text;

    allow_any_names();
    write("q.csv", "ID,it's v\na,1\nb,1\n");
    state_.response_data = open("q");
    ASSERT_NE(state_.response_data, nullptr) << error();
    state_.response_var_number = 2;
    set_statement_flag(state_.statement_flags, FLAG_NAME_LITERAL_MODE);
    state_.response_map_stream = create_object(root_, "ruv", "stream_memory");
    open_stream(state_.response_map_stream, 'O');
    state_.color_model_colors = nullptr;
    state_.num_levels = 2;
    write_color_response_map(&state_);
    text = map_text();
    EXPECT_NE(text.find("Range 1-1 / DiscreteLabel=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find(" var='it''s v'n attrmap="), std::string::npos) << text;
    EXPECT_EQ(state_.num_levels, 1);
}

// Random value sets, level counts and both level types: the first break is
// the minimum and the last the maximum, no written range runs backwards,
// and the map is always complete.
TEST_F(BreaksTest, PropertyBreaksSpanTheValues) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> count(1, 25), levels(1, 9), scale(-3, 6);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int round = 0; round < 150; ++round) {
        double span = std::pow(10.0, scale(random));
        double shift = unit(random) * span * (round % 3);
        std::vector<double> values(static_cast<size_t>(count(random)));
        for (double& v : values) {
            v = std::round((shift + unit(random) * span) * 1000) / 1000;
            if (v == 0) v = 0;   // no negative zero
        }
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
            double lo = std::strtod(low_text, &end);
            ASSERT_EQ(*end, '-') << text;
            std::string low_bound(low_text, static_cast<const char*>(end));
            ++end;
            if (*end == '<') ++end;
            const char* high_text = end;
            double hi = std::strtod(high_text, &end);
            std::string high_bound(high_text, static_cast<const char*>(end));
            EXPECT_LE(lo, hi) << text;
            // Every bound reads back as a break, and an unformatted label
            // shows the bounds as they are written.
            EXPECT_NE(std::find(got.begin(), got.end(), lo), got.end()) << text;
            EXPECT_NE(std::find(got.begin(), got.end(), hi), got.end()) << text;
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
