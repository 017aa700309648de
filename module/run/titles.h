// Titles and footnotes: the host's numbered lines as EntryTitle and
// EntryFootnote statements of the template.
#pragma once

#include <cstdint>

#include "host/host_records.h"
#include "host/title_records.h"

// What the items of a line say, for the whole statement or for the current
// text segment.
struct TitleSegmentAttrs {
    int16_t font_name_length;     // 0: no font
    char font_name[256];          // font family name
    char color_name[16];          // blank-padded; first byte 0: none
    char background_name[16];     // blank-padded; first byte 0: none
    double height;                // 0: none
    uint8_t height_unit;          // TITLE_UNIT_LETTER
    double border_pad;            // negative: none
    uint8_t border_pad_unit;
    double space;                 // negative: none
    uint8_t space_unit;
    uint8_t justify;              // L, C or R; 0: none
    int32_t border_thickness;     // 0: no border
    int32_t bold;
    int32_t italic;
    int32_t normal_weight;
    int32_t center_on_graph;
};

// Line `*line` of the titles (kind 'T') or footnotes ('F'). With *line 0
// only stores the highest line number there (nothing when the list is
// empty or there are no lists). Otherwise clears the four outputs and
// fills them from the line with that number, when there is one. Answers 0.
int32_t get_title_line(char kind, int32_t* line, int32_t* text_length, const char** text, int32_t* item_bytes,
                       TitleItem** items);

// 0-based position of the first "#" of the text, or -1.
int32_t find_hash_mark(const char* text, int32_t length);

// One statement of a line with items. The text length is not used: the
// segments' lengths come from their items. `dynamic_names` is null outside
// BY mode. Answers 0, or the failed status of add_item.
int32_t write_entry_title(HostObject* stream, char kind, int32_t line, int32_t text_length, const char* text,
                          int32_t item_bytes, const TitleItem* items, HostObject* dynamic_names);

// The options of text segment `segment` (from 1), or with segment 0 the
// options of the whole statement.
void write_title_attrs(HostObject* stream, char kind, int32_t line, const TitleSegmentAttrs* attrs,
                       int32_t segment);

// The length of the family name of an F item: its text before the first
// "/" or "%", at most the width of `font_name`.
int32_t title_font_family_length(const TitleItem& item);

// Issues an ERROR for each title or footnote line whose written font family
// holds a double quote, which would end the template's string early; false
// when there was one.
bool title_fonts_fit();
