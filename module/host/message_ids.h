// Message ids, argument tags and property numbers of the host's classes.
#pragma once

#include <cstdint>

// RootFactory, "zim"."manager" and the list factory
constexpr uint32_t MSG_CREATE_OBJECT = 147;
constexpr uint16_t TAG_COMPONENT = 143;
constexpr uint16_t TAG_CLASS = 146;
constexpr uint16_t TAG_RESULT = 144;
constexpr uint16_t TAG_NAME = 138;
constexpr uint16_t TAG_LABEL = 296;

// "zim"."manager"
constexpr uint32_t MSG_BUILD_GRAPH = 422;
constexpr uint32_t MSG_RENDER_GRAPH = 428;
constexpr uint32_t MSG_GET_OUTPUT_LIST = 2385;
constexpr uint32_t MSG_FREE_OUTPUT_LIST = 4968;
constexpr uint16_t PROP_MANAGER_RUN_FLAG = 1334;

// "zim"."multidata"
constexpr uint32_t MSG_FINISH_MULTIDATA = 323;
constexpr uint32_t MSG_ACTIVATE_MULTIDATA = 299;

// "ruv"."data"
constexpr uint32_t MSG_ADD_COLUMN = 338;
constexpr uint32_t MSG_SET_COLUMN_LABEL = 346;
constexpr uint32_t MSG_DESCRIBE_COLUMN = 331;
constexpr uint32_t MSG_FINISH_DATA = 298;

// "RUV"."DataSource"
constexpr uint32_t MSG_ATTACH_DATA = 194;

// "proc"."template"
constexpr uint32_t MSG_COMPILE_TEMPLATE = 522;

// "ruv"."stream_memory", "ruv"."stream_flatfile"
constexpr uint32_t MSG_OPEN_STREAM = 708;
constexpr uint32_t MSG_WRITE_TEXT = 899;
// write_text and read_text take TAG_DATA (504) and TAG_DATA_LENGTH (937).
constexpr uint32_t MSG_CLOSE_STREAM = 494;
constexpr uint32_t MSG_READ_TEXT = 136;
constexpr uint16_t PROP_STREAM_SIZE = 381;

// "collection"."list", "collection"."associativearray"
constexpr uint32_t MSG_ADD_ITEM = 164;
constexpr uint32_t MSG_FIND_ITEM = 165;
constexpr uint32_t MSG_HAS_KEY = 166;
constexpr uint32_t MSG_GET_ITEM = 175;
constexpr uint32_t MSG_GET_ITERATOR = 178;
constexpr uint32_t MSG_CLEAR_ITEMS = 180;
constexpr uint32_t MSG_REPLACE_ITEM = 182;
constexpr uint16_t PROP_ITEM_COUNT = 158;

// CollectionIterator
constexpr uint32_t MSG_ITERATOR_NEXT = 195;
constexpr uint32_t MSG_ITERATOR_FIRST = 196;
constexpr uint16_t PROP_ITERATOR_KEY = 186;
constexpr uint16_t PROP_ITERATOR_VALUE = 187;

// Argument tags of the collection messages (add_item, get_item, has_key,
// find_item, replace_item) and of other outputs.
constexpr uint16_t TAG_KEY = 150;           // key of an associative-array item
constexpr uint16_t TAG_VALUE = 151;         // value of an item
constexpr uint16_t TAG_INDEX = 152;         // list position, from 1

// "ruv"."stream_*" read_text
constexpr uint16_t TAG_DATA = 504;
constexpr uint16_t TAG_DATA_LENGTH = 937;
constexpr uint16_t TAG_BYTES_READ = 939;

// Creating the manager and the data objects
constexpr uint16_t TAG_MANAGER_OPTION_2481 = 2481;
constexpr uint16_t TAG_MANAGER_OPTION_6795 = 6795;
constexpr uint16_t TAG_DATA_OPTION_148 = 148;

// "ruv"."data" describe_column and set_column_label
constexpr uint16_t TAG_COLUMN_NAME = 348;
constexpr uint16_t TAG_VALUE_ADDRESS = 285;
constexpr uint16_t TAG_LENGTH = 289;
constexpr uint16_t TAG_VARIABLE_INFO = 2224;
// Further outputs of describe_column: the column's type, its format name
// (a HostString, null when the column has no format of its own), the
// format's width (0 when not given) and decimals (-1 when not given).
constexpr uint16_t TAG_COLUMN_TYPE = 103;
constexpr uint16_t TAG_FORMAT_NAME = 271;
constexpr uint16_t TAG_FORMAT_WIDTH = 272;
constexpr uint16_t TAG_FORMAT_DECIMALS = 270;
// Column types that describe_column answers.
constexpr int32_t COLUMN_TYPE_NUMERIC = 10;
constexpr int32_t COLUMN_TYPE_CHARACTER = 20;

// compile_template and its result
constexpr uint16_t TAG_SOURCE = 1810;
constexpr uint16_t TAG_OWNER = 2155;
constexpr uint16_t PROP_TEMPLATE_OPTION_4995 = 4995;
constexpr uint16_t PROP_TEMPLATE_OPTION_4232 = 4232;

// The graph request
constexpr uint16_t TAG_DYNAMICS = 174;
constexpr uint16_t TAG_DYNAMIC_NAME = 311;
constexpr uint16_t TAG_DYNAMIC_VALUE = 287;
constexpr uint16_t TAG_MAP_DATA = 2690;
constexpr uint16_t TAG_MANAGER = 867;
constexpr uint16_t TAG_DATA_HANDLE = 321;
constexpr uint16_t TAG_TEMPLATE = 339;
constexpr uint16_t TAG_MULTIDATA_OPTION_291 = 291;
constexpr uint16_t TAG_MULTIDATA_OPTION_4 = 4;
constexpr uint16_t TAG_OUTPUT_LIST = 4964;
