// Catalogs and numbers of the messages and texts the module issues. Every
// number stands here once; the texts live in the host's catalogs.
#pragma once

#include <cstdint>

// The module's own catalog.
constexpr int32_t CATALOG_TERVO = 854;

// ---------------------------------------------------------------- catalog 854
// Statement options
constexpr int32_t MSG_ROLE_NEEDS_NUMERIC = 6;
// The groups follow topics, not numbers. This group alone runs from 6 to 270, and all the groups
// down to the plain texts share catalog 854, so a new number must be checked against that whole
// section.
constexpr int32_t MSG_DISCRETEOFFSET_RANGE = 67;
// color_to_cx issues this with the text's length as given and then the text, so trailing blanks
// show in the message. It skips the message when an allocation failed during parsing. In both
// cases it writes the gray code and answers 0.
constexpr int32_t MSG_UNKNOWN_COLOR = 79;
constexpr int32_t MSG_TIP_ITEM_NOT_AUTO = 94;
constexpr int32_t MSG_OPTION_TEXT_UNUSABLE = 245;
constexpr int32_t MSG_QUOTED_TEXT_HAS_QUOTE = 250;
constexpr int32_t MSG_WORD_TEXT_NOT_WORD = 251;
constexpr int32_t MSG_OPTION_TEXT_TOO_LONG = 252;
constexpr int32_t MSG_TITLE_FONT_HAS_QUOTE = 270;
// Listed after 270 although it lies among 244, 245 and the 250s of this group.
constexpr int32_t MSG_LEVELS_IGNORED_DISCRETE = 246;
constexpr int32_t MSG_TOO_FEW_RESPONSE_COLORS = 244;
// Numerically this lies in the 200s of the step group, between MSG_MAP_DATA_EMPTY (206) and
// MSG_SECOND_OPENSTREETMAP (208).
constexpr int32_t MSG_IMAGE_FORMAT_REPLACED = 207;

// Attribute maps
constexpr int32_t MSG_DATTRMAP_VARIABLES_MISSING = 68;
constexpr int32_t MSG_ATTRID_NOT_FOUND = 80;
constexpr int32_t MSG_ATTRVAR_MAP_CONFLICT = 81;
constexpr int32_t MSG_RATTRMAP_VARIABLES_MISSING = 103;
constexpr int32_t MSG_ATTRMAP_COLUMN_NOT_NUMERIC = 110;
constexpr int32_t MSG_ATTRMAP_TRANSPARENCY_RANGE = 111;
constexpr int32_t MSG_ATTRMAP_SIZE_RANGE = 260;
constexpr int32_t MSG_ATTRMAP_PATTERN_RANGE = 261;
constexpr int32_t MSG_RANGE_MIN_MISSING = 117;
constexpr int32_t MSG_RANGE_MIN_KEYWORD = 118;
constexpr int32_t MSG_RANGE_MIN_BAD_CHAR = 119;
constexpr int32_t MSG_RANGE_MAX_KEYWORD = 120;
constexpr int32_t MSG_RANGE_MAX_INVALID = 121;
constexpr int32_t MSG_RATTRID_NOT_FOUND = 122;
constexpr int32_t MSG_RATTRVAR_MAP_CONFLICT = 123;
constexpr int32_t MSG_RANGE_NO_MAX_COLUMN = 125;
constexpr int32_t MSG_ATTRMAP_ID_TOO_LONG = 126;
constexpr int32_t MSG_ATTRMAP_ID_NOT_CHARACTER = 127;
constexpr int32_t MSG_ATTRMAP_COLUMN_NOT_CHARACTER = 128;
constexpr int32_t MSG_ATTRMAP_IS_VIEW = 134;
constexpr int32_t MSG_ATTRMAP_VALUE_NOT_WORD = 135;
constexpr int32_t MSG_ATTRMAP_FAMILY_QUOTE = 136;
constexpr int32_t MSG_ATTRMAP_ID_RETURNS = 137;

// Gradient legends
constexpr int32_t MSG_TOO_MANY_GRADLEGENDS = 114;
constexpr int32_t MSG_GRADLEGEND_POSITION_TAKEN = 115;

// The step and its data sets
constexpr int32_t MSG_WRONG_PLATFORM = 200;
// The numbers 200 to 243 are shared with the plain texts below, so the gaps in this run are not
// all free.
constexpr int32_t MSG_NO_DATA_SET = 201;
constexpr int32_t MSG_NO_MAP_STATEMENT = 202;
constexpr int32_t MSG_RESPONSE_IS_MAP_DATA = 203;
constexpr int32_t MSG_MAP_DATA_EMPTY = 206;
constexpr int32_t MSG_SECOND_OPENSTREETMAP = 208;
constexpr int32_t MSG_SECOND_ESRIMAP = 209;
constexpr int32_t MSG_TEMPLATE_NOT_COMPILED = 212;
constexpr int32_t MSG_TEMPLATE_FILE_NAME = 215;
constexpr int32_t MSG_MAPID_NOT_FOUND = 219;
constexpr int32_t MSG_MAPID_INFO_MISSING = 220;
constexpr int32_t MSG_SIZE_VAR_NOT_FOUND = 221;
constexpr int32_t MSG_MAPID_CHARACTER_ID_NUMERIC = 222;
constexpr int32_t MSG_MAPID_NUMERIC_ID_CHARACTER = 223;
constexpr int32_t MSG_DENSITY_VAR_MISSING = 224;
constexpr int32_t MSG_DENSITY_IGNORED_FILTERED = 225;
constexpr int32_t MSG_RENDER_PATH_UNREADABLE = 226;
constexpr int32_t MSG_NO_ID_IN_MAP_DATA = 227;
constexpr int32_t MSG_ROLE_VAR_NOT_FOUND = 228;
constexpr int32_t MSG_ROLE_VAR_INFO_MISSING = 229;
constexpr int32_t MSG_SIZE_VAR_NOT_NUMERIC = 230;
constexpr int32_t MSG_BASE_MAP_ALONE = 231;
constexpr int32_t MSG_ID_NOT_FOUND = 232;
constexpr int32_t MSG_ID_INFO_MISSING = 233;
constexpr int32_t MSG_RESPONSE_DATA_UNUSED = 234;
constexpr int32_t MSG_PLOT_DATA_UNUSED = 235;
constexpr int32_t MSG_RESPONSE_DATA_EMPTY = 236;
constexpr int32_t MSG_PLOT_DATA_EMPTY = 237;
constexpr int32_t MSG_MAP_DATA_UNUSED = 238;
constexpr int32_t MSG_MAP_DATA_IS_VIEW = 239;
constexpr int32_t MSG_SERIES_DATA_IS_VIEW = 240;
constexpr int32_t MSG_MAP_COORDINATES_USED = 242;
constexpr int32_t MSG_MAP_COORDINATES_MISSING = 243;

// Plain texts
constexpr int32_t TEXT_PROCEDURE_TITLE = 211;
// Plain texts take their numbers from the same sequence as the messages of catalog 854. For
// example, 211, 218 and 241 fill gaps in the 200s above, so no message may reuse them.
constexpr int32_t TEXT_MAP_DATA_LABEL = 218;
constexpr int32_t TEXT_CHOROMAP_LEGEND_LABEL = 241;

// ---------------------------------------------------------------- other catalogs
constexpr int32_t CATALOG_PARSER = 129;
// The catalog argument of issue_message must be the one that holds this number; 54 here means
// nothing in catalog 854.
constexpr int32_t MSG_PARSER_CALLBACK_FAILED = 54;

constexpr int32_t CATALOG_SESSION_TEXTS = 205;
// This does not clash with MSG_RANGE_MAX_INVALID (121), because a number is read together with its
// catalog.
constexpr int32_t TEXT_DEFAULT_TITLE_LOCALIZED = 121;

constexpr int32_t CATALOG_PLOT_DATA = 855;
// This is in catalog 855, not in the module's own catalog, so it must be issued with
// CATALOG_PLOT_DATA.
constexpr int32_t MSG_PLOT_DATA_NO_VARIABLES = 7;

constexpr int32_t CATALOG_TEMPLATE_FILES = 860;
constexpr int32_t MSG_TEMPLATE_FILE_NOT_WRITTEN = 45;
