// What the legend writers write the same way: quoted plot names, escaped
// titles, the text-attribute groups and the walk over a legend collection.
#pragma once

#include "host/host_objects.h"
#include "step/run_state.h"

// The option slots of one text-attribute group (TITLEATTRS=, VALUEATTRS=).
struct TextAttributeSlots {
    int element, color, size, unit, family, weight, style;
};
extern const TextAttributeSlots TITLEATTRS_SLOTS;
extern const TextAttributeSlots VALUEATTRS_SLOTS;

// `opening` and the group, when its style element or any sub-option is given.
void write_text_attribute_group(HostObject* stream, const ParsedStatement* statement, const char* opening,
                                const TextAttributeSlots& slots);

// " \"", the text as it is, "\"".
void write_quoted_name(HostObject* stream, const char* text, int64_t length);
void write_quoted_name(HostObject* stream, HostObject* string_manager, HostString name);

// `opening` (which ends with the opening quote), the text escaped, "\"".
void write_escaped_title(HostObject* stream, HostObject* string_manager, const char* opening, const char* text,
                         int64_t length);
void write_escaped_title(HostObject* stream, HostObject* string_manager, const char* opening, HostString title);

// The owner text of a grouped plot in the LegendEntryList.
HostString group_owner();

// The text of a NUL-terminated option slot.
const char* slot_text(const OptionSlot* slot, int64_t* length);

// Calls visit(key, value) for the first `count` entries of the collection,
// in the order they were added, until it answers false.
template <typename Visit>
void walk_entries(HostObject* collection, int64_t count, Visit visit) {
    if (count <= 0) return;
    HostObject* it = get_iterator(collection);
    if (!it) return;
    int64_t seen = 0;
    for (int32_t more = iterator_first(it); more > 0 && seen < count; more = iterator_next(it), ++seen) {
        MsgArg key = arg_string(0, nullptr), value = arg_string(0, nullptr);
        iterator_key(it, &key);
        iterator_value(it, &value);
        if (!visit(key.value.string, value.value.string)) break;
    }
    release_object(it);
}
