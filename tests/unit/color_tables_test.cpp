// The fixed color tables: complete, sorted for the halving search, and
// each row reachable by the text that names it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "color/color_value.h"
#include "color/name_tables.h"
#include "test_host.h"
#include "text/text_primitives.h"

namespace {

using ColorTables = HostTest;

// One expected row: the text given to the parser and the red, green and blue channel values, each
// 0 to 255, that its CX code must carry.
struct Listed {
    const char* text;
    int red, green, blue;
};

// The named colors as the product lists them.
const Listed kNamedColors[] = {
    {"A", 128, 128, 128}, {"AQUA", 0, 255, 255}, {"B", 0, 0, 255}, {"BL", 0, 0, 0},
    {"BLACK", 0, 0, 0}, {"BLUE", 0, 0, 255}, {"BR", 160, 80, 0}, {"BROWN", 160, 80, 0},
    {"C", 0, 255, 255}, {"CHARCOA", 79, 79, 79}, {"CREAM", 232, 216, 152}, {"CYAN", 0, 255, 255},
    {"DAGRAY", 64, 64, 64}, {"G", 0, 255, 0}, {"GOLD", 255, 170, 0}, {"GR", 128, 128, 128},
    {"GRAY", 128, 128, 128}, {"GREEN", 0, 255, 0}, {"GREY", 128, 128, 128}, {"LILAC", 224, 96, 144},
    {"LIME", 192, 255, 129}, {"LTGRAY", 192, 192, 192}, {"MAGENTA", 255, 0, 255}, {"MAROON", 112, 0, 0},
    {"O", 255, 128, 0}, {"OLIVE", 42, 131, 7}, {"ORANGE", 255, 128, 0}, {"P", 112, 48, 112},
    {"PINK", 255, 0, 128}, {"PURPLE", 112, 48, 112}, {"R", 255, 0, 0}, {"RBK", 25, 25, 25},
    {"RED", 255, 0, 0}, {"ROSE", 255, 96, 96}, {"SALMON", 255, 0, 85}, {"STEEL", 56, 131, 168},
    {"TAN", 224, 168, 96}, {"VIOLET", 176, 144, 208}, {"W", 255, 255, 255}, {"WH", 255, 255, 255},
    {"WHITE", 255, 255, 255}, {"Y", 255, 255, 0}, {"YELLOW", 255, 255, 0},
};

// The abbreviations as they are typed, grouped by modifier.
const Listed kAbbreviations[] = {
    {"BL", 0, 0, 0}, {"BLR", 25, 23, 23}, {"BLG", 23, 25, 24}, {"BLB", 23, 23, 25},
    {"BLP", 25, 23, 25}, {"WH", 255, 255, 255}, {"YGR", 187, 191, 172}, {"GRPK", 186, 155, 161},
    {"GROL", 84, 89, 74}, {"GROLG", 139, 153, 133}, {"GRBR", 89, 86, 77}, {"GRLG", 139, 153, 133},
    {"GRR", 115, 84, 90}, {"GRRBR", 89, 79, 74}, {"GRRO", 140, 103, 84}, {"GRRP", 115, 84, 110},
    {"GRY", 181, 191, 147}, {"GRYPK", 191, 165, 162}, {"GRYBR", 115, 112, 96}, {"GRG", 99, 115, 106},
    {"GRGY", 169, 191, 134}, {"GRB", 92, 92, 115}, {"GRP", 112, 92, 115}, {"GRPPK", 178, 143, 162},
    {"GRPR", 115, 76, 97}, {"GRPB", 74, 65, 89}, {"GRV", 79, 65, 89}, {"PKWH", 237, 221, 224},
    {"PKGR", 191, 178, 181}, {"OLBL", 25, 25, 25}, {"OLGR", 87, 89, 83}, {"BRBL", 1, 1, 1},
    {"BRGR", 89, 87, 83}, {"BRPK", 191, 185, 166}, {"BRO", 128, 96, 60}, {"RGR", 140, 131, 133},
    {"YWH", 232, 237, 213}, {"GBL", 25, 25, 25}, {"GWH", 236, 237, 236}, {"GGR", 140, 140, 140},
    {"BBL", 25, 25, 25}, {"BWH", 222, 221, 237}, {"BGR", 131, 131, 140}, {"PBL", 25, 25, 25},
    {"PWH", 235, 221, 237}, {"PGR", 139, 131, 140}, {"VPAG", 188, 217, 197}, {"VPAB", 174, 173, 217},
    {"VPAP", 211, 173, 217}, {"VPAPB", 192, 168, 229}, {"VPAV", 203, 168, 229}, {"VLIYG", 158, 237, 168},
    {"VLIG", 153, 229, 188}, {"VLIGB", 144, 176, 217}, {"VLIB", 118, 116, 217}, {"VLIBG", 144, 217, 215},
    {"VLIP", 203, 116, 217}, {"VLIPB", 163, 122, 229}, {"VLIV", 172, 116, 217}, {"VDAYG", 23, 33, 24},
    {"VDAR", 25, 18, 19}, {"VDARP", 25, 18, 24}, {"VDAG", 18, 25, 21}, {"VDAGB", 18, 21, 25},
    {"VDABG", 18, 25, 25}, {"VDAP", 24, 18, 25}, {"VDAPR", 25, 18, 22}, {"VDEYG", 10, 38, 14},
    {"VDER", 25, 10, 13}, {"VDERP", 25, 8, 23}, {"VDEP", 23, 8, 25}, {"VDEPR", 25, 10, 18},
    {"PAPK", 229, 191, 198}, {"PALG", 209, 229, 199}, {"PARP", 153, 112, 146}, {"PAOY", 229, 212, 161},
    {"PAY", 217, 229, 176}, {"PAYPK", 229, 197, 194}, {"PAG", 144, 166, 154}, {"PAGY", 203, 229, 161},
    {"PAB", 133, 133, 166}, {"PAP", 161, 133, 166}, {"PAPPK", 229, 184, 208}, {"PAPB", 138, 122, 166},
    {"PAV", 135, 112, 153}, {"BIYG", 82, 204, 98}, {"BILG", 136, 229, 92}, {"BIO", 217, 137, 43},
    {"BIOY", 229, 184, 46}, {"BIY", 198, 229, 92}, {"BIG", 77, 191, 129}, {"BIGY", 174, 229, 84},
    {"BIGB", 77, 126, 191}, {"BIB", 50, 48, 178}, {"BIBG", 77, 191, 188}, {"BIP", 160, 48, 178},
    {"BIPPK", 217, 58, 191}, {"BIPB", 97, 48, 178}, {"BIV", 121, 48, 178}, {"LIYG", 128, 191, 136},
    {"LIGR", 191, 191, 191}, {"LIGROL", 131, 140, 117}, {"LIGRBR", 140, 136, 122}, {"LIGRR", 153, 112, 120},
    {"LIGRRBR", 140, 125, 117}, {"LIGRYBR", 166, 161, 138}, {"LIGRPR", 153, 112, 134}, {"LIPK", 229, 153, 167},
    {"LIOL", 98, 128, 51}, {"LIOLGR", 135, 140, 126}, {"LIOLBR", 139, 140, 75}, {"LIBR", 140, 121, 98},
    {"LIBRGR", 140, 136, 131}, {"LILG", 177, 229, 153}, {"LIRBR", 140, 115, 103}, {"LIRP", 153, 82, 142},
    {"LIO", 217, 164, 101}, {"LIOY", 229, 199, 107}, {"LIY", 205, 229, 122}, {"LIYPK", 229, 160, 153},
    {"LIYBR", 166, 159, 122}, {"LIG", 110, 166, 136}, {"LIGGR", 191, 191, 191}, {"LIGY", 189, 229, 122},
    {"LIGB", 110, 134, 166}, {"LIB", 90, 88, 166}, {"LIBGR", 179, 178, 191}, {"LIBG", 110, 166, 164},
    {"LIP", 155, 88, 166}, {"LIPGR", 189, 178, 191}, {"LIPPK", 217, 116, 201}, {"LIPB", 109, 82, 153},
    {"LIV", 122, 82, 153}, {"MOYG", 93, 140, 100}, {"MOPK", 186, 124, 135}, {"MOOL", 71, 89, 42},
    {"MOOLBR", 89, 89, 54}, {"MOOLG", 69, 89, 59}, {"MOBR", 89, 78, 65}, {"MOLG", 118, 153, 102},
    {"MOR", 115, 46, 58}, {"MORBR", 89, 69, 59}, {"MORO", 140, 84, 56}, {"MORP", 115, 61, 106},
    {"MOO", 166, 125, 77}, {"MOOY", 186, 161, 87}, {"MOY", 171, 191, 102}, {"MOYPK", 191, 133, 128},
    {"MOYBR", 115, 110, 88}, {"MOG", 76, 115, 94}, {"MOGY", 157, 191, 102}, {"MOGB", 76, 93, 115},
    {"MOB", 62, 61, 115}, {"MOBG", 76, 115, 114}, {"MOP", 107, 61, 115}, {"MOPPK", 178, 95, 165},
    {"MOPR", 115, 46, 83}, {"MOPB", 63, 48, 89}, {"MOV", 71, 48, 89}, {"MEGR", 140, 140, 140},
    {"STYG", 56, 140, 67}, {"STPK", 217, 87, 110}, {"STOLG", 38, 76, 20}, {"STBR", 89, 59, 24},
    {"STLG", 91, 153, 61}, {"STR", 115, 23, 39}, {"STRBR", 76, 39, 20}, {"STRO", 140, 65, 28},
    {"STRP", 115, 31, 101}, {"STO", 166, 105, 33}, {"STOY", 191, 153, 38}, {"STY", 163, 191, 70},
    {"STYPK", 204, 93, 82}, {"STYBR", 128, 106, 43}, {"STG", 46, 115, 78}, {"STGY", 141, 186, 68},
    {"STGB", 46, 76, 115}, {"STB", 32, 31, 115}, {"STBG", 46, 115, 113}, {"STP", 103, 31, 115},
    {"STPPK", 178, 48, 158}, {"STPR", 115, 23, 73}, {"STPB", 63, 31, 115}, {"STV", 60, 24, 89},
    {"DAYG", 59, 89, 63}, {"DAGR", 89, 89, 89}, {"DAGROL", 48, 51, 44}, {"DAGROLG", 46, 51, 44},
    {"DAGRBR", 51, 50, 46}, {"DAGRR", 69, 60, 61}, {"DAGRRBR", 51, 46, 44}, {"DAGRY", 142, 153, 107},
    {"DAGRYBR", 64, 62, 55}, {"DAGRG", 69, 76, 72}, {"DAGRB", 55, 55, 64}, {"DAGRP", 68, 60, 69},
    {"DAPK", 153, 92, 103}, {"DAOL", 22, 25, 17}, {"DAOLBR", 38, 38, 28}, {"DAOLG", 31, 38, 28},
    {"DABR", 25, 23, 20}, {"DAR", 64, 38, 43}, {"DARGR", 89, 83, 84}, {"DARBR", 25, 22, 20},
    {"DARO", 102, 61, 41}, {"DARP", 69, 48, 66}, {"DAOY", 153, 133, 71}, {"DAY", 137, 153, 82},
    {"DAYPK", 153, 97, 92}, {"DAYBR", 38, 37, 31}, {"DAG", 54, 76, 64}, {"DAGGR", 89, 89, 89},
    {"DAGY", 126, 153, 82}, {"DAGB", 42, 52, 64}, {"DAB", 27, 27, 38}, {"DABGR", 83, 83, 89},
    {"DABG", 45, 64, 63}, {"DAP", 66, 48, 69}, {"DAPGR", 88, 83, 89}, {"DAPPK", 153, 82, 120},
    {"DAPR", 69, 41, 56}, {"DAPB", 21, 18, 25}, {"DAV", 22, 18, 25}, {"DEYG", 24, 89, 32},
    {"DEPK", 153, 41, 61}, {"DEOLG", 21, 38, 13}, {"DEBR", 38, 28, 15}, {"DELG", 60, 102, 41},
    {"DER", 76, 25, 35}, {"DERBR", 38, 21, 13}, {"DERO", 102, 47, 20}, {"DERP", 69, 23, 62},
    {"DEO", 128, 81, 26}, {"DEOY", 153, 122, 31}, {"DEY", 131, 153, 56}, {"DEYPK", 153, 51, 41},
    {"DEYBR", 51, 46, 20}, {"DEG", 20, 51, 34}, {"DEGY", 116, 153, 56}, {"DEGB", 20, 34, 51},
    {"DEB", 16, 15, 38}, {"DEBG", 20, 51, 50}, {"DEP", 62, 23, 69}, {"DEPPK", 153, 31, 133},
    {"DEPR", 69, 18, 46}, {"DEPB", 24, 15, 38}, {"DEV", 27, 13, 38}, {"VIYG", 22, 166, 41},
    {"VIPK", 204, 27, 59}, {"VILG", 68, 166, 22}, {"VIR", 51, 7, 15}, {"VIRO", 128, 48, 9},
    {"VIRP", 89, 6, 76}, {"VIO", 178, 99, 6}, {"VIOY", 191, 145, 6}, {"VIY", 153, 191, 26},
    {"VIYPK", 204, 43, 27}, {"VIG", 17, 128, 68}, {"VIGY", 128, 191, 26}, {"VIGB", 19, 71, 140},
    {"VIB", 9, 7, 102}, {"VIBG", 19, 140, 137}, {"VIP", 111, 9, 128}, {"VIPR", 76, 5, 44},
    {"VIPB", 43, 7, 102}, {"VIV", 83, 9, 140},
};

// Builds the expected code from a row: "CX" followed by each channel as two uppercase hex digits,
// so {128, 128, 128} gives "CX808080" and {79, 79, 79} gives "CX4F4F4F". The 16-byte buffer holds
// the eight characters and the terminator; snprintf cuts the text short rather than writing past
// it.
std::string cx(const Listed& l) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "CX%02X%02X%02X", l.red, l.green, l.blue);
    return buf;
}

// Runs color_to_cx on a terminated text, with strlen as its length. The result is built from
// exactly CX_CODE_LENGTH characters of the output, so the output needs no terminator.
std::string code_of(const char* text) {
    char out[CX_CODE_LENGTH];
    color_to_cx(text, static_cast<int64_t>(std::strlen(text)), out);
    return std::string(out, CX_CODE_LENGTH);
}

// Entry i of a table of fixed-width names must sort before entry i + 1.
template <class Row, class Name>
void expect_sorted(const Row* rows, int count, Name name, int width, const char* table) {
    // Compares each neighbouring pair with the same width on both sides. Requiring strictly less
    // than zero means a duplicated name fails as well as a misplaced one. A table of zero or one
    // rows checks nothing.
    for (int i = 0; i + 1 < count; ++i)
        EXPECT_LT(compare_padded(name(rows[i]), width, name(rows[i + 1]), width), 0)
            << table << " rows " << i << " and " << i + 1 << " are out of order";
}

// Each lambda turns a row of its own type into the name pointer that compare_padded reads. The
// abbreviation key is cast to a char pointer because it is not stored as char. The widths are the
// ones the lookups pad to.
TEST(ColorTableOrder, SearchedTablesAreSorted) {
    expect_sorted(DISPLAY_COLORS, DISPLAY_COLOR_COUNT, [](const DisplayColor& r) { return r.name; },
                  DISPLAY_NAME_WIDTH, "DISPLAY_COLORS");
    expect_sorted(NAMED_COLORS, NAMED_COLOR_COUNT, [](const NamedColor& r) { return r.name; }, NAMED_NAME_WIDTH,
                  "NAMED_COLORS");
    expect_sorted(ABBREV_COLORS, ABBREV_COLOR_COUNT,
                  [](const AbbrevColor& r) { return reinterpret_cast<const char*>(r.key); }, ABBREV_KEY_WIDTH,
                  "ABBREV_COLORS");
}

// Display names must be exactly eight characters and named colors seven. For example, the row
// "CHARCOA" has seven characters, and the parser cases expect "CHARCOAL" to resolve to it because
// only seven characters count. The abbreviation keys are not checked here.
TEST(ColorTableOrder, NamesFillTheirWidth) {
    // The halving search compares blank-padded names: no terminator may sit
    // inside the width.
    for (const DisplayColor& r : DISPLAY_COLORS) EXPECT_EQ(std::strlen(r.name), 8u) << r.name;
    for (const NamedColor& r : NAMED_COLORS) EXPECT_EQ(std::strlen(r.name), 7u) << r.name;
}

// The size check ties the list to NAMED_COLORS row for row, because each listed text must then
// parse as a named color, not as a code or a scheme phrase, and give that row's channels. For
// example, "A" must come back as "CX808080" and "OLIVE" as "CX2A8307".
TEST_F(ColorTables, EveryNamedColorIsListed) {
    ASSERT_EQ(sizeof kNamedColors / sizeof kNamedColors[0], static_cast<size_t>(NAMED_COLOR_COUNT));
    for (const Listed& l : kNamedColors) {
        SCOPED_TRACE(l.text);
        // The length is the plain strlen, with no trimming; none of the listed texts has blanks to
        // trim.
        EXPECT_EQ(parse_color_spec(l.text, static_cast<int64_t>(std::strlen(l.text)), nullptr), COLOR_FORM_NAMED);
        EXPECT_EQ(code_of(l.text), cx(l));
    }
}

// Every row of ABBREV_COLORS must be reachable by its typed text. "BL" and "WH" also appear among
// the named colors, so they report COLOR_FORM_NAMED while still giving the abbreviation row's
// values. Every other text must report COLOR_FORM_ABBREVIATION, for example "GROL" with
// "CX54594A".
TEST_F(ColorTables, EveryAbbreviationReadsBackToItsRow) {
    ASSERT_EQ(sizeof kAbbreviations / sizeof kAbbreviations[0], static_cast<size_t>(ABBREV_COLOR_COUNT));
    std::set<std::string> named = {"BL", "WH"};   // the named colors come first
    for (const Listed& l : kAbbreviations) {
        SCOPED_TRACE(l.text);
        int32_t form = parse_color_spec(l.text, static_cast<int64_t>(std::strlen(l.text)), nullptr);
        EXPECT_EQ(form, named.count(l.text) ? COLOR_FORM_NAMED : COLOR_FORM_ABBREVIATION);
        EXPECT_EQ(code_of(l.text), cx(l));
        // Found by the table itself, not by an earlier test.
        const AbbrevColor* row = match_abbreviation(l.text, static_cast<int64_t>(std::strlen(l.text)));
        // An ASSERT ends the whole test here, so row is never dereferenced when the lookup returns
        // nothing.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->red, l.red);
        EXPECT_EQ(row->green, l.green);
        EXPECT_EQ(row->blue, l.blue);
    }
}

// Pins the display table's order, names, numbers and fallbacks. Each row's fallback is an index
// into NAMED_COLORS, and the named row's seven-character name is compared. For example, "DMMAGENT"
// with number 10 falls back to "MAGENTA". That is why the parser expects "DMMAGENT" to give
// "CXFF00FF" on a host without a display.
TEST(ColorTableOrder, DisplayColorsFallBackToTheirNamedColor) {
    struct {
        const char* name;
        int number;
        const char* fallback;
    } const listed[] = {
        {"DMBLACK ", 9, "BLACK  "},  {"DMBLUE  ", 1, "BLUE   "},  {"DMBROWN ", 12, "BROWN  "},
        {"DMCYAN  ", 5, "CYAN   "},  {"DMGRAY  ", 11, "GRAY   "}, {"DMGREEN ", 4, "GREEN  "},
        {"DMMAGENT", 10, "MAGENTA"}, {"DMORANGE", 8, "ORANGE "}, {"DMPINK  ", 3, "PINK   "},
        {"DMRED   ", 2, "RED    "},  {"DMWHITE ", 7, "WHITE  "}, {"DMYELLOW", 6, "YELLOW "},
        {"SYSBACK ", 13, "WHITE  "}, {"SYSFORE ", 15, "BLACK  "}, {"SYSSECB ", 14, "GRAY   "},
    };
    for (int i = 0; i < DISPLAY_COLOR_COUNT; ++i) {
        SCOPED_TRACE(listed[i].name);
        // STREQ compares the blank padding too, so "DMBLUE" must be stored as "DMBLUE" followed by
        // two blanks.
        EXPECT_STREQ(DISPLAY_COLORS[i].name, listed[i].name);
        EXPECT_EQ(DISPLAY_COLORS[i].number, listed[i].number);
        EXPECT_STREQ(NAMED_COLORS[DISPLAY_COLORS[i].fallback].name, listed[i].fallback);
    }
}

}  // namespace
