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
