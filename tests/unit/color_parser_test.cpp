// Color texts to forms, values and template codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "color/color_value.h"
#include "host/host_calls.h"
#include "kernel/named_items.h"
#include "display/display.h"
#include "test_host.h"
#include "text/text_primitives.h"

namespace {

class ColorParse : public HostTest {
protected:
    int32_t form_of(const std::string& text) {
        return parse_color_spec(text.data(), trimmed_length(text.data(), static_cast<int64_t>(text.size())), nullptr);
    }
    std::string cx_of(const std::string& text) {
        char out[CX_CODE_LENGTH];
        color_to_cx(text.data(), static_cast<int64_t>(text.size()), out);
        return std::string(out, CX_CODE_LENGTH);
    }
};

struct ColorCase {
    std::string text;
    int32_t form;
    const char* cx;
};

const ColorCase kCases[] = {
    // "CX" codes: case does not matter; one bad digit and it is no color.
    {"cx12ab34", COLOR_FORM_CX, "CX12AB34"},
    {"CX12AB34", COLOR_FORM_CX, "CX12AB34"},
    {"cx0000ff", COLOR_FORM_CX, "CX0000FF"},
    {"cx12ab3g", COLOR_FORM_NONE, "CX808080"},
    // "#" codes; 6 or 8 characters go on to the name tests and fail there.
    {"#12ab34", COLOR_FORM_HASH, "CX12AB34"},
    {"#12ab3", COLOR_FORM_NONE, "CX808080"},
    {"#12ab34x", COLOR_FORM_NONE, "CX808080"},
    // CMYK: eight digits alone, after "CMYK" or after "K".
    {"12345678", COLOR_FORM_CMYK, "CX7D6B59"},
    {"1234567", COLOR_FORM_NONE, "CX808080"},
    {"00FF8000", COLOR_FORM_CMYK, "CXFF007F"},
    {"CMYK00FF8000", COLOR_FORM_CMYK, "CXFF007F"},
    {"K00FF8000", COLOR_FORM_CMYK, "CXFF007F"},
    {"K00FF80001A2B", COLOR_FORM_CMYK, "CXFF007F"},
    {"CMYK00FF80", COLOR_FORM_NONE, "CX808080"},
    {"CMYK00FF8000112233445", COLOR_FORM_NONE, "CX808080"},
    // RGBA: the alpha is dropped; "A" and ten digits is too long.
    {"RGBAFF000080", COLOR_FORM_RGBA, "CXFF0000"},
    {"A00FF80FF", COLOR_FORM_RGBA, "CX00FF80"},
    {"A00FF80FF00", COLOR_FORM_NONE, "CX808080"},
    {"RGBA00FF80", COLOR_FORM_NONE, "CX808080"},
    // "H" (HLS, hue 0 = blue) and "V" (HSV, hue 0 = red) codes.
    {"H0788080", COLOR_FORM_HLS, "CXC04040"},
    {"HONEYDEW", COLOR_FORM_NONE, "CX808080"},
    {"V078FFFF", COLOR_FORM_HSV, "CX00FF00"},
    {"V0000000", COLOR_FORM_HSV, "CX000000"},
    // Gray codes, and the names and phrases that look like them.
    {"GRAY80", COLOR_FORM_GRAY, "CX808080"},
    {"grey40xyz", COLOR_FORM_GRAY, "CX404040"},
    {"GRAY", COLOR_FORM_NAMED, "CX808080"},
    {"GRAY BLUE", COLOR_FORM_NAMING_SCHEME, "CX808080"},
    {"GRAYBLUE", COLOR_FORM_NONE, "CX808080"},
    {"GRAY-BLUE", COLOR_FORM_NONE, "CX808080"},
    {"GRAYISH BLUE", COLOR_FORM_NAMING_SCHEME, "CX60609F"},
    // Named colors: seven characters count.
    {"red", COLOR_FORM_NAMED, "CXFF0000"},
    {"RED", COLOR_FORM_NAMED, "CXFF0000"},
    {"MAROON", COLOR_FORM_NAMED, "CX700000"},
    {"CHARCOAL", COLOR_FORM_NAMED, "CX4F4F4F"},
    {"BL", COLOR_FORM_NAMED, "CX000000"},
    {"WH", COLOR_FORM_NAMED, "CXFFFFFF"},
    // Display colors of a host without a display: their named colors.
    {"DMBLUE", COLOR_FORM_DISPLAY, "CX0000FF"},
    {"DMMAGENT", COLOR_FORM_DISPLAY, "CXFF00FF"},
    {"SYSBACK", COLOR_FORM_DISPLAY, "CXFFFFFF"},
    {"DMMAGENTA", COLOR_FORM_NONE, "CX808080"},
    // The naming scheme.
    {"DARK RED", COLOR_FORM_NAMING_SCHEME, "CXBD0000"},
    {"VERY DARK RED", COLOR_FORM_NAMING_SCHEME, "CX800000"},
    {"VERY  DARK RED", COLOR_FORM_NONE, "CX808080"},
    {"VERY DARK", COLOR_FORM_NONE, "CX808080"},
    {"VERY LIGHT GRAYISH RED", COLOR_FORM_NAMING_SCHEME, "CXDEC9C9"},
    {"MODERATE PURPLE", COLOR_FORM_NAMING_SCHEME, "CXBF40BF"},
    {"LIGHT GRAY", COLOR_FORM_NAMING_SCHEME, "CXABABAB"},
    {"LIGHT BLUE", COLOR_FORM_NAMING_SCHEME, "CX5757FF"},
    {"light-blue", COLOR_FORM_NAMING_SCHEME, "CX5757FF"},
    {"LIGHT_BLUE", COLOR_FORM_NAMING_SCHEME, "CX5757FF"},
    {"BLUE GREEN", COLOR_FORM_NAMING_SCHEME, "CX00FFFF"},
    {"GREEN BLUE", COLOR_FORM_NAMING_SCHEME, "CX00FFFF"},
    {"REDDISH", COLOR_FORM_NAMING_SCHEME, "CX8000FF"},
    {"REDDISH BROWN", COLOR_FORM_NAMING_SCHEME, "CXFF8000"},
    {"GREENISH BLUE", COLOR_FORM_NAMING_SCHEME, "CX0080FF"},
    {"BLUISH GREEN", COLOR_FORM_NAMING_SCHEME, "CX00FF80"},
    {"BLUEBERRY", COLOR_FORM_NAMING_SCHEME, "CX0000FF"},
    {"BLACKBERRY", COLOR_FORM_NAMING_SCHEME, "CX000000"},
    {"ORANGERED", COLOR_FORM_NAMING_SCHEME, "CXFF5500"},
    {" RED", COLOR_FORM_NAMING_SCHEME, "CXFF0000"},
    // Abbreviations: modifier and hue codes, blanks allowed between them.
    {"VLIG", COLOR_FORM_ABBREVIATION, "CX99E5BC"},
    {"VLI G", COLOR_FORM_ABBREVIATION, "CX99E5BC"},
    {"VLIGX", COLOR_FORM_NONE, "CX808080"},
    {"LIGROL", COLOR_FORM_ABBREVIATION, "CX838C75"},
    {"LI GR OL", COLOR_FORM_ABBREVIATION, "CX838C75"},
    {"LIGRRBR FOO", COLOR_FORM_ABBREVIATION, "CX8C7D75"},
    {"LIGRRBRFOO", COLOR_FORM_NONE, "CX808080"},
    {"VLI", COLOR_FORM_NONE, "CX808080"},
    // Leading blanks defeat the codes and the name tables.
    {" CX00FF80", COLOR_FORM_NONE, "CX808080"},
    // Only the first 80 characters count.
    {"LIGHT BLUE" + std::string(70, ' ') + "JUNK", COLOR_FORM_NAMING_SCHEME, "CX5757FF"},
    {std::string(90, 'Q'), COLOR_FORM_NONE, "CX808080"},
    // The style color, and no color at all.
    {"_STYLE_", COLOR_FORM_USER, "CX000000"},
    {"_style_", COLOR_FORM_NONE, "CX808080"},
    {"", COLOR_FORM_NONE, "CX808080"},
    {"   ", COLOR_FORM_NONE, "CX808080"},
};

TEST_F(ColorParse, TextsGiveTheirFormAndCode) {
    // Twice: the second round is answered by the cache and must agree.
    for (int round = 0; round < 2; ++round) {
        for (const ColorCase& c : kCases) {
            SCOPED_TRACE("round " + std::to_string(round) + ", text \"" + c.text + "\"");
            EXPECT_EQ(form_of(c.text), c.form);
            EXPECT_EQ(cx_of(c.text), c.cx);
        }
    }
}

TEST_F(ColorParse, ValuesComeBackAsRgbBytes) {
    ColorValue v{};
    v.model = COLOR_MODEL_RGB;
    v.black_generation = 9;
    ASSERT_EQ(parse_color_spec("H0788080", 8, &v), COLOR_FORM_HLS);
    EXPECT_EQ(v.model, COLOR_MODEL_RGB_BYTES);
    EXPECT_EQ(v.black_generation, 0);
    const uint8_t* rgb = color_value_bytes(&v);
    EXPECT_EQ(rgb[0], 192);
    EXPECT_EQ(rgb[1], 64);
    EXPECT_EQ(rgb[2], 64);

    // No color: the gray default, 0.411764 of each channel.
    ASSERT_EQ(parse_color_spec("nothing", 7, &v), COLOR_FORM_NONE);
    EXPECT_EQ(v.model, COLOR_MODEL_RGB_BYTES);
    EXPECT_EQ(rgb[0], 105);
    EXPECT_EQ(rgb[1], 105);
    EXPECT_EQ(rgb[2], 105);
}

TEST_F(ColorParse, HexToIntUpperCasesInPlace) {
    char digits[] = "0aF7";
    EXPECT_EQ(hex_to_int(digits, 4), 0x0AF7);
    EXPECT_STREQ(digits, "0AF7");
    char text[] = "Dark-red";
    upcase_text(text, 8);
    EXPECT_STREQ(text, "DARK-RED");
}

// Display colors come from minihost's palette when it has a display.
TEST_F(ColorParse, DisplayColorsFromTheHostDisplay) {
    mh::HostSettings s;
    s.display = true;
    start(s);
    mh::Display& display = host().service<mh::Display>();

    // Not open: the module opens display access for the query and closes it.
    EXPECT_EQ(cx_of("DMRED"), "CXAA0000");
    EXPECT_EQ(display.opens(), 1);
    KernelObject* k = g_host_context->current_task->kernel;
    EXPECT_EQ(k->item_pages[0][mh::ITEM_DISPLAY_ACCESS], nullptr);

    // Already open (item 31 set): used as it is.
    ASSERT_EQ(open_display_access(k, 1), 0);
    EXPECT_EQ(cx_of("DMBLUE"), "CX0000AA");
    EXPECT_EQ(cx_of("SYSFORE"), "CX181818");
    EXPECT_EQ(display.opens(), 2);
    EXPECT_EQ(close_display_access(k), 0);
}

TEST_F(ColorParse, DisplayColorsWithoutDisplayUseTheirNamedColor) {
    EXPECT_EQ(cx_of("DMRED"), "CXFF0000");
    EXPECT_EQ(cx_of("SYSSECB"), "CX808080");
    EXPECT_EQ(host().service<mh::Display>().opens(), 0);
    // Opening access without a display fails; the named color still serves.
    KernelObject* k = g_host_context->current_task->kernel;
    EXPECT_LT(open_display_access(k, 1), 0);
    EXPECT_EQ(cx_of("DMGREEN"), "CX00FF00");
}

}  // namespace
