// The ColorModel piece of every plot statement and the CHOROMAP piece of a
// region layer: data reference, level of detail, identifiers and the
// response colours.
#include <cstring>

#include "color/color_value.h"
#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "host/output_records.h"
#include "plots/attrmap_refs.h"
#include "plots/color_response_map.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/text_primitives.h"

namespace {

// Where-mode the level-of-detail filter is applied with.
constexpr int32_t WHERE_MODE_DETAIL = 8;

// The output sizes each map detail level is drawn for, levels 0 to 10.
constexpr int32_t kDetailWidth[11] = {0, 320, 400, 640, 800, 1280, 1600, 2400, 6000, 14400, 28800};
constexpr int32_t kDetailHeight[11] = {0, 240, 300, 480, 600, 1024, 1200, 1800, 4800, 11520, 23040};

// Counts the variable as present only when the data set is open and find_variable returns 0; a
// null handle reads as absent.
bool has_variable(DataHandle data, const char* name, int64_t length) {
    int32_t number = 0;
    return data && find_variable(data, name, length, &number, 0) == 0;
}

// The name is measured with strlen, so it must be NUL-terminated.
bool has_variable(DataHandle data, const char* name) {
    return has_variable(data, name, static_cast<int64_t>(std::strlen(name)));
}

// The length comes from variable_name_length rather than the name buffer, so the string holds just
// the name's used characters.
HostString name_string(const VariableInfo& info) { return make_string(info.name.text, variable_name_length(info)); }

// The label, or the name when the variable has none.
HostString label_or_name(const VariableInfo& info) {
    // A positive length with a null label pointer also falls back to the name.
    if (info.label_length > 0 && info.label) return make_string(info.label, info.label_length);
    return name_string(info);
}

// An explicit LEVELTYPE= always wins. Otherwise any positive level count selects quantile levels.
// num_levels is not reset here, so a count left by an earlier statement does the same.
void take_level_options(const ParsedStatement* statement, ProcState* state) {
    if (const OptionSlot* levels = given_option(statement, SLOT_CHOROMAP_NUMLEVELS))
        state->num_levels = static_cast<int32_t>(levels->value.number);
    if (const OptionSlot* type = given_option(statement, SLOT_CHOROMAP_LEVELTYPE))
        state->level_type = static_cast<int32_t>(type->value.number);
    else if (state->num_levels > 0)
        state->level_type = LEVEL_TYPE_QUANTILE;
}

// The level of detail that fits the largest output, or -1 when no output
// size is known or none of the levels is large enough.
int32_t detail_level_for_outputs(HostObject* data_manager, void** list_out) {
    *list_out = nullptr;
    if (!data_manager) return -1;
    MsgArg arg = arg_pointer(TAG_OUTPUT_LIST, nullptr);
    // The list comes back through arg.value.ptr. A failed send returns -1 with nothing stored for
    // the caller to free.
    if (send_object_message(data_manager, nullptr, MSG_GET_OUTPUT_LIST, 1, &arg) < 0) return -1;
    auto* list = static_cast<OutputList*>(arg.value.ptr);
    *list_out = list;
    if (!list) return -1;
    int32_t width = 0, height = 0;
    // Width and height are maximised separately over all outputs. For example, outputs of 640x200
    // and 300x480 give 640x480, which matches level 3 exactly.
    for (int64_t i = 0; i < list->count; ++i) {
        const OutputDescription* description = output_list_items(list)[i].description;
        if (!description) continue;
        width = max_int(width, description->width);
        height = max_int(height, description->height);
    }
    // A zero in either dimension means no output size is known, so no resolution filter is made.
    if (width == 0 || height == 0) return -1;
    // The first level that covers both dimensions wins. A 700x500 output skips level 3 (640 < 700)
    // and takes level 4 (800x600).
    for (int32_t level = 0; level <= 10; ++level)
        if (kDetailWidth[level] >= width && kDetailHeight[level] >= height) return level;
    // An output larger than 28800x23040 gets no level, and the map is left unthinned.
    return -1;
}

void apply_filter(DataHandle data, const char* text, int32_t length) {
    void* filter = nullptr;
    // If the text does not compile, or yields no filter, the data is left unfiltered without a
    // message.
    if (compile_where(data, text, length, &filter) != 0 || !filter) return;
    set_where_mode(data, WHERE_MODE_DETAIL);
    apply_where(data, filter, 0);
}

// Whether two open data sets have the same library and member, byte for byte.
bool same_stored_data_set(DataHandle a, DataHandle b) {
    // A null handle on either side, or a failed lookup, counts as different data sets.
    if (!a || !b) return false;
    DataSetName x{}, y{};
    if (get_dataset_info(a, &x, nullptr, nullptr, nullptr) != 0 || get_dataset_info(b, &y, nullptr, nullptr, nullptr) != 0)
        return false;
    // The library buffers and the member text buffers are compared over their full fixed sizes,
    // not only the used characters.
    return std::memcmp(x.library, y.library, sizeof x.library) == 0 && x.member.length == y.member.length &&
           std::memcmp(x.member.text, y.member.text, sizeof x.member.text) == 0;
}

// Thins the map polygons to the detail the output needs (writes no text).
void apply_level_of_detail(const ParsedStatement* statement, ProcState* state) {
    DataHandle map = state->map_data;
    if (!map) return;
    const OptionSlot* density_slot = given_option(statement, SLOT_CHOROMAP_DENSITY);
    int32_t density = density_slot ? static_cast<int32_t>(density_slot->value.number) : -1;
    // Nothing is thinned when the map has no RESOLUTION variable and no DENSITY= value was given.
    bool has_resolution = has_variable(map, "RESOLUTION");
    if (!has_resolution && density < 0) return;
    // If DENSITY= names a variable the map lacks, there are two outcomes. With no RESOLUTION
    // variable either, the step returns silently. Otherwise a warning is issued and the automatic
    // resolution from the output sizes is used instead.
    if (density_slot && !has_variable(map, "DENSITY")) {
        if (!has_resolution) return;
        issue_message(CATALOG_TERVO, MSG_DENSITY_VAR_MISSING);
        density = -1;
    }
    // A WHERE already active on the map takes precedence. An explicit density is reported as
    // ignored, while the automatic resolution is skipped without a message.
    if (table_attribute(map, TABLE_WHERE_ACTIVE) != 0) {
        if (density >= 0) issue_message(CATALOG_TERVO, MSG_DENSITY_IGNORED_FILTERED);
        return;
    }
    char text[32];
    int32_t length = 0;
    void* list = nullptr;
    if (density >= 0) {
        // For example, DENSITY=2 yields the filter text "density<=2". The 32-byte buffer holds
        // either prefix plus any int.
        length = format_to_buffer(text, sizeof text, "density<=%d", density);
    } else {
        int32_t level = detail_level_for_outputs(state->data_manager, &list);
        if (level >= 0) length = format_to_buffer(text, sizeof text, "resolution<=%d", level);
    }
    if (length > 0) {
        apply_filter(map, text, length);
        // The response data gets the same filter only when it is the same stored data set as the
        // map, so that its rows stay in step with the thinned polygons.
        if (state->response_data && same_stored_data_set(state->response_data, map))
            apply_filter(state->response_data, text, length);
    }
    // The output list is returned to the data manager even when no level was chosen from it.
    if (list) {
        MsgArg arg = arg_pointer(TAG_OUTPUT_LIST, list);
        send_object_message(state->data_manager, nullptr, MSG_FREE_OUTPUT_LIST, 1, &arg);
    }
}

int32_t write_map_identifier(HostObject* stream, const ParsedStatement* statement, ProcState* state) {
    // An explicit MAPID= variable is written by its map-data name. Otherwise the map must hold a
    // variable named ID; if it does not, a message naming the library and member is issued and
    // RC_ERROR is returned.
    if (int32_t mapid = slot_variable(statement, SLOT_CHOROMAP_MAPID)) {
        VariableInfo info{};
        if (int32_t status = get_variable_info(state->map_data, mapid, &info)) return status;
        write_text(stream, " mapid=");
        write_variable_reference(stream, info.name.text, variable_name_length(info), state);
        return 0;
    }
    if (!has_variable(state->map_data, "ID")) {
        DataSetName name{};
        get_dataset_info(state->map_data, &name, nullptr, nullptr, nullptr);
        issue_message(CATALOG_TERVO, MSG_NO_ID_IN_MAP_DATA, name.library, name.member.text);
        return RC_ERROR;
    }
    write_text(stream, " mapid=ID");
    return 0;
}

int32_t write_response_identifier(HostObject* stream, const ParsedStatement* statement, ProcState* state) {
    // Switching current_data to the response data persists after this call. write_response then
    // looks up RESPONSE= in the response data.
    state->current_data = state->response_data;
    if (int32_t id = slot_variable(statement, SLOT_CHOROMAP_ID)) return write_plot_role(stream, " id=", 4, nullptr, id, state);
    // Without ID=, the MAPID= variable's name is looked up in the map data and written by name as
    // the response-side identifier; without either, the literal column ID is used.
    if (int32_t mapid = slot_variable(statement, SLOT_CHOROMAP_MAPID)) {
        VariableInfo info{};
        if (int32_t status = get_variable_info(state->map_data, mapid, &info)) return status;
        return write_plot_role(stream, " id=", 4, name_string(info), 0, state);
    }
    return write_plot_role(stream, " id=", 4, make_string("ID", 2), 0, state);
}

int32_t write_continuous_response(HostObject* stream, const ParsedStatement* statement, ProcState* state,
                                  PlotStatementState* plot, const VariableInfo& info) {
    // The response is marked continuous up front, and this is cleared only when classified levels
    // replace it below.
    plot->continuous_response = 1;
    take_level_options(statement, state);
    HostString name = name_string(info);
    int32_t name_length = variable_name_length(info);
    bool done = false;
    // A RATTRID= range map that resolves for this variable takes precedence over levels and over
    // the plain ColorResponse.
    if (plot->rangemap_id_length > 0 &&
        resolve_range_map_ref(state, plot->rangemap_id, plot->rangemap_id_length, info.name.text, name_length)) {
        if (int32_t r = write_range_map_reference(stream, state, info.name.text, name_length, plot->rangemap_id,
                                                  plot->rangemap_id_length))
            return r;
        done = true;
    }
    if (!done && state->level_type > LEVEL_TYPE_NONE) {
        HostString attrvar = write_color_response_map(state);
        HostObject* map = state->response_map_stream;
        // The map stream is closed so that its size can be read, then reopened for writing.
        close_stream(map);
        int64_t size = stream_size(map);
        open_stream(map, 'O');
        // The stream holds the maps of earlier statements too: only a map of
        // this statement's own response gives it classes.
        if (size > 0 && attrvar) {
            // In the classified path, the response column is written as a role under its own name,
            // and colorResponse= then points at the attribute variable made for its classes.
            if (int32_t r = write_plot_role(stream, " ", 1, name, 0, state)) return r;
            write_text(stream, " colorResponse=");
            write_string(stream, state->string_manager_object, attrvar);
            // A classified response is drawn as groups, not as a continuous ramp.
            plot->continuous_response = 0;
            plot->grouped = 1;
            // The first statement to set a legend title keeps it; a later one only fills it if it
            // is still empty.
            if (!state->legend_title) state->legend_title = label_or_name(info);
            done = true;
        }
    }
    if (!done) {
        if (int32_t r = write_plot_role(stream, " ColorResponse=", 15, name, 0, state)) return r;
    }
    // The response name is stored on all three paths. response_label stays null when the variable
    // has no label, with no fallback to the name.
    state->response_name = name;
    state->response_label = info.label_length > 0 && info.label ? make_string(info.label, info.label_length) : nullptr;
    return 0;
}

// Whether an automatic group map will define the response's attribute
// variable in BY mode. The maps come from the scan of the plot data, which
// runs only when a plot of the step is grouped: an earlier one has set the
// group variable, or a later one names GROUP=; and it lists only variables
// the plot data holds. Without a map the response is written as a plain
// column.
bool group_maps_follow(const ParsedStatement* statement, const ProcState* state, const VariableInfo& info) {
    if (!state->plot_data_object || !has_variable(state->plot_data, info.name.text, variable_name_length(info)))
        return false;
    if (state->group_var_name) return true;
    // Only statements after this one are scanned for GROUP=. Earlier ones count only through
    // group_var_name already being set.
    for (const ParsedStatement* s = statement->next; s; s = s->next)
        if (is_plot_statement(statement_kind(s)) && slot_variable(s, SLOT_PLOT_GROUP) != 0) return true;
    return false;
}

int32_t write_discrete_response(HostObject* stream, const ParsedStatement* statement, ProcState* state,
                                PlotStatementState* plot, int32_t number, const VariableInfo& info) {
    // Level options have no effect on a discrete response; each given option is reported once by
    // name.
    if (given_option(statement, SLOT_CHOROMAP_LEVELTYPE))
        issue_message(CATALOG_TERVO, MSG_LEVELS_IGNORED_DISCRETE, "LEVELTYPE");
    if (given_option(statement, SLOT_CHOROMAP_NUMLEVELS))
        issue_message(CATALOG_TERVO, MSG_LEVELS_IGNORED_DISCRETE, "NUMLEVELS");
    int32_t name_length = variable_name_length(info);
    bool resolved = plot->attrmap_id_length > 0 &&
                    resolve_discrete_map_ref(state, plot->attrmap_id, plot->attrmap_id_length, info.name.text,
                                             name_length);
    // A plain column role is written unless a discrete ATTRID= map resolved, or BY mode (by_groups
    // == 1) has group maps that will define the attribute variable. For example, with BY mode, no
    // ATTRID= and a later GROUP=, the response is written through a reference with resolved false.
    if (!resolved && (state->by_groups != 1 || !group_maps_follow(statement, state, info))) {
        if (int32_t r = write_plot_role(stream, " colorGroup=", 12, nullptr, number, state)) return r;
    } else if (int32_t r = write_through_reference(stream, state, " colorGroup=", info.name.text, name_length, resolved,
                                                   plot->attrmap_id, plot->attrmap_id_length)) {
        return r;
    }
    plot->grouped = 1;
    if (!state->legend_title) state->legend_title = label_or_name(info);
    return 0;
}

int32_t write_response(HostObject* stream, const ParsedStatement* statement, ProcState* state,
                       PlotStatementState* plot) {
    // A statement without RESPONSE= writes nothing and still succeeds.
    int32_t number = slot_variable(statement, SLOT_CHOROMAP_RESPONSE);
    if (!number) return 0;
    VariableInfo info{};
    if (int32_t status = get_variable_info(state->current_data, number, &info)) return status;
    // The group number and type are recorded for every response. The response number is recorded
    // only when it is numeric.
    state->group_var_number = number;
    state->group_var_type = info.type;
    if (info.type == VARIABLE_NUMERIC) state->response_var_number = number;
    if (state->response_data) state->current_data = state->response_data;
    // Numeric responses are continuous unless the DISCRETE flag is set; character responses are
    // always discrete.
    if (info.type == VARIABLE_NUMERIC && !statement_flag(statement->flags, FLAG_CHOROMAP_DISCRETE))
        return write_continuous_response(stream, statement, state, plot, info);
    return write_discrete_response(stream, statement, state, plot, number, info);
}

void release_color_list(ProcState* state) {
    // Items are cleared before the list is released. The pointer is then nulled, so repeated calls
    // do nothing.
    if (!state->color_model_colors) return;
    clear_items(state->color_model_colors);
    release_object(state->color_model_colors);
    state->color_model_colors = nullptr;
}

}  // namespace

int32_t write_color_model(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream) {
    const OptionSlot* style = given_option(statement, SLOT_PLOT_COLORMODEL_STYLE);
    const OptionSlot* colors = given_option(statement, SLOT_PLOT_COLORMODEL_COLORS);
    // With neither COLORMODEL style nor colours given, nothing is written. When both are given,
    // the named style wins and the colour list is never read.
    if (!style && !colors) return 0;
    take_level_options(statement, state);
    if (style) {
        const char* text = static_cast<const char*>(style->data);
        write_text(stream, " ColorModel=");
        write_text(stream, text, style->value.length);
        // The style name is kept in the state, along with the text written.
        state->color_model_name = make_string(text, style->value.length);
        // The named ramp replaces a list of an earlier statement, so that
        // this statement's ranges are colored from the ramp it names.
        if (plot->kind == PLOT_REGION && state->response_data) release_color_list(state);
        return 0;
    }
    int32_t count = count_list_items(colors);
    // A colour list for the region's response classes is collected only for a region layer that
    // has response data and a data manager.
    if (plot->kind == PLOT_REGION && state->response_data && state->data_manager) {
        HostObject* list = create_object(list_factory_of(state->data_manager), "collection", "list");
        if (list) {
            // An earlier statement's list gives way to this one.
            release_color_list(state);
            state->color_model_colors = list;
        }
    }
    write_text(stream, " ColorModel=(");
    for (int32_t i = 0; i < count; ++i) {
        int64_t length = 0;
        const char* text = get_list_item(colors, i, &length);
        char code[CX_CODE_LENGTH];
        // A missing item is converted as empty text, so every position still writes a code.
        color_to_cx(text ? text : "", text ? length : 0, code);
        write_text(stream, code, CX_CODE_LENGTH);
        write_text(stream, " ");
        // Codes are collected in the order written, one per listed colour.
        if (state->color_model_colors && plot->kind == PLOT_REGION && state->response_data)
            add_item(state->color_model_colors, arg_string(0, make_string(code, CX_CODE_LENGTH)));
    }
    write_text(stream, ")");
    return 0;
}

int32_t write_region_piece(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream) {
    // The data reference follows whichever data set is current on entry. The response identifier
    // then switches current_data, so the order of these steps matters.
    bool on_response = state->response_data && state->current_data == state->response_data;
    write_text(stream, on_response ? " dataID=RESPONSEDATA" : " dataID=__MAP__");
    // Thinning runs before the identifiers, and a failed map identifier stops the piece before any
    // response text.
    apply_level_of_detail(statement, state);
    if (int32_t r = write_map_identifier(stream, statement, state)) return r;
    if (state->response_data) {
        if (int32_t r = write_response_identifier(stream, statement, state)) return r;
    }
    return write_response(stream, statement, state, plot);
}
