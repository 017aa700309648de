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

// ---------------------------------------------------------------- index

constexpr uint64_t FIRST_INDEX_CAPACITY = 64;

enum IndexKey { BY_NAME = 0, BY_CODE = 1 };

ColorCacheIndex& index_of(ColorCacheEntry* head) { return reinterpret_cast<ColorCacheHead*>(head)->index; }

uint64_t hash_text(const char* text, int64_t length) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int64_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * 0x100000001b3ull;
    return h ^ (h >> 32);
}

// The key an entry is indexed by: its name, or its code without trailing
// blanks (a working copy matches the code as blank-padded texts).
void key_of(const ColorCacheEntry* e, int kind, const char** text, int64_t* length) {
    if (kind == BY_NAME) {
        *text = e->name;
        *length = e->name_length;
    } else {
        *text = e->canonical_code;
        *length = trimmed_length(e->canonical_code, CANONICAL_CODE_WIDTH);
    }
}

// The slot of a key in its half of the index: the one that holds it, else
// the empty one where it goes. Half the slots at least are empty.
ColorCacheSlot* probe(ColorCacheSlot* half, uint64_t capacity, int kind, const char* text, int64_t length) {
    uint64_t mask = capacity - 1;
    for (uint64_t i = hash_text(text, length) & mask;; i = (i + 1) & mask) {
        ColorCacheSlot* s = half + i;
        if (!s->entry) return s;
        const char* key;
        int64_t key_length;
        key_of(s->entry, kind, &key, &key_length);
        if (key_length == length && (length == 0 || std::memcmp(key, text, static_cast<size_t>(length)) == 0))
            return s;
    }
}

// The newer entry keeps a key that two share.
void put(ColorCacheSlot* half, uint64_t capacity, int kind, ColorCacheEntry* e, uint64_t order) {
    const char* key;
    int64_t length;
    key_of(e, kind, &key, &length);
    ColorCacheSlot* s = probe(half, capacity, kind, key, length);
    if (!s->entry || s->order < order) *s = ColorCacheSlot{e, order};
}

const ColorCacheSlot* find_slot(ColorCacheIndex& x, int kind, const char* text, int64_t length) {
    ColorCacheSlot* s = probe(x.slots + kind * x.capacity, x.capacity, kind, text, length);
    return s->entry ? s : nullptr;
}

// Room for one more entry, doubling the slots when they would be more than
// half full. Made before the entry is linked: an entry in the list but not
// in the index would be missed by every later lookup.
bool reserve_index(ColorCacheEntry* head, KernelObject* owner) {
    ColorCacheIndex& x = index_of(head);
    if (x.slots && (x.indexed + 1) * 2 <= x.capacity) return true;
    uint64_t capacity = x.slots ? x.capacity * 2 : FIRST_INDEX_CAPACITY;
    auto* slots = static_cast<ColorCacheSlot*>(cache_allocate(owner, 2 * capacity * sizeof(ColorCacheSlot)));
    if (!slots) return false;
    if (x.slots) {
        for (int kind = BY_NAME; kind <= BY_CODE; ++kind)
            for (uint64_t i = 0; i < x.capacity; ++i) {
                const ColorCacheSlot& old = x.slots[kind * x.capacity + i];
                if (old.entry) put(slots + kind * capacity, capacity, kind, old.entry, old.order);
            }
        host_free(owner->allocator, x.slots);
    }
    x.slots = slots;
    x.capacity = capacity;
    return true;
}

void index_entry(ColorCacheEntry* head, ColorCacheEntry* e) {
    ColorCacheIndex& x = index_of(head);
    uint64_t order = ++x.made;
    ++x.indexed;
    put(x.slots, x.capacity, BY_NAME, e, order);
    if (has_canonical_code(e)) put(x.slots + x.capacity, x.capacity, BY_CODE, e, order);
}

// ---------------------------------------------------------------- user colors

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
            head = static_cast<ColorCacheEntry*>(cache_allocate(owner, sizeof(ColorCacheHead)));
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
    auto* head = static_cast<ColorCacheEntry*>(cache_allocate(p, sizeof(ColorCacheHead)));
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
    if (ColorCacheSlot* slots = index_of(head).slots) host_free(a, slots);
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
    // The list would give its first entry that has the name or the code:
    // of the newest entry by each, the newer.
    ColorCacheIndex& x = index_of(head);
    if (!x.slots) return nullptr;  // no entry that can match yet
    const ColorCacheSlot* found = find_slot(x, BY_NAME, text, length);
    const ColorCacheSlot* by_code = find_slot(x, BY_CODE, work, trimmed_length(work, length));
    if (!found || (by_code && by_code->order > found->order)) found = by_code;
    return found ? found->entry : nullptr;
}

ColorCacheEntry* new_cache_entry(ColorCacheEntry* head, KernelObject* owner, const char* text, int64_t length,
                                 char* work) {
    ColorCacheEntry* e = nullptr;
    if (reserve_index(head, owner)) e = static_cast<ColorCacheEntry*>(cache_allocate(owner, sizeof(ColorCacheEntry)));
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
    } else {
        e->form = recognize_color(work, length, &e->value, e->canonical_code);
    }
    index_entry(head, e);
    return e;
}

void update_cache_head(ColorCacheEntry* head, const ColorCacheEntry* entry) {
    if (entry == head) return;
    ColorCacheEntry* next = head->next;
    *head = *entry;
    head->next = next;
}
