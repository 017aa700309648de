// Option slots, statement flags and value codes of the procedure's
// statements: the numbers the grammar's actions store into and that every
// writer reads. A slot number means something only within the option block
// of its own statement kind.
#pragma once

#include "host/grammar_records.h"   // FLAG_PROC_BY_GROUPS, which the host sets

// ---------------------------------------------------------------- option blocks

// Highest slot of each statement's option block (slots 0..n).
constexpr int SLOTS_PROC = 425;
constexpr int SLOTS_PLOT = 425;          // CHOROMAP, OPENSTREETMAP, ESRIMAP, SCATTER, SERIES, BUBBLE, TEXT
constexpr int SLOTS_KEYLEGEND = 43;
constexpr int SLOTS_GRADLEGEND = 36;
constexpr int SLOTS_STYLEATTRS = 5;

// ---------------------------------------------------------------- PROC TERVO

constexpr int SLOT_PROC_PLOTDATA = 1;          // DataHandle
constexpr int SLOT_PROC_TMPLOUT = 3;           // kind 5
constexpr int SLOT_PROC_DESCRIPTION = 4;       // kind 5
constexpr int SLOT_PROC_DATTRMAP = 5;          // DataHandle
constexpr int SLOT_PROC_RATTRMAP = 21;         // DataHandle
constexpr int SLOT_PROC_MAPDATA = 401;         // DataHandle
constexpr int SLOT_PROC_MAPRESPDATA = 402;     // DataHandle
constexpr int SLOT_PROC_PLOTCS = 424;          // kind 3
constexpr int SLOT_PROC_MAPCS = 425;           // kind 3

constexpr int FLAG_PROC_DISABLE_CRENDER_CHECK = 4;
constexpr int FLAG_PROC_CYCLEATTRS = 56;
constexpr int FLAG_PROC_NOAUTOLEGEND = 61;
constexpr int FLAG_PROC_NOCYCLEATTRS = 63;

// Set by the procedure itself on every statement it hands to a writer when
// names are written as name literals; no keyword sets it.
constexpr int FLAG_NAME_LITERAL_MODE = 55;

// ---------------------------------------------------------------- plot and map statements

constexpr int SLOT_PLOT_X = 2;                 // variable
constexpr int SLOT_PLOT_Y = 3;                 // variable
constexpr int SLOT_PLOT_NAME = 9;              // kind 5
constexpr int SLOT_PLOT_LEGENDLABEL = 10;      // kind 5
constexpr int SLOT_PLOT_GROUP = 17;            // variable
constexpr int SLOT_PLOT_DATALABEL = 18;        // variable
constexpr int SLOT_PLOT_TRANSPARENCY = 29;     // number 0 to 1
constexpr int SLOT_PLOT_URL = 62;              // variable
constexpr int SLOT_PLOT_DATALABELPOS = 128;    // DATALABEL_POSITION
constexpr int SLOT_PLOT_ATTRID = 130;          // kind 5
constexpr int SLOT_PLOT_TIP = 216;             // variable list
constexpr int SLOT_PLOT_TIPFORMAT = 217;       // text list
constexpr int SLOT_PLOT_TIPLABEL = 218;        // text list
constexpr int SLOT_PLOT_TIPLABEL_ITEMS = 219;  // code list of TIPLABEL_ITEM
constexpr int SLOT_PLOT_COLORRESPONSE = 241;   // variable
constexpr int SLOT_PLOT_COLORMODEL_STYLE = 243;  // kind 3
constexpr int SLOT_PLOT_COLORMODEL_COLORS = 244; // text list
constexpr int SLOT_PLOT_CONTRIBUTEOFFSETS = 255;        // CONTRIBUTE_OFFSETS ALL or NONE
constexpr int SLOT_PLOT_CONTRIBUTEOFFSETS_SIDES = 256;  // code list of CONTRIBUTE_OFFSETS sides
constexpr int SLOT_PLOT_RATTRID = 292;         // kind 5

constexpr int FLAG_PLOT_DATALABEL = 2;
constexpr int FLAG_PLOT_NOMISSINGGROUP = 25;
constexpr int FLAG_PLOT_OUTLINE = 46;
constexpr int FLAG_PLOT_FILL = 48;             // FILL of BUBBLE, BACKFILL of TEXT
constexpr int FLAG_PLOT_NOFILL = 49;
constexpr int FLAG_PLOT_TIP_NONE = 70;

// CHOROMAP
constexpr int SLOT_CHOROMAP_RESPONSE = 403;    // variable of MAPRESPDATA=
constexpr int SLOT_CHOROMAP_MAPID = 404;       // variable of MAPDATA=
constexpr int SLOT_CHOROMAP_ID = 405;          // variable of MAPRESPDATA=
constexpr int SLOT_CHOROMAP_DENSITY = 421;     // DENSITY_LEVEL
constexpr int SLOT_CHOROMAP_NUMLEVELS = 422;   // integer, at least 1
constexpr int SLOT_CHOROMAP_LEVELTYPE = 423;   // LEVEL_TYPE
constexpr int FLAG_CHOROMAP_DISCRETE = 85;

// ESRIMAP
constexpr int SLOT_ESRIMAP_URL = 406;          // kind 5

// BUBBLE
constexpr int SLOT_BUBBLE_SIZE = 160;          // variable
constexpr int SLOT_BUBBLE_BRADIUSMIN = 161;
constexpr int SLOT_BUBBLE_BRADIUSMIN_UNIT = 162;
constexpr int SLOT_BUBBLE_BRADIUSMAX = 163;
constexpr int SLOT_BUBBLE_BRADIUSMAX_UNIT = 164;

// SERIES
constexpr int FLAG_SERIES_SMOOTHCONNECT = 44;
constexpr int FLAG_SERIES_NOBREAK = 52;

// TEXT
constexpr int SLOT_TEXT_DISCRETEOFFSET = 129;
constexpr int SLOT_TEXT_SPLITCHAR = 205;       // kind 5
constexpr int SLOT_TEXT_SPLITJUSTIFY = 206;    // SPLIT_JUSTIFY
constexpr int SLOT_TEXT_ROTATE = 232;          // number
constexpr int SLOT_TEXT_ROTATE_VARIABLE = 233; // variable
constexpr int SLOT_TEXT_PAD = 245;
constexpr int SLOT_TEXT_PAD_LEFT = 246;
constexpr int SLOT_TEXT_PAD_RIGHT = 247;
constexpr int SLOT_TEXT_PAD_TOP = 248;
constexpr int SLOT_TEXT_PAD_BOTTOM = 249;
constexpr int SLOT_TEXT_PAD_UNIT = 250;
constexpr int SLOT_TEXT_PAD_LEFT_UNIT = 251;
constexpr int SLOT_TEXT_PAD_RIGHT_UNIT = 252;
constexpr int SLOT_TEXT_PAD_TOP_UNIT = 253;
constexpr int SLOT_TEXT_PAD_BOTTOM_UNIT = 254;
constexpr int SLOT_TEXT_BACKLIGHT = 257;       // number 0 to 1
constexpr int SLOT_TEXT_POSITION = 258;        // POSITION_CODE (kind 1) or a variable
constexpr int SLOT_TEXT_SPLITWIDTH = 259;
constexpr int SLOT_TEXT_SPLITPOLICY = 261;     // SPLIT_POLICY
constexpr int SLOT_TEXT_TEXT = 263;            // variable
constexpr int SLOT_TEXT_SIZERESPONSE = 281;    // variable
constexpr int SLOT_TEXT_SIZEMIN = 282;         // unit in SLOT_BUBBLE_BRADIUSMIN_UNIT
constexpr int SLOT_TEXT_SIZEMAX = 283;         // unit in SLOT_BUBBLE_BRADIUSMAX_UNIT
constexpr int SLOT_TEXT_SIZEMAXRESPONSE = 284;
constexpr int SLOT_TEXT_SIZEMIN_UNIT = 162;
constexpr int SLOT_TEXT_SIZEMAX_UNIT = 164;

constexpr int FLAG_TEXT_BACKFILL = 48;
constexpr int FLAG_TEXT_SPLITCHARNODROP = 57;
constexpr int FLAG_TEXT_STRIP = 69;
constexpr int FLAG_TEXT_BACKLIGHT = 76;

// ---------------------------------------------------------------- attribute groups

// LINEATTRS= (CHOROMAP, SERIES)
constexpr int SLOT_LINE_ELEMENT = 54;          // kind 3
constexpr int SLOT_LINE_COLOR = 14;            // kind 5
constexpr int SLOT_LINE_PATTERN = 15;          // LINE_PATTERN code or the integer
constexpr int SLOT_LINE_THICKNESS = 16;
constexpr int SLOT_LINE_THICKNESS_UNIT = 68;

// MARKERATTRS= (SCATTER)
constexpr int SLOT_MARKER_ELEMENT = 53;
constexpr int SLOT_MARKER_COLOR = 11;
constexpr int SLOT_MARKER_SYMBOL = 12;         // kind 5
constexpr int SLOT_MARKER_SIZE = 13;
constexpr int SLOT_MARKER_SIZE_UNIT = 67;

// FILLATTRS= (BUBBLE, TEXT)
constexpr int SLOT_FILL_ELEMENT = 55;
constexpr int SLOT_FILL_COLOR = 35;
constexpr int SLOT_FILL_TRANSPARENCY = 190;    // number 0 to 1

// OUTLINEATTRS= (TEXT)
constexpr int SLOT_OUTLINE_ELEMENT = 208;
constexpr int SLOT_OUTLINE_COLOR = 210;
constexpr int SLOT_OUTLINE_THICKNESS = 211;
constexpr int SLOT_OUTLINE_THICKNESS_UNIT = 212;

// TEXTATTRS= (TEXT) and DATALABELATTRS= (SCATTER, BUBBLE) share their slots.
constexpr int SLOT_TEXTATTRS_ELEMENT = 111;
constexpr int SLOT_TEXTATTRS_COLOR = 112;
constexpr int SLOT_TEXTATTRS_SIZE = 113;
constexpr int SLOT_TEXTATTRS_SIZE_UNIT = 132;
constexpr int SLOT_TEXTATTRS_FAMILY = 114;     // kind 5
constexpr int SLOT_TEXTATTRS_WEIGHT = 115;     // FONT_WEIGHT
constexpr int SLOT_TEXTATTRS_STYLE = 116;      // FONT_STYLE

// ---------------------------------------------------------------- legends

constexpr int SLOT_LEGEND_NAMES = 7;           // KEYLEGEND: text list; GRADLEGEND: the plot name, kind 5
constexpr int SLOT_LEGEND_TITLE = 5;           // kind 5

// TITLEATTRS= (KEYLEGEND, GRADLEGEND)
constexpr int SLOT_TITLEATTRS_ELEMENT = 9;
constexpr int SLOT_TITLEATTRS_COLOR = 13;
constexpr int SLOT_TITLEATTRS_SIZE = 14;
constexpr int SLOT_TITLEATTRS_SIZE_UNIT = 6;
constexpr int SLOT_TITLEATTRS_FAMILY = 15;
constexpr int SLOT_TITLEATTRS_WEIGHT = 16;
constexpr int SLOT_TITLEATTRS_STYLE = 17;

// VALUEATTRS= (KEYLEGEND)
constexpr int SLOT_VALUEATTRS_ELEMENT = 10;
constexpr int SLOT_VALUEATTRS_COLOR = 18;
constexpr int SLOT_VALUEATTRS_SIZE = 19;
constexpr int SLOT_VALUEATTRS_SIZE_UNIT = 8;
constexpr int SLOT_VALUEATTRS_FAMILY = 20;
constexpr int SLOT_VALUEATTRS_WEIGHT = 21;
constexpr int SLOT_VALUEATTRS_STYLE = 22;

constexpr int FLAG_KEYLEGEND_AUTOITEMSIZE = 1;

constexpr int SLOT_GRADLEGEND_POSITION = 2;    // LEGEND_POSITION, kind 1
constexpr int FLAG_GRADLEGEND_BORDER = 5;
constexpr int FLAG_GRADLEGEND_NOBORDER = 6;
constexpr int FLAG_GRADLEGEND_INTEGER = 40;
constexpr int FLAG_GRADLEGEND_NOTITLE = 50;
constexpr int FLAG_GRADLEGEND_EXTRACTSCALE = 73;

// ---------------------------------------------------------------- STYLEATTRS

constexpr int SLOT_STYLE_DATACOLORS = 1;          // text list
constexpr int SLOT_STYLE_DATACONTRASTCOLORS = 2;  // text list
constexpr int SLOT_STYLE_DATASYMBOLS = 3;         // text list
constexpr int SLOT_STYLE_DATALINEPATTERNS = 4;    // number list
constexpr int SLOT_STYLE_BACKCOLOR = 5;           // kind 5

// ---------------------------------------------------------------- value codes

enum SIZE_UNIT : int {
    SIZE_UNIT_PX = 1,
    SIZE_UNIT_IN = 2,
    SIZE_UNIT_CM = 3,
    SIZE_UNIT_MM = 4,
    SIZE_UNIT_PCT = 5,
    SIZE_UNIT_PT = 6,
};

enum LINE_PATTERN : int {
    LINE_PATTERN_SOLID = 1,
    LINE_PATTERN_SHORTDASH = 2,
    LINE_PATTERN_MEDIUMDASH = 4,
    LINE_PATTERN_LONGDASH = 5,
    LINE_PATTERN_MEDIUMDASHSHORTDASH = 8,
    LINE_PATTERN_DASHDASHDOT = 14,
    LINE_PATTERN_DASHDOTDOT = 15,
    LINE_PATTERN_DASH = 20,
    LINE_PATTERN_LONGDASHSHORTDASH = 26,
    LINE_PATTERN_DOT = 34,
    LINE_PATTERN_THINDOT = 35,
    LINE_PATTERN_SHORTDASHDOT = 41,
    LINE_PATTERN_MEDIUMDASHDOTDOT = 42,
};

enum FONT_WEIGHT : int { FONT_WEIGHT_NORMAL = 1, FONT_WEIGHT_BOLD = 2 };
enum FONT_STYLE : int { FONT_STYLE_NORMAL = 1, FONT_STYLE_ITALIC = 2 };

enum DATALABEL_POSITION : int {
    DATALABEL_TOP = 2,
    DATALABEL_BOTTOM = 3,
    DATALABEL_LEFT = 4,
    DATALABEL_RIGHT = 5,
    DATALABEL_TOPLEFT = 6,
    DATALABEL_TOPRIGHT = 7,
    DATALABEL_BOTTOMLEFT = 8,
    DATALABEL_BOTTOMRIGHT = 9,
    DATALABEL_CENTER = 10,
};

enum POSITION_CODE : int {
    POSITION_TOP = 1,
    POSITION_TOPRIGHT = 2,
    POSITION_RIGHT = 3,
    POSITION_BOTTOMRIGHT = 4,
    POSITION_BOTTOM = 5,
    POSITION_BOTTOMLEFT = 6,
    POSITION_LEFT = 7,
    POSITION_TOPLEFT = 8,
    POSITION_CENTER = 9,
};

enum LEGEND_POSITION : int {
    LEGEND_POSITION_TOP = 1,
    LEGEND_POSITION_TOPRIGHT = 2,
    LEGEND_POSITION_RIGHT = 3,
    LEGEND_POSITION_BOTTOMRIGHT = 4,
    LEGEND_POSITION_BOTTOM = 5,
    LEGEND_POSITION_BOTTOMLEFT = 6,
    LEGEND_POSITION_LEFT = 7,
    LEGEND_POSITION_TOPLEFT = 8,
};

enum LEVEL_TYPE : int { LEVEL_TYPE_NONE = 1, LEVEL_TYPE_INTERVAL = 2, LEVEL_TYPE_QUANTILE = 3 };

// An integer 0 to 6 written for DENSITY= is stored as itself.
enum DENSITY_LEVEL : int { DENSITY_LOW = 1, DENSITY_MEDIUM = 3, DENSITY_HIGH = 6 };

enum SPLIT_POLICY : int { SPLIT_POLICY_NONE = 1, SPLIT_POLICY_SPLIT = 2, SPLIT_POLICY_SPLITALWAYS = 3 };
enum SPLIT_JUSTIFY : int { SPLIT_JUSTIFY_LEFT = 1, SPLIT_JUSTIFY_RIGHT = 2, SPLIT_JUSTIFY_CENTER = 3 };

enum CONTRIBUTE_OFFSETS : int {
    CONTRIBUTE_OFFSETS_ALL = 1,
    CONTRIBUTE_OFFSETS_NONE = 2,
    CONTRIBUTE_OFFSETS_LEFT = 1,
    CONTRIBUTE_OFFSETS_RIGHT = 2,
    CONTRIBUTE_OFFSETS_BOTTOM = 3,
    CONTRIBUTE_OFFSETS_TOP = 4,
};

enum TIPLABEL_ITEM : int { TIPLABEL_ITEM_QUOTED = 1, TIPLABEL_ITEM_NAME = 2 };

enum VARLIST_FORM : int {
    VARLIST_NAME = 1,
    VARLIST_NUMBERED_RANGE = 2,
    VARLIST_POSITION_RANGE = 3,
    VARLIST_NUMERIC_RANGE = 4,
    VARLIST_CHARACTER_RANGE = 5,
    VARLIST_PREFIX = 6,
    VARLIST_ALL_NUMERIC = 7,
    VARLIST_ALL_CHARACTER = 8,
    VARLIST_ALL = 9,
};
