/*
 * Shared helpers that format legend text into a template stream. Names are written quoted as they
 * are, while titles pass through escape_template_text first. The HostString overloads of both
 * fetch the text from the string manager and fall back to empty text when that fails. The
 * text-attribute writer turns a TextAttributeSlots table into an AttributeGroup description and
 * hands it to write_given_attribute_group.
 */
#include "legends/legend_text.h"

#include "host/host_calls.h"
#include "plots/plot_pieces.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

// Positional initialisation: the values must follow the struct's field order, element through
// style.
const TextAttributeSlots TITLEATTRS_SLOTS = {SLOT_TITLEATTRS_ELEMENT, SLOT_TITLEATTRS_COLOR,
                                             SLOT_TITLEATTRS_SIZE,    SLOT_TITLEATTRS_SIZE_UNIT,
                                             SLOT_TITLEATTRS_FAMILY,  SLOT_TITLEATTRS_WEIGHT,
                                             SLOT_TITLEATTRS_STYLE};
const TextAttributeSlots VALUEATTRS_SLOTS = {SLOT_VALUEATTRS_ELEMENT, SLOT_VALUEATTRS_COLOR,
                                             SLOT_VALUEATTRS_SIZE,    SLOT_VALUEATTRS_SIZE_UNIT,
                                             SLOT_VALUEATTRS_FAMILY,  SLOT_VALUEATTRS_WEIGHT,
                                             SLOT_VALUEATTRS_STYLE};

HostString group_owner() { return make_string("<Group>", 7); }

const char* slot_text(const OptionSlot* slot, int64_t* length) {
    const char* text = static_cast<const char*>(slot->data);
    *length = safe_strlen(text);
    return text;
}

// The members follow the element in this order and close without a blank,
// unlike the text attributes of a plot.
void write_text_attribute_group(HostObject* stream, const ParsedStatement* s, const char* opening,
                                const TextAttributeSlots& slots) {
    // Each member names its slot, the text written before the value and how the value is written;
    // Size also carries its unit slot, and Weight and Style map one constant to the keyword bold
    // or italic.
    const AttributeGroup group = {opening, slots.element, "(", ")", {
        {slots.color, " Color=", VALUE_COLOR},
        {slots.size, " Size=", VALUE_SIZE, slots.unit},
        {slots.family, " Family=\"", VALUE_QUOTED_TEXT},
        {slots.weight, " Weight=", VALUE_KEYWORD, 0, FONT_WEIGHT_BOLD, "bold"},
        {slots.style, " Style=", VALUE_KEYWORD, 0, FONT_STYLE_ITALIC, "italic"}}};
    write_given_attribute_group(stream, s, group);
}

void write_quoted_name(HostObject* stream, const char* text, int64_t length) {
    write_text(stream, " \"");
    write_text(stream, text, length);
    write_text(stream, "\"");
}

// When the text cannot be had the length becomes 0, so an empty pair of quotes is written.
void write_quoted_name(HostObject* stream, HostObject* string_manager, HostString name) {
    const char* text = nullptr;
    int64_t length = 0;
    if (get_string_text(string_manager, name, &text, &length) < 0) length = 0;
    write_quoted_name(stream, text, length);
}

void write_escaped_title(HostObject* stream, HostObject* string_manager, const char* opening, const char* text,
                         int64_t length) {
    write_text(stream, opening);
    // Without its escaped form a title is left empty rather than written raw.
    if (HostString escaped = escape_template_text(text, length)) write_string(stream, string_manager, escaped);
    // The closing quote is written even when escaping fails, keeping the opening quote paired.
    write_text(stream, "\"");
}

void write_escaped_title(HostObject* stream, HostObject* string_manager, const char* opening, HostString title) {
    const char* text = nullptr;
    int64_t length = 0;
    if (get_string_text(string_manager, title, &text, &length) < 0) length = 0;
    write_escaped_title(stream, string_manager, opening, text, length);
}
