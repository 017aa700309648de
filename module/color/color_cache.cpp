// The color cache: lookup, new entries, user colors, head update and the
// clean-up callback.
#include "color/color_cache.h"

#include <cstring>

#include "color/color_parser.h"
#include "host/allocation.h"
#include "host/host_calls.h"
#include "text/text_primitives.h"

namespace {

constexpr char CACHE_ITEM[] = "__CCH_GRAPH";
constexpr int64_t CACHE_ITEM_LENGTH = sizeof CACHE_ITEM - 1;
// Zero-filled blocks.
constexpr uint32_t CACHE_ALLOC_FLAGS = 0x2006;

constexpr char STYLE_TEXT[] = "_STYLE_";
constexpr int64_t STYLE_LENGTH = sizeof STYLE_TEXT - 1;

// A user color's canonical code is its own text up to this length.
constexpr int64_t SHORT_USER_NAME = 8;

void* cache_allocate(KernelObject* owner, uint64_t size) {
    HostAllocator* a = owner->allocator;
    return allocate_block(a, size, CACHE_ALLOC_FLAGS);
}

void** item_slot(KernelObject* owner, int32_t index) {
    return &owner->item_pages[index >> 16][index & 0xffff];
}

// A head fresh from the allocator is all zero bytes: no code either.
bool has_canonical_code(const ColorCacheEntry* e) {
    bool blanks = true, zeros = true;
    for (char c : e->canonical_code) {
        if (c != ' ') blanks = false;
        if (c != 0) zeros = false;
    }
    return !blanks && !zeros;
}

bool matches(const ColorCacheEntry* e, const char* text, int64_t length, const char* work) {
    if (e->name && e->name_length == length && (length == 0 || std::memcmp(e->name, text, length) == 0))
        return true;
    return has_canonical_code(e) &&
           compare_padded(work, length, e->canonical_code, trimmed_length(e->canonical_code, CANONICAL_CODE_WIDTH)) ==
               0;
}

// The user color of the text in the registry's active set, through the
// current task's kernel object. Registry errors just mean "no user color".
bool find_user_color(const char* text, int64_t length, uint8_t* rgb) {
    KernelObject* k = g_host_context->current_task->kernel;
    void* key = nullptr;
    if (open_registry_key(k, nullptr, "COLORNAMES", 10, &key) != 0) return false;
    bool found = false;
    char active[256];
    int32_t type = 0;
    int64_t active_length = 255;
    if (read_registry_value(k, key, "ACTIVE", 6, &type, active, &active_length, 32, 0) >= 0 &&
        type == REGISTRY_TEXT && active_length > 0) {
        if (active_length > 255) active_length = 255;
        void* set = nullptr;
        if (open_registry_key(k, key, active, active_length, &set) == 0) {
            uint8_t bytes[3];
            int64_t size = 3;
            type = 0;
            if (read_registry_value(k, set, text, length, &type, bytes, &size, 32, 0) >= 0 &&
                type == REGISTRY_BINARY && size == 3) {
                std::memcpy(rgb, bytes, 3);
                found = true;
            }
            close_registry_key(k, set);
        }
    }
    close_registry_key(k, key);
    return found;
}

}  // namespace

void host_free(HostAllocator* allocator, void* block) { allocator->free(allocator, block, 0, FREE_SIZE_NOT_GIVEN); }

ColorCacheEntry* get_color_cache(KernelObject** owner_out) {
    KernelObject* k = g_host_context->current_task->kernel;
    KernelObject* t = k ? k->parent : nullptr;
    KernelObject* p = t ? t->parent : nullptr;
    if (!p) return nullptr;

    int32_t index = 0;
    KernelObject* owner = nullptr;
    int32_t status = find_named_item(t, 0, CACHE_ITEM, CACHE_ITEM_LENGTH, &index, &owner);
    if (status != HOST_ITEM_ABSENT) {
        if (!owner || !owner->item_pages) return nullptr;
        auto* head = static_cast<ColorCacheEntry*>(*item_slot(owner, index));
        // An item whose head could not be allocated when it was made gets
        // one now; otherwise no color would be recognized from then on.
        if (!head) {
            head = static_cast<ColorCacheEntry*>(cache_allocate(owner, sizeof(ColorCacheEntry)));
            if (!head) {
                report_out_of_memory(OOM_COLOR_CACHE);
                return nullptr;
            }
            store_item_pointer(owner, index, head);
        }
        if (owner_out) *owner_out = owner;
        return head;
    }

    // None yet: the cache is made in the kernel object above T, which
    // outlives the steps, and freed when the host discards the item.
    void* cookie = nullptr;
    if (register_callback(reinterpret_cast<void*>(&free_color_cache), &cookie, p, g_module_handle) != 0)
        return nullptr;
    if (allocate_item_index(p, &index, 0, cookie) < 0) return nullptr;
    bind_named_item(p, 1, CACHE_ITEM, CACHE_ITEM_LENGTH, index);
    auto* head = static_cast<ColorCacheEntry*>(cache_allocate(p, sizeof(ColorCacheEntry)));
    if (!head) {
        report_out_of_memory(OOM_COLOR_CACHE);
        return nullptr;
    }
    store_item_pointer(p, index, head);
    if (owner_out) *owner_out = p;
    return head;
}

void free_color_cache(KernelObject* object, void*) {
    if (!object) return;
    int32_t index = 0;
    KernelObject* owner = nullptr;
    if (find_named_item(object, 0, CACHE_ITEM, CACHE_ITEM_LENGTH, &index, &owner) == HOST_ITEM_ABSENT) return;
    if (!owner || !owner->item_pages) return;
    auto* head = static_cast<ColorCacheEntry*>(*item_slot(owner, index));
    if (!head) return;
    // Everything came from the allocator of the object that holds the item.
    HostAllocator* a = owner->allocator;
    ColorCacheEntry* e = head->next;
    host_free(a, head);  // its name belongs to a list entry
    while (e) {
        ColorCacheEntry* next = e->next;
        if (e->name) host_free(a, e->name);
        host_free(a, e);
        e = next;
    }
}

ColorCacheEntry* find_cache_entry(ColorCacheEntry* head, const char* text, int64_t length, const char* work) {
    if (matches(head, text, length, work)) return head;
    for (ColorCacheEntry* e = head->next; e; e = e->next)
        if (matches(e, text, length, work)) return e;
    return nullptr;
}

ColorCacheEntry* new_cache_entry(ColorCacheEntry* head, KernelObject* owner, const char* text, int64_t length,
                                 char* work) {
    auto* e = static_cast<ColorCacheEntry*>(cache_allocate(owner, sizeof(ColorCacheEntry)));
    if (!e) {
        report_out_of_memory(OOM_COLOR_PARSER);
        return nullptr;
    }
    e->next = head->next;
    head->next = e;

    uint8_t rgb[3] = {0, 0, 0};
    bool user = find_user_color(text, length, rgb);
    bool style = !user && length == STYLE_LENGTH && std::memcmp(text, STYLE_TEXT, STYLE_LENGTH) == 0;

    // A block of at least one byte, so that an empty text has a name too.
    auto* name = static_cast<char*>(cache_allocate(owner, length > 0 ? static_cast<uint64_t>(length) : 1));
    if (!name) {
        // The entry stays linked, nameless and without a code: it matches nothing.
        report_out_of_memory(OOM_COLOR_PARSER);
        return nullptr;
    }
    if (length > 0) std::memcpy(name, text, static_cast<size_t>(length));
    e->name = name;
    e->name_length = length;

    std::memset(e->canonical_code, ' ', CANONICAL_CODE_WIDTH);
    if (user || style) {
        e->form = COLOR_FORM_USER;
        e->value = ColorValue{};
        e->value.model = COLOR_MODEL_RGB_BYTES;
        std::memcpy(color_value_bytes(&e->value), rgb, 3);
        // "_STYLE_" keeps no code: its upper-cased copy would stand for
        // _style_ too, which is no color.
        if (user) {
            if (length <= SHORT_USER_NAME) {
                copy_padded(text, static_cast<int32_t>(length), e->canonical_code, CANONICAL_CODE_WIDTH);
            } else {
                e->canonical_code[0] = 'C';
                e->canonical_code[1] = 'X';
                for (int c = 0; c < 3; ++c) bytes_to_hex(e->canonical_code + 2 + 2 * c, rgb + c, 1);
            }
        }
        return e;
    }
    e->form = recognize_color(work, length, &e->value, e->canonical_code);
    return e;
}

void update_cache_head(ColorCacheEntry* head, const ColorCacheEntry* entry) {
    if (entry == head) return;
    ColorCacheEntry* next = head->next;
    *head = *entry;
    head->next = next;
}
