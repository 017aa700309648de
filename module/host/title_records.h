// The host's title and footnote lines, as the host lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host_records.h"

// Kinds of TitleItem (byte 0).
enum TITLE_ITEM_KIND : char {
    TITLE_ITEM_BORDER = 'B',          // border thickness
    TITLE_ITEM_COLOR = 'C',           // text colour
    TITLE_ITEM_BOLD = 'E',
    TITLE_ITEM_FONT = 'F',
    TITLE_ITEM_HEIGHT = 'H',
    TITLE_ITEM_UNIT = 'I',            // unit letter of the last H, S or W item
    TITLE_ITEM_JUSTIFY = 'J',
    TITLE_ITEM_BACKGROUND = 'O',      // background colour
    TITLE_ITEM_ITALIC = 'P',
    TITLE_ITEM_SPACE = 'S',           // space above a title or below a footnote
    TITLE_ITEM_TEXT = 'T',            // a text segment of the line's text
    TITLE_ITEM_PAD = 'W',             // pad inside the border
    TITLE_ITEM_DEFAULT_TITLE = 'X',   // the host's default title
};

// Unit letters of an I item.
enum TITLE_UNIT_LETTER : char {
    TITLE_UNIT_PT = 'T',
    TITLE_UNIT_PCT = 'P',
    TITLE_UNIT_IN = 'I',
    TITLE_UNIT_CM = 'C',
    TITLE_UNIT_EM = 'A',       // the value times 12, in pt
    TITLE_UNIT_CELLS = 'L',    // a height times 9 in pt, a pad times 2.7 in pct; blank alike
    TITLE_UNIT_DROPPED = 'D',  // the option is not written
};

// One item of a line (64 bytes); which view holds depends on the kind.
struct TitleItem {
    union {
        char kind;                                                              // +0x00
        struct { char kind; char name[16]; } color;                             // C, O
        struct { char kind; char letter; } justify;                             // J
        struct { char kind; char reserved[2]; char letter; } unit;              // I
        struct { char kind; char reserved[3]; int32_t value; } border;          // B
        struct { char kind; char reserved[7]; double value; } size;             // H, S, W
        struct { char kind; char reserved[3]; int32_t offset; int32_t length; } segment;  // T
        struct { char kind; char reserved[7]; int32_t length; } default_title;  // X
        struct { char kind; char reserved[15]; int64_t length; const char* text; } font;  // F
        uint8_t bytes[64];
    };
};
static_assert(sizeof(TitleItem) == 64);
static_assert(offsetof(TitleItem, kind) == 0x00);
static_assert(offsetof(TitleItem, color.name) == 0x01);
static_assert(offsetof(TitleItem, justify.letter) == 0x01);
static_assert(offsetof(TitleItem, unit.letter) == 0x03);
static_assert(offsetof(TitleItem, border.value) == 0x04);
static_assert(offsetof(TitleItem, size.value) == 0x08);
static_assert(offsetof(TitleItem, segment.offset) == 0x04);
static_assert(offsetof(TitleItem, segment.length) == 0x08);
static_assert(offsetof(TitleItem, default_title.length) == 0x08);
static_assert(offsetof(TitleItem, font.length) == 0x10);
static_assert(offsetof(TitleItem, font.text) == 0x18);

// Item bytes of a line: this many per item.
constexpr int32_t TITLE_ITEM_BYTES = 64;

// One title or footnote line; a list is sorted by ascending line number.
struct TitleLine {
    TitleLine* next;        // +0x00 null ends the list
    int32_t number;         // +0x08 from 1
    int32_t text_length;    // +0x0c bytes
    int32_t item_bytes;     // +0x10 TITLE_ITEM_BYTES per item; 0: no items
    uint32_t reserved_14;
    char* text;             // +0x18 meaningful when text_length is above 0
    TitleItem* items;       // +0x20
};
static_assert(offsetof(TitleLine, next) == 0x00);
static_assert(offsetof(TitleLine, number) == 0x08);
static_assert(offsetof(TitleLine, text_length) == 0x0c);
static_assert(offsetof(TitleLine, item_bytes) == 0x10);
static_assert(offsetof(TitleLine, text) == 0x18);
static_assert(offsetof(TitleLine, items) == 0x20);

// The heads of the three line lists.
struct TitleLists {
    TitleLine* titles;      // +0x00
    TitleLine* footnotes;   // +0x08
    TitleLine* notes;       // +0x10
};
static_assert(offsetof(TitleLists, titles) == 0x00);
static_assert(offsetof(TitleLists, footnotes) == 0x08);
static_assert(offsetof(TitleLists, notes) == 0x10);

// Where the host hangs the TitleLists: from the current task, its kernel
// object (+0x110), that object's parent (+0x10), the parent's item pages
// (+0x30), page pointer +0x78 of those and word +0x90 of that page.
constexpr int32_t TITLE_LISTS_PAGE = 0x78 / 8;
constexpr int32_t TITLE_LISTS_SLOT = 0x90 / 8;
static_assert(TITLE_LISTS_PAGE * 8 == 0x78 && TITLE_LISTS_SLOT * 8 == 0x90);
