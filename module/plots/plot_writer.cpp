/*
 * Writes one template plot statement from a parsed plot statement, and reserves attribute map
 * reference names across the statement list. write_plot_statement starts each statement from an
 * empty PlotStatementState, takes its ATTRID= and RATTRID= texts, and hands it to write_statement.
 * write_head finds the statement kind in a table and points the run state's current data triple at
 * the plot, region or no data. The remaining pieces then append their fragments in a fixed order.
 * Any non-zero status ends the statement at once, with its message already issued.
 */
#include "plots/plot_writer.h"

#include <cstring>

#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "step/attr_var_names.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/number_text.h"
#include "text/text_primitives.h"

namespace {

// A text option copied into a NUL-terminated field of `size` bytes. A text
// that does not fit is taken as none: cut, it could name another map. (The
// statement check refuses it before any writer runs.)
int32_t take_identifier(const ParsedStatement* statement, int n, char* field, int32_t size) {
    const OptionSlot* slot = given_option(statement, n);
    field[0] = '\0';
    // Accepts 1 to size-1 bytes so that the NUL fits; with the 39-byte attrmap_id field this is up
    // to 38 characters. An absent, empty or longer text leaves the field empty and returns 0.
    if (!slot || slot->value.length <= 0 || slot->value.length >= size || !slot->data) return 0;
    int32_t length = slot->value.length;
    std::memcpy(field, slot->data, static_cast<size_t>(length));
    field[length] = '\0';
    return length;
}

// The three current_* fields change together: write_plot_role looks variables up in current_data
// and registers them in current_columns and current_data_object, so all three must describe the
// same data.
void use_triple(ProcState* state, DataHandle data, HostObject* columns, HostObject* object) {
    state->current_data = data;
    state->current_columns = columns;
    state->current_data_object = object;
}

// X= is written before Y=, and the first failing role ends the statement with its status.
int32_t write_positional_roles(HostObject* stream, const ParsedStatement* statement, ProcState* state) {
    if (int32_t x = slot_variable(statement, SLOT_PLOT_X)) {
        if (int32_t r = write_plot_role(stream, " X=", 3, nullptr, x, state)) return r;
    }
    if (int32_t y = slot_variable(statement, SLOT_PLOT_Y)) {
        if (int32_t r = write_plot_role(stream, " Y=", 3, nullptr, y, state)) return r;
    }
    return 0;
}

// The bubble size must be a numeric variable of the plot data.
int32_t write_bubble_size(HostObject* stream, const ParsedStatement* statement, ProcState* state) {
    int32_t size = slot_variable(statement, SLOT_BUBBLE_SIZE);
    if (!size) return 0;
    VariableInfo info{};
    // The message gives the variable number, because no description of the variable could be read.
    if (get_variable_info(state->plot_data, size, &info) != 0) {
        DataSetName name{};
        get_dataset_info(state->plot_data, &name, nullptr, nullptr, nullptr);
        issue_message(CATALOG_TERVO, MSG_SIZE_VAR_NOT_FOUND, size, name.library, &name.member);
        return RC_ERROR;
    }
    if (info.type == VARIABLE_CHARACTER) {
        issue_message(CATALOG_TERVO, MSG_SIZE_VAR_NOT_NUMERIC, static_cast<int32_t>(info.name.length), info.name.text);
        return RC_ERROR;
    }
    return write_plot_role(stream, " SIZE=", 6, nullptr, size, state);
}

// Which data a statement draws from.
enum HeadData { HEAD_PLOT_DATA, HEAD_REGION_DATA, HEAD_NO_DATA };

// The head of each statement kind that writes a plot.
struct PlotHead {
    StatementKind statement;
    PlotKind kind;
    PlotCategory category;
    const char* plot_type;
    const char* provider;     // null when the statement names none
    HeadData data;
    bool size;                // SIZE= follows the positional roles
};
// Searched in order by statement kind. A kind missing from the table is no plot statement and
// writes nothing; the region row draws from response or map data, and the two tile rows from none.
constexpr PlotHead kPlotHeads[] = {
    {STATEMENT_SCATTER, PLOT_SCATTER, 1, "ScatterPlot", nullptr, HEAD_PLOT_DATA, false},
    {STATEMENT_SERIES, PLOT_SERIES, 2, "SeriesPlot", nullptr, HEAD_PLOT_DATA, false},
    {STATEMENT_BUBBLE, PLOT_BUBBLE, 3, "BubblePlot", nullptr, HEAD_PLOT_DATA, true},
    {STATEMENT_CHOROMAP, PLOT_REGION, 3, "mapRegionLayer", " mapProvider=dataset", HEAD_REGION_DATA, false},
    {STATEMENT_OPENSTREETMAP, PLOT_OPENSTREETMAP, 0, "MapLayer", " mapProvider=_OPENSTREETMAPPROVIDER_",
     HEAD_NO_DATA, false},
    {STATEMENT_ESRI, PLOT_ESRI, 0, "MapLayer", " mapProvider=_ESRIMAPPROVIDER_", HEAD_NO_DATA, false},
    {STATEMENT_TEXT, PLOT_TEXT, 3, "TextPlot", nullptr, HEAD_PLOT_DATA, false},
};

// Statement head: kind, category, data triple and positional roles.
int32_t write_head(HostObject* stream, ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                   bool* known) {
    StatementKind kind = statement_kind(statement);
    const PlotHead* head = nullptr;
    for (const PlotHead& h : kPlotHeads)
        if (h.statement == kind) {
            head = &h;
            break;
        }
    *known = head != nullptr;
    // An unknown kind returns 0 with no text, and *known tells write_statement to stop there.
    if (!head) return 0;
    plot->kind = head->kind;
    plot->category = head->category;
    write_text(stream, head->plot_type);
    if (head->provider) write_text(stream, head->provider);
    switch (head->data) {
    case HEAD_NO_DATA:
        // Tile layers keep whatever data triple was current and write no roles.
        return 0;
    case HEAD_REGION_DATA:
        // A CHOROMAP prefers the response data when one exists and otherwise falls back to the map
        // data; either way it writes no positional roles.
        if (state->response_data)
            use_triple(state, state->response_data, state->response_columns, state->response_data_object);
        else
            use_triple(state, state->map_data, state->map_columns, state->map_data_object);
        return 0;
    case HEAD_PLOT_DATA:
        break;
    }
    use_triple(state, state->plot_data, state->plot_columns, state->plot_data_object);
    if (int32_t r = write_positional_roles(stream, statement, state)) return r;
    // Only the bubble row sets `size`, so only a bubble adds SIZE= after X= and Y=.
    return head->size ? write_bubble_size(stream, statement, state) : 0;
}

// TEXT=: the role, and the label that a text plot's legend shows by default.
int32_t write_text_role(HostObject* stream, const ParsedStatement* statement, ProcState* state,
                        PlotStatementState* plot) {
    int32_t text = slot_variable(statement, SLOT_TEXT_TEXT);
    if (!text) return 0;
    if (int32_t r = write_plot_role(stream, " text=", 6, nullptr, text, state)) return r;
    VariableInfo info{};
    if (int32_t status = get_variable_info(state->current_data, text, &info)) return status;
    const char* label = info.label;
    int32_t length = info.label_length;
    if (length <= 0 || !label) {
        label = info.name.text;
        length = variable_name_length(info);
    }
    // The label, or the name when the variable has none, is cut to 256 bytes so that it fits
    // text_label with its NUL; write_legend_label later uses it as the text plot's default legend
    // label.
    length = min_int(length, static_cast<int32_t>(sizeof plot->text_label) - 1);
    std::memcpy(plot->text_label, label, static_cast<size_t>(length));
    plot->text_label[length] = '\0';
    plot->text_label_length = length;
    return 0;
}

int32_t write_flag_options(HostObject* stream, const ParsedStatement* statement, const PlotStatementState* plot) {
    const uint8_t* flags = statement->flags;
    // A scatter always gets subpixel=off, and a series always writes smoothconnect and writes
    // break=true unless NOBREAK is given.
    if (plot->kind == PLOT_SCATTER) write_text(stream, " subpixel=off");
    if (statement_flag(flags, FLAG_PLOT_NOMISSINGGROUP)) write_text(stream, " includemissinggroup=false");
    if (plot->kind == PLOT_SERIES) {
        write_text(stream, statement_flag(flags, FLAG_SERIES_SMOOTHCONNECT) ? " smoothconnect=true"
                                                                            : " smoothconnect=false");
        if (!statement_flag(flags, FLAG_SERIES_NOBREAK)) write_text(stream, " break=true");
    }
    if (const OptionSlot* offset = given_option(statement, SLOT_TEXT_DISCRETEOFFSET)) {
        double value = offset->value.number;
        // DISCRETEOFFSET= must lie within -0.5 to 0.5 inclusive: 0.5 is written, while 0.6 issues
        // the range message and fails the statement.
        if (value > 0.5 || value < -0.5) {
            issue_message(CATALOG_TERVO, MSG_DISCRETEOFFSET_RANGE);
            return RC_WRITER_FAILED;
        }
        write_text(stream, " discreteOffset=");
        write_six_digit_number(stream, value);
    }
    if (statement_flag(flags, FLAG_PLOT_TIP_NONE)) write_text(stream, " tip=none");
    return 0;
}

// The order is fixed: head, TEXT= role, the " /" separator (not for tile layers), colour model,
// region piece, flag options, the five pieces as listed, then ";". write_text_role must run before
// write_labels_and_legend, which reads text_label.
int32_t write_statement(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                        HostObject* stream) {
    bool known = false;
    if (int32_t r = write_head(stream, statement, state, plot, &known)) return r;
    if (!known) return 0;
    bool tile_layer = plot->kind == PLOT_OPENSTREETMAP || plot->kind == PLOT_ESRI;
    if (int32_t r = write_text_role(stream, statement, state, plot)) return r;
    if (!tile_layer) {
        write_text(stream, " /");
        // dataID=PLOTDATA is written only when the plot data is the current data, so a region
        // drawn on map or response data omits it.
        if (state->current_data && state->current_data == state->plot_data) write_text(stream, " dataID=PLOTDATA");
    }
    if (int32_t r = write_color_model(statement, state, plot, stream)) return r;
    if (plot->kind == PLOT_REGION) {
        if (int32_t r = write_region_piece(statement, state, plot, stream)) return r;
    }
    if (int32_t r = write_flag_options(stream, statement, plot)) return r;
    const PlotPiece pieces[] = {write_tips, write_group, write_plot_attributes, write_labels_and_legend,
                                write_bubble_text_options};
    // The first non-zero status stops the remaining pieces, and the closing ";" is then not
    // written.
    for (PlotPiece piece : pieces)
        if (int32_t r = piece(statement, state, plot, stream)) return r;
    write_text(stream, ";");

    // Ungrouped plots take the default styles in turn.
    if (state->cycle_mode == 1 && plot->kind != PLOT_REGION && !tile_layer && state->group_var_number == 0)
        state->graphdata_index += 1;
    return 0;
}

// The ATTRID= and RATTRID= texts, each when its data set is usable.
void take_map_ids(const ParsedStatement* statement, const ProcState* state, PlotStatementState* plot) {
    // An id is taken only when its map data set was found usable; otherwise its field stays empty
    // and no map reference is attempted.
    if (state->dattrmap_valid)
        plot->attrmap_id_length = take_identifier(statement, SLOT_PLOT_ATTRID, plot->attrmap_id,
                                                  static_cast<int32_t>(sizeof plot->attrmap_id));
    if (state->rattrmap_valid)
        plot->rangemap_id_length = take_identifier(statement, SLOT_PLOT_RATTRID, plot->rangemap_id,
                                                   static_cast<int32_t>(sizeof plot->rangemap_id));
}

}  // namespace

// Nothing carries over between statements. The map ids are taken before writing because
// write_color_response reads rangemap_id.
int32_t write_plot_statement(ParsedStatement* statement, ProcState* state, HostObject* stream) {
    PlotStatementState plot{};
    take_map_ids(statement, state, &plot);
    return write_statement(statement, state, &plot, stream);
}

// Enters every attribute map reference name that could read like a generated name into
// name_use_counts with count 1, so that make_unique_name, meeting the same name later, appends a
// suffix.
void reserve_attrmap_ref_names(const ParsedStatement* first, ProcState* state, bool name_literals) {
    for (const ParsedStatement* s = first; s; s = s->next) {
        StatementKind kind = statement_kind(s);
        bool region = kind == STATEMENT_CHOROMAP;
        // Only scatter, series, bubble, text and CHOROMAP statements are scanned; all other kinds
        // are skipped.
        if (!region && kind != STATEMENT_SCATTER && kind != STATEMENT_SERIES && kind != STATEMENT_BUBBLE &&
            kind != STATEMENT_TEXT)
            continue;
        PlotStatementState plot{};
        take_map_ids(s, state, &plot);
        const struct {
            const char* text;
            int32_t length;
            HostObject* ids;
        } ids[] = {{plot.attrmap_id, plot.attrmap_id_length, state->discrete_map_ids},
                   {plot.rangemap_id, plot.rangemap_id_length, state->range_map_ids}};
        // The data choice repeats write_head: for a region, the response data, else the map data;
        // the plot data for every other kind.
        DataHandle data = region ? (state->response_data ? state->response_data : state->map_data) : state->plot_data;
        const int slots[] = {SLOT_PLOT_GROUP, SLOT_PLOT_COLORRESPONSE, SLOT_CHOROMAP_RESPONSE};
        for (int slot : slots) {
            int32_t number = slot_variable(s, slot);
            VariableInfo info{};
            // Slots without a variable, without data, or without a readable description are
            // skipped.
            if (number == 0 || !data || get_variable_info(data, number, &info) != 0) continue;
            for (const auto& id : ids) {
                // A generated name begins with "__": only an id that begins
                // with "_" gives a reference name that can read like one.
                if (id.length == 0 || id.text[0] != '_' ||
                    has_key(id.ids, arg_string(0, make_string(id.text, id.length))) != 1)
                    continue;
                // Only an id already present in its own collection gets here: discrete ids are
                // checked against discrete_map_ids, range ids against range_map_ids.
                char ref[ATTRMAP_REF_NAME_SIZE];
                int32_t ref_length = format_attrmap_ref_name(ref, id.text, id.length, info.name.text,
                                                             variable_name_length(info), name_literals);
                MsgArg key = arg_string(0, make_string(ref, ref_length));
                // A name is added only when has_key answers exactly 0; an existing name keeps its
                // count, and a lookup error adds nothing.
                if (has_key(state->name_use_counts, key) == 0) add_item(state->name_use_counts, key, arg_int(0, 1));
            }
        }
    }
}
