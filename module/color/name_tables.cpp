// The fixed color names and their matching.
#include "color/name_tables.h"

#include <cstring>

#include "color/color_models.h"
#include "text/text_primitives.h"

constexpr NamedColor NAMED_COLORS[NAMED_COLOR_COUNT] = {
    {"A      ", 128, 128, 128},
    {"AQUA   ", 0, 255, 255},
    {"B      ", 0, 0, 255},
    {"BL     ", 0, 0, 0},
    {"BLACK  ", 0, 0, 0},
    {"BLUE   ", 0, 0, 255},
    {"BR     ", 160, 80, 0},
    {"BROWN  ", 160, 80, 0},
    {"C      ", 0, 255, 255},
    {"CHARCOA", 79, 79, 79},
    {"CREAM  ", 232, 216, 152},
    {"CYAN   ", 0, 255, 255},
    {"DAGRAY ", 64, 64, 64},
    {"G      ", 0, 255, 0},
    {"GOLD   ", 255, 170, 0},
    {"GR     ", 128, 128, 128},
    {"GRAY   ", 128, 128, 128},
    {"GREEN  ", 0, 255, 0},
    {"GREY   ", 128, 128, 128},
    {"LILAC  ", 224, 96, 144},
    {"LIME   ", 192, 255, 129},
    {"LTGRAY ", 192, 192, 192},
    {"MAGENTA", 255, 0, 255},
    {"MAROON ", 112, 0, 0},
    {"O      ", 255, 128, 0},
    {"OLIVE  ", 42, 131, 7},
    {"ORANGE ", 255, 128, 0},
    {"P      ", 112, 48, 112},
    {"PINK   ", 255, 0, 128},
    {"PURPLE ", 112, 48, 112},
    {"R      ", 255, 0, 0},
    {"RBK    ", 25, 25, 25},
    {"RED    ", 255, 0, 0},
    {"ROSE   ", 255, 96, 96},
    {"SALMON ", 255, 0, 85},
    {"STEEL  ", 56, 131, 168},
    {"TAN    ", 224, 168, 96},
    {"VIOLET ", 176, 144, 208},
    {"W      ", 255, 255, 255},
    {"WH     ", 255, 255, 255},
    {"WHITE  ", 255, 255, 255},
    {"Y      ", 255, 255, 0},
    {"YELLOW ", 255, 255, 0},
};

namespace {

// Row of NAMED_COLORS by its trimmed name; used at compile time only, so a
// misspelt fallback does not build.
constexpr uint8_t named_row(const char* name) {
    for (int32_t i = 0; i < NAMED_COLOR_COUNT; ++i) {
        int32_t k = 0;
        while (name[k] != 0 && name[k] == NAMED_COLORS[i].name[k]) ++k;
        if (name[k] == 0 && (k == NAMED_NAME_WIDTH || NAMED_COLORS[i].name[k] == ' ')) return static_cast<uint8_t>(i);
    }
    throw "no such named color";
}

}  // namespace

constexpr DisplayColor DISPLAY_COLORS[DISPLAY_COLOR_COUNT] = {
    {"DMBLACK ", named_row("BLACK"), 9},
    {"DMBLUE  ", named_row("BLUE"), 1},
    {"DMBROWN ", named_row("BROWN"), 12},
    {"DMCYAN  ", named_row("CYAN"), 5},
    {"DMGRAY  ", named_row("GRAY"), 11},
    {"DMGREEN ", named_row("GREEN"), 4},
    {"DMMAGENT", named_row("MAGENTA"), 10},
    {"DMORANGE", named_row("ORANGE"), 8},
    {"DMPINK  ", named_row("PINK"), 3},
    {"DMRED   ", named_row("RED"), 2},
    {"DMWHITE ", named_row("WHITE"), 7},
    {"DMYELLOW", named_row("YELLOW"), 6},
    {"SYSBACK ", named_row("WHITE"), 13},
    {"SYSFORE ", named_row("BLACK"), 15},
    {"SYSSECB ", named_row("GRAY"), 14},
};

constexpr ColorWord LIGHTNESS_WORDS[LIGHTNESS_WORD_COUNT] = {
    {"BLACK", 1, 0.0},      {"VERY DARK", 2, 0.25}, {"DARK", 3, 0.37},
    {"MEDIUM", 4, 0.5},     {"VERY LIGHT", 5, 0.83}, {"LIGHT", 6, 0.67},
    {"WHITE", 7, 1.0},      {"VERYDARK", 2, 0.25},  {"VERYLIGHT", 5, 0.83},
};

constexpr ColorWord SATURATION_WORDS[SATURATION_WORD_COUNT] = {
    {"GRAYISH", 1, 0.25}, {"GRAY", 2, 0.0},    {"MODERATE", 3, 0.5}, {"STRONG", 4, 0.75},
    {"VIVID", 5, 1.0},    {"GREYISH", 1, 0.25}, {"GREY", 2, 0.0},
};

constexpr ColorWord HUE_ISH_WORDS[HUE_WORD_COUNT] = {
    {"BLUISH", 1, 0},    {"PURPLISH", 2, 60},   {"REDDISH", 3, 120}, {"ORANGISH", 4, 160},
    {"BROWNISH", 5, 160}, {"YELLOWISH", 6, 180}, {"GREENISH", 7, 240},
};

constexpr ColorWord HUE_WORDS[HUE_WORD_COUNT] = {
    {"BLUE", 1, 0},    {"PURPLE", 2, 60},  {"RED", 3, 120},   {"ORANGE", 4, 160},
    {"BROWN", 5, 160}, {"YELLOW", 6, 180}, {"GREEN", 7, 240},
};

constexpr AbbrevCode ABBREV_MODIFIERS[ABBREV_MODIFIER_COUNT] = {
    {"VPA", 1}, {"VLI", 2}, {"VDA", 3}, {"VDE", 4}, {"PA", 5},  {"BI", 6}, {"LI", 7},
    {"MO", 8},  {"ME", 9},  {"ST", 10}, {"DA", 11}, {"DE", 12}, {"VI", 13},
};

constexpr AbbrevCode ABBREV_HUES[ABBREV_HUE_COUNT] = {
    {"BL", 1}, {"WH", 2}, {"YG", 3}, {"GR", 4},  {"PK", 5},  {"OL", 6},  {"BR", 7}, {"LG", 8},
    {"R", 9},  {"O", 10}, {"Y", 11}, {"G", 12}, {"B", 13}, {"P", 14}, {"V", 15},
};

// Key bytes, red, green, blue; the abbreviation as typed in the comment.
constexpr AbbrevColor ABBREV_COLORS[ABBREV_COLOR_COUNT] = {
    {{0x01, 0x00}, 0, 0, 0},  // BL
    {{0x01, 0x90}, 25, 23, 23},  // BLR
    {{0x01, 0xC0}, 23, 25, 24},  // BLG
    {{0x01, 0xD0}, 23, 23, 25},  // BLB
    {{0x01, 0xE0}, 25, 23, 25},  // BLP
    {{0x02, 0x00}, 255, 255, 255},  // WH
    {{0x03, 0x90}, 187, 191, 172},  // YGR
    {{0x04, 0x50}, 186, 155, 161},  // GRPK
    {{0x04, 0x60}, 84, 89, 74},  // GROL
    {{0x04, 0x6C}, 139, 153, 133},  // GROLG
    {{0x04, 0x70}, 89, 86, 77},  // GRBR
    {{0x04, 0x80}, 139, 153, 133},  // GRLG
    {{0x04, 0x90}, 115, 84, 90},  // GRR
    {{0x04, 0x97}, 89, 79, 74},  // GRRBR
    {{0x04, 0x9A}, 140, 103, 84},  // GRRO
    {{0x04, 0x9E}, 115, 84, 110},  // GRRP
    {{0x04, 0xB0}, 181, 191, 147},  // GRY
    {{0x04, 0xB5}, 191, 165, 162},  // GRYPK
    {{0x04, 0xB7}, 115, 112, 96},  // GRYBR
    {{0x04, 0xC0}, 99, 115, 106},  // GRG
    {{0x04, 0xCB}, 169, 191, 134},  // GRGY
    {{0x04, 0xD0}, 92, 92, 115},  // GRB
    {{0x04, 0xE0}, 112, 92, 115},  // GRP
    {{0x04, 0xE5}, 178, 143, 162},  // GRPPK
    {{0x04, 0xE9}, 115, 76, 97},  // GRPR
    {{0x04, 0xED}, 74, 65, 89},  // GRPB
    {{0x04, 0xF0}, 79, 65, 89},  // GRV
    {{0x05, 0x20}, 237, 221, 224},  // PKWH
    {{0x05, 0x40}, 191, 178, 181},  // PKGR
    {{0x06, 0x10}, 25, 25, 25},  // OLBL
    {{0x06, 0x40}, 87, 89, 83},  // OLGR
    {{0x07, 0x10}, 1, 1, 1},  // BRBL
    {{0x07, 0x40}, 89, 87, 83},  // BRGR
    {{0x07, 0x50}, 191, 185, 166},  // BRPK
    {{0x07, 0xA0}, 128, 96, 60},  // BRO
    {{0x09, 0x40}, 140, 131, 133},  // RGR
    {{0x0B, 0x20}, 232, 237, 213},  // YWH
    {{0x0C, 0x10}, 25, 25, 25},  // GBL
    {{0x0C, 0x20}, 236, 237, 236},  // GWH
    {{0x0C, 0x40}, 140, 140, 140},  // GGR
    {{0x0D, 0x10}, 25, 25, 25},  // BBL
    {{0x0D, 0x20}, 222, 221, 237},  // BWH
    {{0x0D, 0x40}, 131, 131, 140},  // BGR
    {{0x0E, 0x10}, 25, 25, 25},  // PBL
    {{0x0E, 0x20}, 235, 221, 237},  // PWH
    {{0x0E, 0x40}, 139, 131, 140},  // PGR
    {{0x1C, 0x00}, 188, 217, 197},  // VPAG
    {{0x1D, 0x00}, 174, 173, 217},  // VPAB
    {{0x1E, 0x00}, 211, 173, 217},  // VPAP
    {{0x1E, 0xD0}, 192, 168, 229},  // VPAPB
    {{0x1F, 0x00}, 203, 168, 229},  // VPAV
    {{0x23, 0x00}, 158, 237, 168},  // VLIYG
    {{0x2C, 0x00}, 153, 229, 188},  // VLIG
    {{0x2C, 0xD0}, 144, 176, 217},  // VLIGB
    {{0x2D, 0x00}, 118, 116, 217},  // VLIB
    {{0x2D, 0xC0}, 144, 217, 215},  // VLIBG
    {{0x2E, 0x00}, 203, 116, 217},  // VLIP
    {{0x2E, 0xD0}, 163, 122, 229},  // VLIPB
    {{0x2F, 0x00}, 172, 116, 217},  // VLIV
    {{0x33, 0x00}, 23, 33, 24},  // VDAYG
    {{0x39, 0x00}, 25, 18, 19},  // VDAR
    {{0x39, 0xE0}, 25, 18, 24},  // VDARP
    {{0x3C, 0x00}, 18, 25, 21},  // VDAG
    {{0x3C, 0xD0}, 18, 21, 25},  // VDAGB
    {{0x3D, 0xC0}, 18, 25, 25},  // VDABG
    {{0x3E, 0x00}, 24, 18, 25},  // VDAP
    {{0x3E, 0x90}, 25, 18, 22},  // VDAPR
    {{0x43, 0x00}, 10, 38, 14},  // VDEYG
    {{0x49, 0x00}, 25, 10, 13},  // VDER
    {{0x49, 0xE0}, 25, 8, 23},  // VDERP
    {{0x4E, 0x00}, 23, 8, 25},  // VDEP
    {{0x4E, 0x90}, 25, 10, 18},  // VDEPR
    {{0x55, 0x00}, 229, 191, 198},  // PAPK
    {{0x58, 0x00}, 209, 229, 199},  // PALG
    {{0x59, 0xE0}, 153, 112, 146},  // PARP
    {{0x5A, 0xB0}, 229, 212, 161},  // PAOY
    {{0x5B, 0x00}, 217, 229, 176},  // PAY
    {{0x5B, 0x50}, 229, 197, 194},  // PAYPK
    {{0x5C, 0x00}, 144, 166, 154},  // PAG
    {{0x5C, 0xB0}, 203, 229, 161},  // PAGY
    {{0x5D, 0x00}, 133, 133, 166},  // PAB
    {{0x5E, 0x00}, 161, 133, 166},  // PAP
    {{0x5E, 0x50}, 229, 184, 208},  // PAPPK
    {{0x5E, 0xD0}, 138, 122, 166},  // PAPB
    {{0x5F, 0x00}, 135, 112, 153},  // PAV
    {{0x63, 0x00}, 82, 204, 98},  // BIYG
    {{0x68, 0x00}, 136, 229, 92},  // BILG
    {{0x6A, 0x00}, 217, 137, 43},  // BIO
    {{0x6A, 0xB0}, 229, 184, 46},  // BIOY
    {{0x6B, 0x00}, 198, 229, 92},  // BIY
    {{0x6C, 0x00}, 77, 191, 129},  // BIG
    {{0x6C, 0xB0}, 174, 229, 84},  // BIGY
    {{0x6C, 0xD0}, 77, 126, 191},  // BIGB
    {{0x6D, 0x00}, 50, 48, 178},  // BIB
    {{0x6D, 0xC0}, 77, 191, 188},  // BIBG
    {{0x6E, 0x00}, 160, 48, 178},  // BIP
    {{0x6E, 0x50}, 217, 58, 191},  // BIPPK
    {{0x6E, 0xD0}, 97, 48, 178},  // BIPB
    {{0x6F, 0x00}, 121, 48, 178},  // BIV
    {{0x73, 0x00}, 128, 191, 136},  // LIYG
    {{0x74, 0x00}, 191, 191, 191},  // LIGR
    {{0x74, 0x60}, 131, 140, 117},  // LIGROL
    {{0x74, 0x70}, 140, 136, 122},  // LIGRBR
    {{0x74, 0x90}, 153, 112, 120},  // LIGRR
    {{0x74, 0x97}, 140, 125, 117},  // LIGRRBR
    {{0x74, 0xB7}, 166, 161, 138},  // LIGRYBR
    {{0x74, 0xE9}, 153, 112, 134},  // LIGRPR
    {{0x75, 0x00}, 229, 153, 167},  // LIPK
    {{0x76, 0x00}, 98, 128, 51},  // LIOL
    {{0x76, 0x40}, 135, 140, 126},  // LIOLGR
    {{0x76, 0x70}, 139, 140, 75},  // LIOLBR
    {{0x77, 0x00}, 140, 121, 98},  // LIBR
    {{0x77, 0x40}, 140, 136, 131},  // LIBRGR
    {{0x78, 0x00}, 177, 229, 153},  // LILG
    {{0x79, 0x70}, 140, 115, 103},  // LIRBR
    {{0x79, 0xE0}, 153, 82, 142},  // LIRP
    {{0x7A, 0x00}, 217, 164, 101},  // LIO
    {{0x7A, 0xB0}, 229, 199, 107},  // LIOY
    {{0x7B, 0x00}, 205, 229, 122},  // LIY
    {{0x7B, 0x50}, 229, 160, 153},  // LIYPK
    {{0x7B, 0x70}, 166, 159, 122},  // LIYBR
    {{0x7C, 0x00}, 110, 166, 136},  // LIG
    {{0x7C, 0x40}, 191, 191, 191},  // LIGGR
    {{0x7C, 0xB0}, 189, 229, 122},  // LIGY
    {{0x7C, 0xD0}, 110, 134, 166},  // LIGB
    {{0x7D, 0x00}, 90, 88, 166},  // LIB
    {{0x7D, 0x40}, 179, 178, 191},  // LIBGR
    {{0x7D, 0xC0}, 110, 166, 164},  // LIBG
    {{0x7E, 0x00}, 155, 88, 166},  // LIP
    {{0x7E, 0x40}, 189, 178, 191},  // LIPGR
    {{0x7E, 0x50}, 217, 116, 201},  // LIPPK
    {{0x7E, 0xD0}, 109, 82, 153},  // LIPB
    {{0x7F, 0x00}, 122, 82, 153},  // LIV
    {{0x83, 0x00}, 93, 140, 100},  // MOYG
    {{0x85, 0x00}, 186, 124, 135},  // MOPK
    {{0x86, 0x00}, 71, 89, 42},  // MOOL
    {{0x86, 0x70}, 89, 89, 54},  // MOOLBR
    {{0x86, 0xC0}, 69, 89, 59},  // MOOLG
    {{0x87, 0x00}, 89, 78, 65},  // MOBR
    {{0x88, 0x00}, 118, 153, 102},  // MOLG
    {{0x89, 0x00}, 115, 46, 58},  // MOR
    {{0x89, 0x70}, 89, 69, 59},  // MORBR
    {{0x89, 0xA0}, 140, 84, 56},  // MORO
    {{0x89, 0xE0}, 115, 61, 106},  // MORP
    {{0x8A, 0x00}, 166, 125, 77},  // MOO
    {{0x8A, 0xB0}, 186, 161, 87},  // MOOY
    {{0x8B, 0x00}, 171, 191, 102},  // MOY
    {{0x8B, 0x50}, 191, 133, 128},  // MOYPK
    {{0x8B, 0x70}, 115, 110, 88},  // MOYBR
    {{0x8C, 0x00}, 76, 115, 94},  // MOG
    {{0x8C, 0xB0}, 157, 191, 102},  // MOGY
    {{0x8C, 0xD0}, 76, 93, 115},  // MOGB
    {{0x8D, 0x00}, 62, 61, 115},  // MOB
    {{0x8D, 0xC0}, 76, 115, 114},  // MOBG
    {{0x8E, 0x00}, 107, 61, 115},  // MOP
    {{0x8E, 0x50}, 178, 95, 165},  // MOPPK
    {{0x8E, 0x90}, 115, 46, 83},  // MOPR
    {{0x8E, 0xD0}, 63, 48, 89},  // MOPB
    {{0x8F, 0x00}, 71, 48, 89},  // MOV
    {{0x94, 0x00}, 140, 140, 140},  // MEGR
    {{0xA3, 0x00}, 56, 140, 67},  // STYG
    {{0xA5, 0x00}, 217, 87, 110},  // STPK
    {{0xA6, 0xC0}, 38, 76, 20},  // STOLG
    {{0xA7, 0x00}, 89, 59, 24},  // STBR
    {{0xA8, 0x00}, 91, 153, 61},  // STLG
    {{0xA9, 0x00}, 115, 23, 39},  // STR
    {{0xA9, 0x70}, 76, 39, 20},  // STRBR
    {{0xA9, 0xA0}, 140, 65, 28},  // STRO
    {{0xA9, 0xE0}, 115, 31, 101},  // STRP
    {{0xAA, 0x00}, 166, 105, 33},  // STO
    {{0xAA, 0xB0}, 191, 153, 38},  // STOY
    {{0xAB, 0x00}, 163, 191, 70},  // STY
    {{0xAB, 0x50}, 204, 93, 82},  // STYPK
    {{0xAB, 0x70}, 128, 106, 43},  // STYBR
    {{0xAC, 0x00}, 46, 115, 78},  // STG
    {{0xAC, 0xB0}, 141, 186, 68},  // STGY
    {{0xAC, 0xD0}, 46, 76, 115},  // STGB
    {{0xAD, 0x00}, 32, 31, 115},  // STB
    {{0xAD, 0xC0}, 46, 115, 113},  // STBG
    {{0xAE, 0x00}, 103, 31, 115},  // STP
    {{0xAE, 0x50}, 178, 48, 158},  // STPPK
    {{0xAE, 0x90}, 115, 23, 73},  // STPR
    {{0xAE, 0xD0}, 63, 31, 115},  // STPB
    {{0xAF, 0x00}, 60, 24, 89},  // STV
    {{0xB3, 0x00}, 59, 89, 63},  // DAYG
    {{0xB4, 0x00}, 89, 89, 89},  // DAGR
    {{0xB4, 0x60}, 48, 51, 44},  // DAGROL
    {{0xB4, 0x6C}, 46, 51, 44},  // DAGROLG
    {{0xB4, 0x70}, 51, 50, 46},  // DAGRBR
    {{0xB4, 0x90}, 69, 60, 61},  // DAGRR
    {{0xB4, 0x97}, 51, 46, 44},  // DAGRRBR
    {{0xB4, 0xB0}, 142, 153, 107},  // DAGRY
    {{0xB4, 0xB7}, 64, 62, 55},  // DAGRYBR
    {{0xB4, 0xC0}, 69, 76, 72},  // DAGRG
    {{0xB4, 0xD0}, 55, 55, 64},  // DAGRB
    {{0xB4, 0xE0}, 68, 60, 69},  // DAGRP
    {{0xB5, 0x00}, 153, 92, 103},  // DAPK
    {{0xB6, 0x00}, 22, 25, 17},  // DAOL
    {{0xB6, 0x70}, 38, 38, 28},  // DAOLBR
    {{0xB6, 0xC0}, 31, 38, 28},  // DAOLG
    {{0xB7, 0x00}, 25, 23, 20},  // DABR
    {{0xB9, 0x00}, 64, 38, 43},  // DAR
    {{0xB9, 0x40}, 89, 83, 84},  // DARGR
    {{0xB9, 0x70}, 25, 22, 20},  // DARBR
    {{0xB9, 0xA0}, 102, 61, 41},  // DARO
    {{0xB9, 0xE0}, 69, 48, 66},  // DARP
    {{0xBA, 0xB0}, 153, 133, 71},  // DAOY
    {{0xBB, 0x00}, 137, 153, 82},  // DAY
    {{0xBB, 0x50}, 153, 97, 92},  // DAYPK
    {{0xBB, 0x70}, 38, 37, 31},  // DAYBR
    {{0xBC, 0x00}, 54, 76, 64},  // DAG
    {{0xBC, 0x40}, 89, 89, 89},  // DAGGR
    {{0xBC, 0xB0}, 126, 153, 82},  // DAGY
    {{0xBC, 0xD0}, 42, 52, 64},  // DAGB
    {{0xBD, 0x00}, 27, 27, 38},  // DAB
    {{0xBD, 0x40}, 83, 83, 89},  // DABGR
    {{0xBD, 0xC0}, 45, 64, 63},  // DABG
    {{0xBE, 0x00}, 66, 48, 69},  // DAP
    {{0xBE, 0x40}, 88, 83, 89},  // DAPGR
    {{0xBE, 0x50}, 153, 82, 120},  // DAPPK
    {{0xBE, 0x90}, 69, 41, 56},  // DAPR
    {{0xBE, 0xD0}, 21, 18, 25},  // DAPB
    {{0xBF, 0x00}, 22, 18, 25},  // DAV
    {{0xC3, 0x00}, 24, 89, 32},  // DEYG
    {{0xC5, 0x00}, 153, 41, 61},  // DEPK
    {{0xC6, 0xC0}, 21, 38, 13},  // DEOLG
    {{0xC7, 0x00}, 38, 28, 15},  // DEBR
    {{0xC8, 0x00}, 60, 102, 41},  // DELG
    {{0xC9, 0x00}, 76, 25, 35},  // DER
    {{0xC9, 0x70}, 38, 21, 13},  // DERBR
    {{0xC9, 0xA0}, 102, 47, 20},  // DERO
    {{0xC9, 0xE0}, 69, 23, 62},  // DERP
    {{0xCA, 0x00}, 128, 81, 26},  // DEO
    {{0xCA, 0xB0}, 153, 122, 31},  // DEOY
    {{0xCB, 0x00}, 131, 153, 56},  // DEY
    {{0xCB, 0x50}, 153, 51, 41},  // DEYPK
    {{0xCB, 0x70}, 51, 46, 20},  // DEYBR
    {{0xCC, 0x00}, 20, 51, 34},  // DEG
    {{0xCC, 0xB0}, 116, 153, 56},  // DEGY
    {{0xCC, 0xD0}, 20, 34, 51},  // DEGB
    {{0xCD, 0x00}, 16, 15, 38},  // DEB
    {{0xCD, 0xC0}, 20, 51, 50},  // DEBG
    {{0xCE, 0x00}, 62, 23, 69},  // DEP
    {{0xCE, 0x50}, 153, 31, 133},  // DEPPK
    {{0xCE, 0x90}, 69, 18, 46},  // DEPR
    {{0xCE, 0xD0}, 24, 15, 38},  // DEPB
    {{0xCF, 0x00}, 27, 13, 38},  // DEV
    {{0xD3, 0x00}, 22, 166, 41},  // VIYG
    {{0xD5, 0x00}, 204, 27, 59},  // VIPK
    {{0xD8, 0x00}, 68, 166, 22},  // VILG
    {{0xD9, 0x00}, 51, 7, 15},  // VIR
    {{0xD9, 0xA0}, 128, 48, 9},  // VIRO
    {{0xD9, 0xE0}, 89, 6, 76},  // VIRP
    {{0xDA, 0x00}, 178, 99, 6},  // VIO
    {{0xDA, 0xB0}, 191, 145, 6},  // VIOY
    {{0xDB, 0x00}, 153, 191, 26},  // VIY
    {{0xDB, 0x50}, 204, 43, 27},  // VIYPK
    {{0xDC, 0x00}, 17, 128, 68},  // VIG
    {{0xDC, 0xB0}, 128, 191, 26},  // VIGY
    {{0xDC, 0xD0}, 19, 71, 140},  // VIGB
    {{0xDD, 0x00}, 9, 7, 102},  // VIB
    {{0xDD, 0xC0}, 19, 140, 137},  // VIBG
    {{0xDE, 0x00}, 111, 9, 128},  // VIP
    {{0xDE, 0x90}, 76, 5, 44},  // VIPR
    {{0xDE, 0xD0}, 43, 7, 102},  // VIPB
    {{0xDF, 0x00}, 83, 9, 140},  // VIV
};

// ---------------------------------------------------------------- lookups

const DisplayColor* find_display_color(const char* text, int64_t length) {
    int32_t i = find_in_name_table(text, static_cast<int32_t>(length), DISPLAY_COLORS[0].name, DISPLAY_COLOR_COUNT,
                                   DISPLAY_NAME_WIDTH, static_cast<int32_t>(sizeof(DisplayColor)));
    return i >= 0 ? &DISPLAY_COLORS[i] : nullptr;
}

const NamedColor* find_named_color(const char* text, int64_t length) {
    int32_t i = find_in_name_table(text, static_cast<int32_t>(length), NAMED_COLORS[0].name, NAMED_COLOR_COUNT,
                                   NAMED_NAME_WIDTH, static_cast<int32_t>(sizeof(NamedColor)));
    return i >= 0 ? &NAMED_COLORS[i] : nullptr;
}

void load_named_color(const NamedColor* row, ColorValue* value) {
    value->model = COLOR_MODEL_RGB;
    value->component[0] = row->red / 255.0;
    value->component[1] = row->green / 255.0;
    value->component[2] = row->blue / 255.0;
}

// ---------------------------------------------------------------- word matching

namespace {

int64_t skip_blanks(const char* work, int64_t length, int64_t at) {
    while (at < length && work[at] == ' ') ++at;
    return at;
}

// A word matches when the text goes on with exactly its characters; the
// next character may be anything. Answers the table row, or -1.
template <class Row>
int32_t match_word(const char* work, int64_t length, int64_t& at, const Row* table, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        auto n = static_cast<int64_t>(std::strlen(table[i].text));
        if (at + n <= length && std::memcmp(work + at, table[i].text, static_cast<size_t>(n)) == 0) {
            at += n;
            return i;
        }
    }
    return -1;
}

}  // namespace

bool match_naming_scheme(char* work, int64_t length, ColorValue* value) {
    for (int64_t i = 0; i < length; ++i)
        if (work[i] == '-' || work[i] == '_') work[i] = ' ';

    int64_t at = skip_blanks(work, length, 0);
    int32_t lightness = match_word(work, length, at, LIGHTNESS_WORDS, LIGHTNESS_WORD_COUNT);
    at = skip_blanks(work, length, at);
    int32_t saturation = match_word(work, length, at, SATURATION_WORDS, SATURATION_WORD_COUNT);
    at = skip_blanks(work, length, at);
    int32_t ish = match_word(work, length, at, HUE_ISH_WORDS, HUE_WORD_COUNT);
    at = skip_blanks(work, length, at);
    int32_t hue1 = match_word(work, length, at, HUE_WORDS, HUE_WORD_COUNT);
    int32_t hue2 = -1;
    if (ish < 0) {
        at = skip_blanks(work, length, at);
        hue2 = match_word(work, length, at, HUE_WORDS, HUE_WORD_COUNT);
    }
    // Whatever follows the last word is ignored.

    int32_t lightness_code = lightness >= 0 ? LIGHTNESS_WORDS[lightness].code : 0;
    int32_t saturation_code = saturation >= 0 ? SATURATION_WORDS[saturation].code : 0;
    bool accepted = ish >= 0 || hue1 >= 0 || lightness_code == LIGHTNESS_BLACK || lightness_code == LIGHTNESS_WHITE ||
                    saturation_code == SATURATION_GRAY;
    if (!accepted) return false;

    // Blue sits at 0 and green at 240: next to green, blue counts as 360 so
    // that the mixture lies between them.
    double hue = 0;
    if (hue1 >= 0 && hue2 >= 0) {
        double h1 = HUE_WORDS[hue1].value, h2 = HUE_WORDS[hue2].value;
        int32_t c1 = HUE_WORDS[hue1].code, c2 = HUE_WORDS[hue2].code;
        if (c1 == HUE_BLUE && c2 == HUE_GREEN) h1 = 360;
        if (c1 == HUE_GREEN && c2 == HUE_BLUE) h2 = 360;
        hue = (h1 + h2) / 2;
    } else if (hue1 >= 0 && ish >= 0) {
        double h1 = HUE_WORDS[hue1].value, i = HUE_ISH_WORDS[ish].value;
        int32_t c1 = HUE_WORDS[hue1].code, ci = HUE_ISH_WORDS[ish].code;
        if (ci == HUE_GREEN && c1 == HUE_BLUE) h1 = 360;
        if (ci == HUE_BLUE && c1 == HUE_GREEN) i = 360;
        hue = 0.75 * h1 + 0.25 * i;
    } else if (hue1 >= 0) {
        hue = HUE_WORDS[hue1].value;
    } else if (ish >= 0) {
        hue = 0.25 * HUE_ISH_WORDS[ish].value;
    }

    ColorValue hls{};
    hls.model = COLOR_MODEL_HLS;
    hls.component[0] = static_cast<int32_t>(hue) % 360;
    hls.component[1] = lightness >= 0 ? LIGHTNESS_WORDS[lightness].value : 0.5;
    hls.component[2] = saturation >= 0 ? SATURATION_WORDS[saturation].value : 1.0;
    hls_to_rgb(&hls);
    *value = hls;
    return true;
}

const AbbrevColor* match_abbreviation(const char* work, int64_t length) {
    int64_t at = skip_blanks(work, length, 0);
    int32_t m = match_word(work, length, at, ABBREV_MODIFIERS, ABBREV_MODIFIER_COUNT);
    int32_t modifier = m >= 0 ? ABBREV_MODIFIERS[m].code : 0;
    int32_t hues[3] = {0, 0, 0};
    int32_t n = 0;
    while (n < 3) {
        at = skip_blanks(work, length, at);
        int32_t h = match_word(work, length, at, ABBREV_HUES, ABBREV_HUE_COUNT);
        if (h < 0) break;
        hues[n++] = ABBREV_HUES[h].code;
    }
    if (n == 3) {
        // After a third code a blank ends the abbreviation; what follows is ignored.
        if (at < length && work[at] != ' ') return nullptr;
    } else if (skip_blanks(work, length, at) < length) {
        return nullptr;
    }
    char key[ABBREV_KEY_WIDTH] = {static_cast<char>(modifier * 16 + hues[0]), static_cast<char>(hues[1] * 16 + hues[2])};
    int32_t i = find_in_name_table(key, ABBREV_KEY_WIDTH, reinterpret_cast<const char*>(ABBREV_COLORS[0].key),
                                   ABBREV_COLOR_COUNT, ABBREV_KEY_WIDTH, static_cast<int32_t>(sizeof(AbbrevColor)));
    return i >= 0 ? &ABBREV_COLORS[i] : nullptr;
}
