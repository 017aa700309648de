// Output formats: finding them by name, and the texts they make of values.
#include <cmath>
#include <string>

#include "core/options.h"
#include "host/host_calls.h"
#include "test_host.h"

namespace {

// id_of looks a format up with no kernel, passing -1 as the length. On failure it returns the id
// of 0 that the lookup leaves, which the format calls reject as "no format".
class FormatTest : public HostTest {
protected:
    int32_t id_of(const char* name) {
        FormatInfo info{};
        int32_t id = 0;
        EXPECT_EQ(find_format(nullptr, name, -1, FORMAT_KIND_OUTPUT, &info, &id), 0) << name;
        return id;
    }
};

// The names are passed with their exact lengths. Mixed case and trailing blanks ("DOLLAR" followed
// by two blanks) are accepted. Each format must report its default width, zero decimals and
// numeric or character type.
TEST_F(FormatTest, FindsFormatsWithTheirDefaultWidths) {
    struct {
        const char* name;
        int32_t width, type;
    } cases[] = {
        {"BEST", 12, FORMAT_NUMERIC},   {"best", 12, FORMAT_NUMERIC},    {"F", 12, FORMAT_NUMERIC},
        {"Comma", 6, FORMAT_NUMERIC},   {"DOLLAR  ", 6, FORMAT_NUMERIC}, {"PERCENT", 6, FORMAT_NUMERIC},
        {"E", 12, FORMAT_NUMERIC},      {"$", 8, FORMAT_CHARACTER},      {"$char", 8, FORMAT_CHARACTER},
        {"$UPCASE", 8, FORMAT_CHARACTER},
    };
    std::vector<int32_t> ids;
    for (auto& c : cases) {
        FormatInfo info{};
        int32_t id = 0;
        ASSERT_EQ(find_format(host().step_task().record.kernel, c.name, static_cast<int64_t>(std::strlen(c.name)),
                              FORMAT_KIND_OUTPUT, &info, &id),
                  0)
            << c.name;
        EXPECT_GT(id, 0);
        EXPECT_EQ(info.default_width, c.width) << c.name;
        EXPECT_EQ(info.default_decimals, 0) << c.name;
        EXPECT_EQ(info.type, c.type) << c.name;
        ids.push_back(id);
    }
    EXPECT_EQ(ids[0], ids[1]);   // case does not count
    FormatInfo info{};
    // The id starts at 7 so the test can show that a failed lookup resets it to 0.
    int32_t id = 7;
    EXPECT_NE(find_format(nullptr, "DATE", 4, FORMAT_KIND_OUTPUT, &info, &id), 0);
    EXPECT_EQ(id, 0);
    // A kind other than output fails. A width written into the name, as in "BEST12", is not part
    // of the name. A null name fails too.
    EXPECT_NE(find_format(nullptr, "BEST", 4, 69, &info, &id), 0);   // only output formats
    EXPECT_NE(find_format(nullptr, "BEST12", 6, FORMAT_KIND_OUTPUT, &info, &id), 0);
    EXPECT_NE(find_format(nullptr, nullptr, 0, FORMAT_KIND_OUTPUT, &info, &id), 0);
}

TEST_F(FormatTest, NumericFormatsRightAlignInTheirWidth) {
    struct Case {
        const char* format;
        int32_t width, decimals;
        double value;
        const char* text;
    } cases[] = {
        {"BEST", 6, 0, 1234.5, "1234.5"},
        {"BEST", 6, 0, 1.0 / 3, "0.3333"},
        {"BEST", 12, 0, 1234567, "     1234567"},
        {"BEST", 4, 0, 123456, " 1E5"},
        {"BEST", 6, 0, -0.5, "  -0.5"},
        {"BEST", 2, 0, 123, "**"},
        {"BEST", 3, 0, missing_value(), "  ."},
        {"F", 8, 2, 3.14159, "    3.14"},
        {"F", 5, 2, 1234.56, " 1235"},
        {"COMMA", 12, 2, 1234567.891, "1,234,567.89"},
        {"COMMA", 10, 2, 1234567.891, "1234567.89"},
        {"COMMA", 6, 0, -1234, "-1,234"},
        {"COMMA", 6, 0, -0.4, "     0"},
        {"COMMA", 6, 0, missing_value(), "     ."},
        {"DOLLAR", 10, 2, 1234.5, " $1,234.50"},
        {"DOLLAR", 6, 0, -1234, "-$1234"},
        {"PERCENT", 6, 0, 0.256, "   26%"},
        {"PERCENT", 8, 1, -0.0512, "   -5.1%"},
        {"PERCENT", 3, 0, 12, "***"},
        {"E", 12, 0, 1234.5, " 1.23450E+03"},
        {"E", 7, 0, 0.5, "  5E-01"},
    };
    for (const Case& c : cases) {
        char field[40];
        // Filling with '#' shows whether the writer stayed inside the width. The cases show how
        // each format fits its width. BEST 4 writes 123456 as " 1E5", and BEST 2 gives up with
        // stars. F 5.2 drops the decimals to show " 1235". COMMA 10.2 drops the commas, and COMMA
        // 6 rounds -0.4 to a plain 0. DOLLAR 6 drops the comma of -1234. PERCENT multiplies by
        // 100, so 0.256 becomes "26%".
        std::memset(field, '#', sizeof field);
        ASSERT_EQ(format_numeric_value(c.value, c.width, c.decimals, id_of(c.format), field), 0) << c.format;
        EXPECT_EQ(std::string(field, static_cast<size_t>(c.width)), c.text)
            << c.format << c.width << "." << c.decimals << " of " << c.value;
        EXPECT_EQ(field[c.width], '#');   // exactly width characters
    }
}

TEST_F(FormatTest, AMissingNumberShowsTheMissingOptionsCharacter) {
    // Only the first character of the MISSING option is shown, right-aligned: "NA" gives "N" and
    // an empty option gives blanks. The field holds exactly six characters, so there is no
    // sentinel here.
    auto& options = host().service<mh::Options>();
    struct {
        const char* option;
        const char* text;
    } cases[] = {{"-", "     -"}, {"NA", "     N"}, {"", "      "}};
    for (auto& c : cases) {
        options.set("MISSING", c.option);
        char field[6];
        ASSERT_EQ(format_numeric_value(missing_value(), 6, 0, id_of("COMMA"), field), 0);
        EXPECT_EQ(std::string(field, 6), c.text) << c.option;
    }
}

// "$" drops leading blanks before left-aligning, so "  ab" becomes "ab    ". "$CHAR" keeps them.
// "$UPCASE" cuts to the width, giving "ABC", and keeps a leading blank. An empty value becomes all
// blanks.
TEST_F(FormatTest, CharacterFormatsLeftAlignInTheirWidth) {
    struct Case {
        const char* format;
        std::string value;
        int32_t width;
        const char* text;
    } cases[] = {
        {"$", "  ab", 6, "ab    "},
        {"$CHAR", "  ab", 6, "  ab  "},
        {"$UPCASE", "abcd", 3, "ABC"},
        {"$UPCASE", " x1", 4, " X1 "},
        {"$", "", 4, "    "},
    };
    for (const Case& c : cases) {
        char field[16];
        std::memset(field, '#', sizeof field);
        ASSERT_EQ(format_character_value(c.value.data(), static_cast<int32_t>(c.value.size()), id_of(c.format), field,
                                         c.width),
                  0)
            << c.format;
        EXPECT_EQ(std::string(field, static_cast<size_t>(c.width)), c.text) << c.format << " of \"" << c.value << "\"";
        EXPECT_EQ(field[c.width], '#');
    }
}

TEST_F(FormatTest, RequestsAFormatCannotServeFail) {
    char field[64];
    int32_t best = id_of("BEST"), e = id_of("E"), chars = id_of("$");
    // Widths 0 and 33 are refused for BEST, while the other test accepts widths from 2 to 12. The
    // field's contents are not checked after a refusal.
    EXPECT_NE(format_numeric_value(1, 0, 0, best, field), 0);
    EXPECT_NE(format_numeric_value(1, 33, 0, best, field), 0);
    EXPECT_NE(format_numeric_value(1, 6, 0, e, field), 0);         // E needs 7 or more
    EXPECT_NE(format_numeric_value(1, 6, 0, chars, field), 0);     // a character format
    EXPECT_NE(format_numeric_value(1, 6, 0, 0, field), 0);         // no format
    EXPECT_NE(format_numeric_value(1, 6, 0, best, nullptr), 0);
    EXPECT_NE(format_character_value("a", 1, best, field, 4), 0);  // a numeric format
    // A character width of zero and a null value are refused like the numeric cases above.
    EXPECT_NE(format_character_value("a", 1, chars, field, 0), 0);
    EXPECT_NE(format_character_value(nullptr, 3, chars, field, 4), 0);
}

}  // namespace
