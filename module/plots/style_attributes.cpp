// The options after "begingraph /": the data colors, contrast colors,
// symbols and line patterns and the background color of STYLEATTRS.
#include "color/color_value.h"
#include "host/host_calls.h"
#include "host/host_objects.h"
#include "plots/plot_writer.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/text_primitives.h"

namespace {

// Each listed colour becomes an 8-character code followed by a space, in the order given.
void write_colors(HostObject* stream, const OptionSlot* slot) {
    int32_t n = count_list_items(slot);
    for (int32_t i = 0; i < n; ++i) {
        int64_t length = 0;
        const char* text = get_list_item(slot, i, &length);
        char code[8];
        color_to_cx(text, static_cast<int32_t>(length), code);
        write_text(stream, code, 8);
        write_text(stream, " ");
    }
}

}  // namespace

void write_style_attributes(const ParsedStatement* first, HostObject* stream) {
    // Every STYLEATTRS statement appends its own options in turn, so an option given in two
    // statements is written twice. Within one statement the order is data colours, contrast
    // colours, symbols, line patterns, then background colour.
    for (const ParsedStatement* s = first; s; s = s->next) {
        if (statement_kind(s) != STATEMENT_STYLEATTRS) continue;
        if (const OptionSlot* o = given_option(s, SLOT_STYLE_DATACOLORS)) {
            write_text(stream, " dataColors=( ");
            write_colors(stream, o);
            write_text(stream, ")");
        }
        if (const OptionSlot* o = given_option(s, SLOT_STYLE_DATACONTRASTCOLORS)) {
            write_text(stream, " dataContrastColors=( ");
            write_colors(stream, o);
            write_text(stream, ")");
        }
        if (const OptionSlot* o = given_option(s, SLOT_STYLE_DATASYMBOLS)) {
            write_text(stream, " dataSymbols=( ");
            int32_t n = count_list_items(o);
            for (int32_t i = 0; i < n; ++i) {
                int64_t length = 0;
                const char* text = get_list_item(o, i, &length);
                // Symbol names are written exactly as given, without conversion.
                write_text(stream, text, length);
                write_text(stream, " ");
            }
            write_text(stream, ")");
        }
        if (const OptionSlot* o = given_option(s, SLOT_STYLE_DATALINEPATTERNS)) {
            write_text(stream, " dataLinePatterns=( ");
            // Line patterns are held as doubles and truncated to int when written. For example, a
            // stored 2.0 is written as "2".
            const double* values = static_cast<const double*>(o->data);
            for (int32_t i = 0; i < o->value.count; ++i) {
                char digits[12];
                int32_t n = format_int(static_cast<int32_t>(values[i]), digits);
                write_text(stream, digits, n);
                write_text(stream, " ");
            }
            write_text(stream, ")");
        }
        if (const OptionSlot* o = given_option(s, SLOT_STYLE_BACKCOLOR)) {
            char code[8];
            // The background takes a single colour code with no enclosing parentheses.
            color_to_cx(static_cast<const char*>(o->data), o->value.length, code);
            write_text(stream, " BackgroundColor=");
            write_text(stream, code, 8);
        }
    }
}
