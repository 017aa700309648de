// The host's output records: the output settings with the graphics part the
// run adjusts, and the list of output sizes a data manager hands out.
#pragma once

#include <cstddef>
#include <cstdint>

struct GraphicsSettings {
    uint8_t reserved_00[0x18];
    int64_t format_length;       // +0x18
    char* format_text;           // +0x20
    uint8_t reserved_28[0x264 - 0x28];
    int32_t render_check_word;   // +0x264
};
static_assert(offsetof(GraphicsSettings, format_length) == 0x18);
static_assert(offsetof(GraphicsSettings, format_text) == 0x20);
static_assert(offsetof(GraphicsSettings, render_check_word) == 0x264);

// What get_output_settings(0) returns.
struct OutputSettingsRecord {
    uint8_t reserved_00[0xe0];
    GraphicsSettings graphics;   // +0xe0
};
static_assert(offsetof(OutputSettingsRecord, graphics) == 0xe0);

// One output of the list; the module reads only its size.
struct OutputDescription {
    uint8_t reserved_00[0x4c];
    int32_t height;              // +0x4c
    int32_t width;               // +0x50
};
static_assert(offsetof(OutputDescription, height) == 0x4c);
static_assert(offsetof(OutputDescription, width) == 0x50);
static_assert(sizeof(OutputDescription) == 0x54);

struct OutputListItem {
    uint64_t reserved_00;
    OutputDescription* description;   // +0x08
    uint8_t reserved_10[0x10];
};
static_assert(offsetof(OutputListItem, description) == 0x08);
static_assert(sizeof(OutputListItem) == 32);

// The list's header; `count` items follow it at +0x10.
struct OutputList {
    uint64_t reserved_00;
    int64_t count;               // +0x08
};
static_assert(offsetof(OutputList, count) == 0x08);
static_assert(sizeof(OutputList) == 0x10);

inline OutputListItem* output_list_items(OutputList* list) {
    return reinterpret_cast<OutputListItem*>(list + 1);
}
