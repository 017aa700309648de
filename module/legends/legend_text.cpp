#include "legends/legend_text.h"

#include "host/host_calls.h"
#include "plots/plot_pieces.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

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

void write_text_attribute_group(HostObject* stream, const ParsedStatement* s, const char* opening,
                                const TextAttributeSlots& slots) {
    const OptionSlot* element = given_option(s, slots.element);
    const OptionSlot* color = given_option(s, slots.color);
    const OptionSlot* size = given_option(s, slots.size);
    const OptionSlot* family = given_option(s, slots.family);
    const OptionSlot* weight = given_option(s, slots.weight);
    const OptionSlot* style = given_option(s, slots.style);
    bool parts = color || size || family || weight || style;
    if (!element && !parts) return;
    write_text(stream, opening);
    if (element) write_text(stream, static_cast<const char*>(element->data), element->value.length);
    if (!parts) return;
    write_text(stream, "(");
    if (color) {
        write_text(stream, " Color=");
        write_plot_color(stream, color);
    }
    if (size) {
        write_text(stream, " Size=");
        write_plot_size(stream, s, slots.size, slots.unit);
    }
    if (family) {
        write_text(stream, " Family=\"");
        write_text(stream, static_cast<const char*>(family->data), family->value.length);
        write_text(stream, "\"");
    }
    if (weight) {
        write_text(stream, " Weight=");
        write_text(stream, static_cast<int>(weight->value.number) == FONT_WEIGHT_BOLD ? "bold" : "normal");
    }
    if (style) {
        write_text(stream, " Style=");
        write_text(stream, static_cast<int>(style->value.number) == FONT_STYLE_ITALIC ? "italic" : "normal");
    }
    write_text(stream, ")");
}

void write_quoted_name(HostObject* stream, const char* text, int64_t length) {
    write_text(stream, " \"");
    write_text(stream, text, length);
    write_text(stream, "\"");
}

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
    write_text(stream, "\"");
}

void write_escaped_title(HostObject* stream, HostObject* string_manager, const char* opening, HostString title) {
    const char* text = nullptr;
    int64_t length = 0;
    if (get_string_text(string_manager, title, &text, &length) < 0) length = 0;
    write_escaped_title(stream, string_manager, opening, text, length);
}
