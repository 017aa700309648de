// The cache of resolved color texts. It hangs on the named item
// "__CCH_GRAPH" of a kernel object above the step's task, so it outlives a
// procedure step and is shared by the steps that run under that object.
#pragma once

#include <cstdint>

#include "color/color_value.h"
#include "host/host_records.h"

constexpr int32_t CANONICAL_CODE_WIDTH = 16;

// One resolved text. The head of the cache is an entry outside the list:
// its next link starts the list (newest first) and its other fields mirror
// the entry used last.
struct ColorCacheEntry {
    int64_t name_length;                     // +0x00 the text's length, cut to 80
    char* name;                              // +0x08 copy of the text, case kept; owned by the list entry
    ColorValue value;                        // +0x10 in the model of the form
    int32_t form;                            // +0x40 COLOR_FORM
    uint32_t reserved_44;
    ColorCacheEntry* next;                   // +0x48
    char canonical_code[CANONICAL_CODE_WIDTH];  // +0x50 blank-padded; all blanks: none
};
static_assert(offsetof(ColorCacheEntry, name) == 0x08);
static_assert(offsetof(ColorCacheEntry, value) == 0x10);
static_assert(offsetof(ColorCacheEntry, form) == 0x40);
static_assert(offsetof(ColorCacheEntry, next) == 0x48);
static_assert(offsetof(ColorCacheEntry, canonical_code) == 0x50);

// A hashed index of the list, so that a lookup costs no walk of it: the
// entries by name and by canonical code, each key giving the newest entry
// that has it. Its slots come from the cache's allocator like the entries.
struct ColorCacheSlot {
    ColorCacheEntry* entry;   // null: empty
    uint64_t order;           // when the entry was made: the higher, the nearer the list's front
};
struct ColorCacheIndex {
    ColorCacheSlot* slots;    // 2 * capacity: by name, then by code; null until the first entry
    uint64_t capacity;        // slots of each half, a power of two
    uint64_t indexed;         // entries put in, at most half the capacity
    uint64_t made;            // the order given last
};

// The block of the head: the head entry, then the index.
struct ColorCacheHead {
    ColorCacheEntry entry;
    ColorCacheIndex index;
};

// Sizes given to report_out_of_memory.
constexpr uint64_t OOM_COLOR_PARSER = 0;
constexpr uint64_t OOM_COLOR_CACHE = sizeof(ColorCacheHead);

// The cache head, made on first use; null when there is none. owner, when
// given, receives the kernel object that holds it (its allocator serves
// the cache).
ColorCacheEntry* get_color_cache(KernelObject** owner = nullptr);

// Called by the host when it discards the named item: frees the head, the
// entries and their names. The value plays no part.
void free_color_cache(KernelObject* object, void* value);

// Frees a block through the allocator, size not given.
void host_free(HostAllocator* allocator, void* block);

// The entry that a text (its first `length` characters, case kept) or its
// upper-cased working copy matches: the head, else the first of the list in
// order, found through the index; null when none does.
ColorCacheEntry* find_cache_entry(ColorCacheEntry* head, const char* text, int64_t length, const char* work);

// Makes, links and indexes the entry of a new text: a user color of the
// registry or "_STYLE_" (form 11), else what the recognition finds. Null
// after a failed allocation, which is reported.
ColorCacheEntry* new_cache_entry(ColorCacheEntry* head, KernelObject* owner, const char* text, int64_t length,
                                 char* work);

// The head takes over the fields of the entry used, all but its next link.
void update_cache_head(ColorCacheEntry* head, const ColorCacheEntry* entry);
