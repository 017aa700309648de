// What ties a plot statement to the legends: its legend label, continuous
// colour response, data labels, plot name, and its entry in the run's
// legend collections.
#include <cstring>

#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "plots/attrmap_refs.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "step/parse_result.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// The buffer for the catalog text of a region's default legend label; get_message_text is given
// this size as its limit.
constexpr int32_t MESSAGE_TEXT_SIZE = 256;
// The width of the blank-padded field that make_unique_name works in, matching its 100-character
// parameter.
constexpr int32_t PLOT_NAME_WIDTH = 100;

// Indexed directly by the DATALABELPOS= code, so the order must follow the codes from
// DATALABEL_TOP to DATALABEL_CENTER.
const char* const DATALABEL_POSITION_TEXTS[] = {nullptr,   nullptr,    "Top",        "Bottom",      "Left", "Right",
                                                "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center"};

// If escaping or reading back the host string fails, the quotes are still written with nothing
// between them, so the attribute stays well formed.
void write_escaped_label(HostObject* stream, ProcState* state, const char* text, int64_t length) {
    write_text(stream, " LegendLabel=\"");
    if (HostString escaped = escape_template_text(text, length)) {
        const char* bytes = nullptr;
        int64_t n = 0;
        if (get_string_text(state->string_manager_object, escaped, &bytes, &n) >= 0 && bytes)
            write_text(stream, bytes, n);
    }
    write_text(stream, "\"");
}

// True only when a parse result and its PROC statement both exist and the PROC statement carries
// NOAUTOLEGEND.
bool proc_has_noautolegend() {
    ParseResult* result = step_parse_result();
    return result && result->proc_statement &&
           statement_flag(result->proc_statement->flags, FLAG_PROC_NOAUTOLEGEND);
}

// Picks one label source in order: an explicit LEGENDLABEL=, then the text plot's TEXT= variable
// label (filled by write_text_role before this piece runs), then a region's catalog default. Any
// other case writes no LegendLabel.
void write_legend_label(const ParsedStatement* s, ProcState* state, const PlotStatementState* plot,
                        HostObject* stream) {
    if (const OptionSlot* label = given_option(s, SLOT_PLOT_LEGENDLABEL)) {
        write_escaped_label(stream, state, static_cast<const char*>(label->data), label->value.length);
    } else if (plot->kind == PLOT_TEXT && plot->text_label_length > 0) {
        write_escaped_label(stream, state, plot->text_label, plot->text_label_length);
    } else if (plot->kind == PLOT_REGION && !proc_has_noautolegend()) {
        char text[MESSAGE_TEXT_SIZE];
        // Unlike user text, the catalog text is written unescaped; a length of zero or less still
        // leaves an empty LegendLabel="".
        int32_t n = get_message_text(text, MESSAGE_TEXT_SIZE, CATALOG_TERVO, TEXT_CHOROMAP_LEGEND_LABEL);
        write_text(stream, " LegendLabel=\"");
        if (n > 0) write_text(stream, text, n);
        write_text(stream, "\"");
    }
}

// Returns 0 when COLORRESPONSE= names no variable, and refuses a character variable with a
// message. When the plot has a RATTRID= that resolves for this variable, a range map reference
// replaces the plain ColorResponse= role.
int32_t write_color_response(const ParsedStatement* s, ProcState* state, PlotStatementState* plot,
                             HostObject* stream) {
    int32_t number = slot_variable(s, SLOT_PLOT_COLORRESPONSE);
    if (number == 0) return 0;
    VariableInfo info{};
    if (int32_t status = get_variable_info(state->current_data, number, &info); status != 0) return status;
    if (info.type == VARIABLE_CHARACTER) {
        issue_message(CATALOG_TERVO, MSG_ROLE_NEEDS_NUMERIC, 14, " COLORRESPONSE");
        return RC_WRITER_FAILED;
    }
    const char* name = info.name.text;
    int32_t name_length = info.name.length;
    // The role is passed by name, so write_plot_role looks the variable up by name and reports a
    // missing one under that name.
    HostString stored = make_string(name, name_length);
    if (plot->rangemap_id_length > 0 &&
        resolve_range_map_ref(state, plot->rangemap_id, plot->rangemap_id_length, name, name_length)) {
        if (int32_t status = write_range_map_reference(stream, state, name, name_length, plot->rangemap_id,
                                                       plot->rangemap_id_length);
            status != 0)
            return status;
    } else if (int32_t status = write_plot_role(stream, " ColorResponse=", 15, stored, number, state);
               status != 0) {
        return status;
    }
    // Described afresh once the column is registered.
    VariableInfo again{};
    if (int32_t status = get_variable_info(state->current_data, number, &again); status != 0) return status;
    // These strings give the gradient legend its title in write_labels_and_legend: the label when
    // the variable has one, else the name.
    state->response_name = make_string(again.name.text, again.name.length);
    state->response_label = again.label_length > 0 ? make_string(again.label, again.label_length) : nullptr;
    // Sends this plot's legend entry to the gradient collection instead of the discrete one.
    plot->continuous_response = 1;
    return 0;
}

// Writes the name option and answers the plot name, or null for a map tile
// layer, which has none.
HostString write_plot_name(const ParsedStatement* s, ProcState* state, const PlotStatementState* plot,
                           HostObject* stream) {
    // A given name is written and returned as is, without passing through make_unique_name.
    if (const OptionSlot* given = given_option(s, SLOT_PLOT_NAME)) {
        const char* text = static_cast<const char*>(given->data);
        write_text(stream, " name=\"");
        write_text(stream, text, given->value.length);
        write_text(stream, "\"");
        return make_string(text, given->value.length);
    }
    if (plot->kind == PLOT_OPENSTREETMAP || plot->kind == PLOT_ESRI) return nullptr;
    char name[PLOT_NAME_WIDTH];
    // The keyword, trimmed to at most 32 characters, is padded into the name field before it is
    // made unique; a second SCATTER statement, for example, becomes SCATTER1.
    copy_padded(s->keyword, static_cast<int32_t>(trimmed_length(s->keyword, 32)), name, PLOT_NAME_WIDTH);
    make_unique_name(name, state);
    int32_t n = static_cast<int32_t>(trimmed_length(name, PLOT_NAME_WIDTH));
    write_text(stream, " NAME=\"");
    write_text(stream, name, n);
    write_text(stream, "\"");
    return make_string(name, n);
}

}  // namespace

int32_t write_datalabel_position(ParsedStatement* statement, ProcState*, PlotStatementState*, HostObject* stream) {
    const OptionSlot* position = given_option(statement, SLOT_PLOT_DATALABELPOS);
    if (!position) return 0;
    int code = static_cast<int>(position->value.number);
    // Codes outside DATALABEL_TOP..DATALABEL_CENTER write nothing, so only the named table entries
    // are ever indexed.
    if (code < DATALABEL_TOP || code > DATALABEL_CENTER) return 0;
    write_text(stream, " dataLabelPosition=");
    write_text(stream, DATALABEL_POSITION_TEXTS[code]);
    return 0;
}

int32_t write_labels_and_legend(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                                HostObject* stream) {
    write_legend_label(statement, state, plot, stream);
    // The colour response must run before the legend entry below, because it sets
    // continuous_response and the response strings that the entry reads.
    if (int32_t status = write_color_response(statement, state, plot, stream); status != 0) return status;

    int32_t label = slot_variable(statement, SLOT_PLOT_DATALABEL);
    // The DataLabel= role needs both the DATALABEL flag and a variable; either one alone writes
    // nothing.
    if (statement_flag(statement->flags, FLAG_PLOT_DATALABEL) && label != 0) {
        if (int32_t status = write_plot_role(stream, " DataLabel=", 11, nullptr, label, state); status != 0)
            return status;
    }

    HostString name = write_plot_name(statement, state, plot, stream);
    // A map tile layer has no name and therefore gets no legend entry.
    if (!name) return 0;
    if (plot->continuous_response) {
        HostString title = state->response_label ? state->response_label : state->response_name;
        add_item(state->gradient_legend_entries, arg_string(0, name), arg_string(0, title));
    } else {
        // A discrete entry records only whether the plot is grouped, as "<Group>" or "<Empty>".
        const char* owner = plot->grouped ? "<Group>" : "<Empty>";
        add_item(state->legend_entries, arg_string(0, name),
                 arg_string(0, make_string(owner, static_cast<int64_t>(std::strlen(owner)))));
    }
    return 0;
}
