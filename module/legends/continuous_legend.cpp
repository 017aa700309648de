// A GRADLEGEND statement becomes ContinuousLegend statements beside the
// plots: one for the plot it names, else one for every plot with a
// continuous colour response.
#include "host/host_calls.h"
#include "legends/legend_text.h"
#include "legends/legend_writers.h"
#include "step/run_support.h"
#include "step/statement_slots.h"

namespace {

// Top and bottom positions also make the legend horizontal; an unknown code writes no alignment.
void write_position(HostObject* stream, int code) {
    switch (code) {
    case LEGEND_POSITION_TOP:
        write_text(stream, " valign=top");
        write_text(stream, " orient=horizontal");
        break;
    case LEGEND_POSITION_RIGHT: write_text(stream, " halign=right"); break;
    case LEGEND_POSITION_BOTTOM:
        write_text(stream, " valign=bottom");
        write_text(stream, " orient=horizontal");
        break;
    case LEGEND_POSITION_LEFT: write_text(stream, " halign=left"); break;
    default: break;
    }
}

// One legend; only the plot name and its default title (null when there is
// none) differ between the legends of one statement.
void write_legend(const ParsedStatement* statement, const ProcState* state, HostObject* stream, const char* name,
                  int64_t name_length, HostString default_title) {
    HostObject* strings = state->string_manager_object;
    write_text(stream, "ContinuousLegend");
    write_quoted_name(stream, name, name_length);
    // The location is written unconditionally, whatever position follows.
    write_text(stream, " / Location=Outside");
    // The first pass has given every statement that reaches here a position.
    if (const OptionSlot* position = given_option(statement, SLOT_GRADLEGEND_POSITION))
        write_position(stream, static_cast<int>(position->value.number));
    const uint8_t* flags = state->statement_flags;
    // An explicit TITLE= wins over the plot's default title. NOTITLE suppresses only the default,
    // never an explicit title.
    if (const OptionSlot* title = given_option(statement, SLOT_LEGEND_TITLE)) {
        int64_t length = 0;
        const char* text = slot_text(title, &length);
        write_escaped_title(stream, strings, " Title=\"", text, length);
    } else if (default_title && !statement_flag(flags, FLAG_GRADLEGEND_NOTITLE)) {
        write_escaped_title(stream, strings, " title=\"", default_title);
    }
    // The title's text attributes come from the TITLEATTRS slots of the statement, written as one
    // group.
    write_text_attribute_group(stream, statement, " TitleAttrs=", TITLEATTRS_SLOTS);
    if (statement_flag(flags, FLAG_GRADLEGEND_EXTRACTSCALE)) write_text(stream, " extractscale=true");
    if (statement_flag(flags, FLAG_GRADLEGEND_INTEGER)) write_text(stream, " Integer=true");
    // BORDER is tested before NOBORDER, so when both flags are set the legend gets Border=true.
    if (statement_flag(flags, FLAG_GRADLEGEND_BORDER))
        write_text(stream, " Border=true");
    else if (statement_flag(flags, FLAG_GRADLEGEND_NOBORDER))
        write_text(stream, " Border=false");
    write_text(stream, ";");
}

}  // namespace

int32_t write_continuous_legend(ParsedStatement* statement, ProcState* state, HostObject* stream, int32_t,
                                int32_t) {
    HostObject* entries = state->gradient_legend_entries;
    int64_t n = item_count(entries);
    // A named plot gets exactly one legend. Its default title is the entry stored under its name,
    // and that title starts null, so nothing is written when no entry supplies one.
    if (const OptionSlot* plot = given_option(statement, SLOT_LEGEND_NAMES)) {
        const char* name = static_cast<const char*>(plot->data);
        int64_t length = plot->value.length;
        MsgArg title = arg_string(0, nullptr);
        get_item(entries, arg_string(0, make_string(name, length)), &title);
        write_legend(statement, state, stream, name, length, title.value.string);
        return 0;
    }
    // Without a name, each registered entry gets a legend. The callback answers true to keep
    // walking, and a key whose text cannot be read is written with length 0.
    walk_entries(entries, n, [&](HostString key, HostString title) {
        const char* name = nullptr;
        int64_t length = 0;
        if (get_string_text(state->string_manager_object, key, &name, &length) < 0) length = 0;
        write_legend(statement, state, stream, name, length, title);
        return true;
    });
    // Every path answers 0; nothing written here reports a status.
    return 0;
}
