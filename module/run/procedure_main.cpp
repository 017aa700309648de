// The procedure's run: called by the host once per TERVO step, with no
// arguments. Every end of the run goes through clean_up, which undoes what
// the run changed and sets the step's return code.
#include <cmath>
#include <cstring>

#include "host/allocation.h"
#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "legends/legend_writers.h"
#include "plots/plot_writer.h"
#include "run/run_steps.h"
#include "run/statement_parse.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

constexpr int32_t HOST_NOT_SET = static_cast<int32_t>(0x80002011u);

struct Run {
    ProcState state;
    RunLocals locals;
};

DataHandle data_option(const ParsedStatement* s, int slot) {
    return s->options[slot].kind != OPTION_NOT_GIVEN ? s->options[slot].value.handle : nullptr;
}

bool end_run(Run& r, int32_t code) {
    r.locals.return_code = code;
    return false;
}

HostAllocator* factory_allocator(Run& r) { return r.locals.root_factory->allocator; }

// ------------------------------------------------------------------ set-up and parse

bool set_up_and_parse(Run& r) {
    RunLocals& l = r.locals;
    init_parse_result();
    if (!step_parse_result()) return end_run(r, RC_NO_MEMORY);
    if (!host_platform_supported()) {
        issue_message(CATALOG_TERVO, MSG_WRONG_PLATFORM, "TERVO");
        return end_run(r, RC_ERROR);
    }
    l.nldec_was_on = get_boolean_option("NLDECSEPARATOR") > 0;
    if (l.nldec_was_on) set_boolean_option("NLDECSEPARATOR", 0);

    char mode[8];
    char* mode_ptr = mode;
    int64_t mode_length = sizeof mode;
    if (get_option_value_by_id(0, 4429, 0, 0, 0, &mode_ptr, &mode_length, 0,
                               g_host_context->current_task->kernel) != 0)
        return end_run(r, RC_STOPPED);
    if (mode_length == 3 && std::memcmp(mode, "ANY", 3) == 0) l.name_literals = 1;

    GrammarDescriptor* grammar = build_statement_grammar();
    if (!grammar) return end_run(r, RC_NO_MEMORY);
    parse_statements(grammar, 0);

    ParseResult* result = step_parse_result();
    if (result->status != 0) return end_run(r, result->status);
    if (!result->proc_statement) return end_run(r, RC_OK);
    l.proc_statement = result->proc_statement;
    return true;
}

// ------------------------------------------------------------------ the data manager

bool create_manager(Run& r) {
    RunLocals& l = r.locals;
    const ParsedStatement* proc = l.proc_statement;
    DataHandle map = data_option(proc, SLOT_PROC_MAPDATA);
    DataHandle response = data_option(proc, SLOT_PROC_MAPRESPDATA);
    DataHandle plot = data_option(proc, SLOT_PROC_PLOTDATA);
    int64_t probe = 0;
    if (map) {
        probe = table_attribute(map, TABLE_IS_VIEW);
    } else if (!response && !plot) {
        issue_message(CATALOG_TERVO, MSG_NO_DATA_SET);
        return end_run(r, RC_STOPPED);
    }
    if (probe == 0 && response) probe = table_attribute(response, TABLE_IS_VIEW);
    if (probe == 0 && plot) probe = table_attribute(plot, TABLE_IS_VIEW);

    HostObject* root = nullptr;
    int32_t status = get_root_object(&root);
    if (status != 0 || !root) {
        report_status(0, status);
        return end_run(r, RC_STOPPED);
    }
    l.root_factory = root;
    MsgArg extras[] = {arg_flag(TAG_MANAGER_OPTION_2481, 1), arg_flag(TAG_MANAGER_OPTION_6795, probe == 0)};
    r.state.data_manager = create_object(root, "zim", "manager", extras, 2);
    if (!r.state.data_manager) return end_run(r, RC_STOPPED);

    MsgArg flag = arg_flag(PROP_MANAGER_RUN_FLAG, 0);
    get_properties(r.state.data_manager, 1, &flag);
    l.saved_run_flag = flag.value.f.flag;
    flag = arg_flag(PROP_MANAGER_RUN_FLAG, 1);
    set_properties(r.state.data_manager, 1, &flag);
    return true;
}

// ------------------------------------------------------------------ first pass

bool first_pass(Run& r) {
    RunLocals& l = r.locals;
    l.auto_legend = 1;
    for (ParsedStatement* s = l.proc_statement->next; s; s = s->next) {
        StatementKind kind = statement_kind(s);
        switch (kind) {
        case STATEMENT_CHOROMAP:
            l.base_map_kinds |= 1;
            if (!l.chosen_choromap || given_option(s, SLOT_CHOROMAP_RESPONSE)) l.chosen_choromap = s;
            break;
        case STATEMENT_OPENSTREETMAP:
            l.base_map_kinds |= 2;
            break;
        case STATEMENT_ESRI:
            l.base_map_kinds |= 4;
            break;
        case STATEMENT_KEYLEGEND:
            l.auto_legend = 0;
            l.key_legend_count += 1;
            break;
        case STATEMENT_GRADLEGEND:
            l.auto_legend = 0;
            if (l.grad_legend_count == 4) {
                issue_message(CATALOG_TERVO, MSG_TOO_MANY_GRADLEGENDS);
                break;
            }
            place_gradient_legend(l, s);
            l.grad_legend_count += 1;
            break;
        default:
            break;
        }
        if (is_plot_statement(kind)) l.has_plots = 1;
        if (kind == STATEMENT_TEXT) l.has_text = 1;
    }
    if (l.base_map_kinds == 0) {
        issue_message(CATALOG_TERVO, MSG_NO_MAP_STATEMENT);
        return end_run(r, RC_ERROR);
    }
    if ((l.base_map_kinds & 6) && !(l.base_map_kinds & 1) && !l.has_plots && !l.has_text) {
        issue_message(CATALOG_TERVO, MSG_BASE_MAP_ALONE);
        return end_run(r, RC_ERROR);
    }
    if (!l.has_plots && !(l.base_map_kinds & 1)) l.auto_legend = 0;
    l.has_choromap = l.base_map_kinds & 1;
    return true;
}

// ------------------------------------------------------------------ data sets and their checks

HostObject* create_data_object(Run& r, HostString name) {
    MsgArg extras[] = {arg_int(TAG_DATA_OPTION_148, -1), arg_string(TAG_NAME, name), arg_string(TAG_LABEL, name)};
    return create_object(r.state.data_manager, "ruv", "data", extras, 3);
}

bool check_response_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    ps.response_data = data_option(l.proc_statement, SLOT_PROC_MAPRESPDATA);
    if (l.has_choromap && ps.response_data) {
        DataSetName& n = l.response_dataset_name;
        get_dataset_name_and_count(ps.response_data, &n, nullptr, nullptr, &l.response_count);
        if (!given_option(l.chosen_choromap, SLOT_CHOROMAP_RESPONSE)) {
            issue_message(CATALOG_TERVO, MSG_RESPONSE_DATA_UNUSED, n.library, &n.member);
            ps.response_data = nullptr;
            return true;
        }
        if (l.response_count == 0) {
            issue_message(CATALOG_TERVO, MSG_RESPONSE_DATA_EMPTY, n.library, &n.member);
            return end_run(r, RC_ERROR);
        }
    }
    if (ps.response_data) {
        ps.response_data_object = create_data_object(r, make_string("RESPONSEDATA", 12));
        if (!ps.response_data_object) return end_run(r, RC_STOPPED);
    }
    return true;
}

bool escape_option(Run& r, int slot, const char* what, HostString* out) {
    const OptionSlot* o = given_option(r.locals.proc_statement, slot);
    if (!o) return true;
    *out = escape_template_text(static_cast<const char*>(o->data), o->value.length);
    if (*out) return true;
    issue_message(CATALOG_TERVO, MSG_OPTION_TEXT_UNUSABLE, what);
    return end_run(r, RC_ERROR);
}

bool check_plot_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    DataHandle plot = data_option(l.proc_statement, SLOT_PROC_PLOTDATA);
    if (!l.has_plots && !l.has_text) {
        ps.plot_data = nullptr;
        if (plot) {
            DataSetName n;
            get_dataset_name(plot, &n, nullptr, nullptr);
            issue_message(CATALOG_TERVO, MSG_PLOT_DATA_UNUSED, n.library, &n.member);
        }
        return true;
    }
    ps.plot_data = plot;
    if (!plot) return true;
    if (!escape_option(r, SLOT_PROC_PLOTCS, "PLOTCS", &l.plot_cs)) return false;
    ps.plot_data_object = create_data_object(r, make_string("PLOTDATA", 8));
    if (!ps.plot_data_object) return end_run(r, RC_STOPPED);
    if (table_attribute(plot, TABLE_HAS_VARIABLES) == 0) {
        issue_message(CATALOG_PLOT_DATA, MSG_PLOT_DATA_NO_VARIABLES);
        return end_run(r, RC_STOPPED);
    }
    int64_t count;
    if (table_attribute(plot, TABLE_WHERE_ACTIVE) != 0 || table_attribute(plot, TABLE_COUNT_EXACT) == 0) {
        get_variable_count(plot);
        count = table_attribute(plot, TABLE_FILTERED_COUNT);
    } else {
        count = table_attribute(plot, TABLE_STORED_COUNT);
        if (count == 0) {
            DataSetName n;
            get_dataset_name(plot, &n, nullptr, nullptr);
            issue_message(CATALOG_TERVO, MSG_PLOT_DATA_EMPTY, n.library, &n.member);
            return end_run(r, RC_ERROR);
        }
    }
    int64_t cap = table_attribute(plot, TABLE_OBS_CAP);
    if (cap >= 0 && cap < count) count = cap;
    if (count == 0) return end_run(r, RC_OK);
    return true;
}

void set_name(NameField& field, const char* text, int length) {
    field.length = static_cast<int16_t>(length);
    copy_padded(text, length, field.text, NAME_MAX_LENGTH);
}

// Looks up the first of `names` that the map data has.
bool find_first_variable(DataHandle data, const char* const* names, int count, NameField& out) {
    for (int i = 0; i < count; ++i) {
        int32_t number = 0;
        int len = static_cast<int>(std::strlen(names[i]));
        if (find_variable(data, names[i], len, &number, 0) == 0) {
            set_name(out, names[i], len);
            return true;
        }
    }
    return false;
}

bool is_coordinate_prefix(const char* name, int length) {
    static const char* const words[] = {"LAT", "LATITUDE", "LONG", "LON", "LONGITUDE"};
    for (const char* w : words)
        if (length <= static_cast<int>(std::strlen(w)) && std::memcmp(w, name, static_cast<size_t>(length)) == 0)
            return true;
    return false;
}

// Whether two data set names are the same without regard to case: library,
// member and member type. An empty member matches nothing; members of
// different stored lengths are equal when their trimmed texts are.
bool same_data_set_name_nocase(const DataSetName& a, const DataSetName& b) {
    if (a.member.length == 0) return false;
    if (!texts_equal_nocase(a.library, 8, b.library, 8)) return false;
    bool members;
    if (a.member.length == b.member.length) {
        members = texts_equal_nocase(a.member.text, a.member.length, b.member.text, b.member.length);
    } else {
        int64_t ta = trimmed_length(a.member.text, a.member.length);
        int64_t tb = trimmed_length(b.member.text, b.member.length);
        members = ta == tb && texts_equal_nocase(a.member.text, static_cast<int32_t>(ta), b.member.text,
                                                  static_cast<int32_t>(tb));
    }
    return members && texts_equal_nocase(a.member_type, 8, b.member_type, 8);
}

bool check_identifiers(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    const DataSetName& m = l.map_dataset_name;
    const DataSetName& resp = l.response_dataset_name;
    int32_t number = 0;
    VariableInfo map_info{}, id_info{};
    if (find_variable(ps.map_data, l.mapid_name.text, l.mapid_name.length, &number, 0) != 0) {
        issue_message(CATALOG_TERVO, MSG_MAPID_NOT_FOUND, &l.mapid_name, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    if (get_variable_info(ps.map_data, number, &map_info) != 0) {
        issue_message(CATALOG_TERVO, MSG_MAPID_INFO_MISSING, &l.mapid_name, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    const OptionSlot* id = given_option(l.chosen_choromap, SLOT_CHOROMAP_ID);
    bool described;
    if (id) {
        int32_t var = static_cast<const int32_t*>(id->data)[0];
        described = get_variable_info(ps.response_data, var, &id_info) == 0;
        if (described) set_name(l.id_name, id_info.name.text, id_info.name.length);
    } else {
        l.id_name = l.mapid_name;
        if (find_variable(ps.response_data, l.id_name.text, l.id_name.length, &number, 0) != 0) {
            issue_message(CATALOG_TERVO, MSG_ID_NOT_FOUND, &l.id_name, resp.library, &resp.member);
            return end_run(r, RC_ERROR);
        }
        described = get_variable_info(ps.response_data, number, &id_info) == 0;
    }
    if (!described) {
        issue_message(CATALOG_TERVO, MSG_ID_INFO_MISSING, &l.id_name, resp.library, &resp.member);
        return end_run(r, RC_ERROR);
    }
    l.id_checked = 1;
    if (map_info.type != id_info.type) {
        int message = map_info.type == VARIABLE_CHARACTER ? MSG_MAPID_CHARACTER_ID_NUMERIC : MSG_MAPID_NUMERIC_ID_CHARACTER;
        issue_message(CATALOG_TERVO, message, &l.mapid_name, m.library, &m.member, &l.id_name, resp.library,
                      &resp.member);
        return end_run(r, RC_ERROR);
    }
    return true;
}

bool check_map_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    ps.map_data = data_option(l.proc_statement, SLOT_PROC_MAPDATA);
    if (!ps.map_data) return true;
    DataSetName& m = l.map_dataset_name;
    get_dataset_name_and_count(ps.map_data, &m, nullptr, nullptr, &l.map_count);
    if (!l.has_choromap) {
        issue_message(CATALOG_TERVO, MSG_MAP_DATA_UNUSED, m.library, &m.member);
        ps.map_data = nullptr;
        return true;
    }
    if (table_attribute(ps.map_data, TABLE_IS_VIEW) != 0) {
        issue_message(CATALOG_TERVO, MSG_MAP_DATA_IS_VIEW, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    char label[25];
    int32_t label_length = get_message_text(label, sizeof label, CATALOG_TERVO, TEXT_MAP_DATA_LABEL);
    l.map_data_label = make_string(label, label_length > 0 ? label_length : 0);
    if (!escape_option(r, SLOT_PROC_MAPCS, "MAPCS", &l.map_cs)) return false;
    ps.map_data_object = create_data_object(r, l.map_data_label);
    if (!ps.map_data_object) return end_run(r, RC_STOPPED);
    if (l.map_count == 0) {
        issue_message(CATALOG_TERVO, MSG_MAP_DATA_EMPTY, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    if (ps.response_data && same_data_set_name_nocase(l.response_dataset_name, m)) {
        issue_message(CATALOG_TERVO, MSG_RESPONSE_IS_MAP_DATA, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }

    OptionSlot* mapid = &l.chosen_choromap->options[SLOT_CHOROMAP_MAPID];
    if (mapid->kind != OPTION_NOT_GIVEN) {
        VariableInfo info{};
        int32_t var = static_cast<const int32_t*>(mapid->data)[0];
        if (get_variable_info(ps.map_data, var, &info) != 0) return end_run(r, RC_STOPPED);
        if (is_coordinate_prefix(info.name.text, info.name.length)) {
            write_log_line("NOTE: Cannot use %.*s for the MAPID variable.  Using ID instead.",
                           static_cast<int>(info.name.length), info.name.text);
            int32_t id_number = 0;
            if (find_variable(ps.map_data, "ID", 2, &id_number, 0) != 0) {
                issue_message(CATALOG_TERVO, MSG_NO_ID_IN_MAP_DATA, m.library, m.member.text);
                return end_run(r, RC_ERROR);
            }
            // The writers take the MAPID variable from the slot.
            const_cast<int32_t*>(static_cast<const int32_t*>(mapid->data))[0] = id_number;
            set_name(l.mapid_name, "ID", 2);
        } else {
            set_name(l.mapid_name, info.name.text, info.name.length);
        }
    } else {
        set_name(l.mapid_name, "ID", 2);
    }
    l.mapid_set = 1;

    static const char* const longitudes[] = {"LONG", "LON", "LONGITUDE", "X"};
    static const char* const latitudes[] = {"LAT", "LATITUDE", "Y"};
    if (!find_first_variable(ps.map_data, longitudes, 4, l.longitude_name) ||
        !find_first_variable(ps.map_data, latitudes, 3, l.latitude_name)) {
        issue_message(CATALOG_TERVO, MSG_MAP_COORDINATES_MISSING, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    issue_message(CATALOG_TERVO, MSG_MAP_COORDINATES_USED, &l.latitude_name, &l.longitude_name, m.library, &m.member);

    if (ps.response_data && ps.response_data != ps.map_data && l.chosen_choromap) return check_identifiers(r);
    return true;
}

// ------------------------------------------------------------------ streams and collections

HostObject* new_collection(Run& r, const char* kind) { return create_object(r.locals.root_factory, "collection", kind); }

bool create_streams_and_collections(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    HostObject** streams[] = {&l.main_stream,     &l.plot_stream,  &l.attribute_map_stream,     &ps.response_map_stream,
                              &l.legend_stream,   &l.continuous_legend_stream, &l.title_stream, &l.footnote_stream};
    for (HostObject** s : streams) {
        *s = create_object(l.root_factory, "ruv", "stream_memory");
        if (!*s) return end_run(r, RC_STOPPED);
        open_stream(*s, 'O');
    }
    if (ps.plot_data && !(ps.plot_columns = new_collection(r, "list"))) return end_run(r, RC_STOPPED);
    if (ps.response_data && !(ps.response_columns = new_collection(r, "list"))) return end_run(r, RC_STOPPED);
    if (ps.map_data && !ps.response_data && !(ps.map_columns = new_collection(r, "list")))
        return end_run(r, RC_STOPPED);
    HostObject** arrays[] = {&ps.legend_entries,  &ps.gradient_legend_entries, &ps.name_use_counts,
                             &ps.discrete_map_vars, &ps.attrvar_names,         &ps.range_map_vars,
                             &ps.attrvar_list,    &ps.discrete_map_ids,        &ps.range_map_ids};
    for (HostObject** a : arrays)
        if (!(*a = new_collection(r, "associativearray"))) return end_run(r, RC_STOPPED);
    ps.string_manager_object = create_object(l.root_factory, "ruv", "string_manager");
    if (!ps.string_manager_object) return end_run(r, RC_STOPPED);
    ps.by_groups = statement_flag(l.proc_statement->flags, FLAG_PROC_BY_GROUPS);
    if (ps.by_groups && !(l.dynamic_title_names = new_collection(r, "associativearray")))
        return end_run(r, RC_STOPPED);
    return true;
}

void replace_image_format(RunLocals& l) {
    GraphicsSettings* g = l.graphics_settings;
    int64_t n = g->format_length;
    const char* f = g->format_text;
    if (!f) return;
    bool three = n == 3 && (std::memcmp(f, "SVG", 3) == 0 || std::memcmp(f, "PDF", 3) == 0 ||
                            std::memcmp(f, "EMF", 3) == 0);
    bool longer = n > 3 && (std::memcmp(f, "PDF", 3) == 0 || std::memcmp(f, "EMF", 3) == 0);
    bool is_static = n == 6 && std::memcmp(f, "STATIC", 6) == 0;
    if (!three && !longer && !is_static) return;
    if (three) issue_message(CATALOG_TERVO, MSG_IMAGE_FORMAT_REPLACED, 3, f);
    // Only the first 32 characters are kept; the host's text beyond them is
    // left as it is, so putting those back restores the whole format.
    l.saved_format_length = static_cast<int32_t>(n);
    std::memcpy(l.saved_format, f, static_cast<size_t>(n < 32 ? n : 32));
    l.format_saved = 1;
    std::memcpy(g->format_text, "PNG", 3);
    g->format_length = 3;
}

bool check_attribute_map(Run& r, int slot, const char* option, const char* second, int missing_message,
                         int32_t* valid) {
    DataHandle data = data_option(r.locals.proc_statement, slot);
    if (!data) return false;
    if (table_attribute(data, TABLE_IS_VIEW) != 0) {
        issue_message(CATALOG_TERVO, MSG_ATTRMAP_IS_VIEW, option);
        return false;
    }
    int32_t n1 = 0, n2 = 0;
    if (find_variable(data, "ID", 2, &n1, 0) == 0 &&
        find_variable(data, second, static_cast<int64_t>(std::strlen(second)), &n2, 0) == 0) {
        // A numeric ID has no text to name a map by.
        VariableInfo id{};
        if (get_variable_info(data, n1, &id) == 0 && id.type == VARIABLE_NUMERIC) {
            issue_message(CATALOG_TERVO, MSG_ATTRMAP_ID_NOT_CHARACTER, option);
            return false;
        }
        *valid = 1;
        return true;
    }
    issue_message(CATALOG_TERVO, missing_message);
    return false;
}

bool prepare_output(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    auto* settings = static_cast<OutputSettingsRecord*>(get_output_settings(0));
    if (settings) {
        l.graphics_settings = &settings->graphics;
        l.saved_render_check = l.graphics_settings->render_check_word;
        l.render_check_saved = 1;
        if (!statement_flag(l.proc_statement->flags, FLAG_PROC_DISABLE_CRENDER_CHECK))
            l.graphics_settings->render_check_word = 1;
        replace_image_format(l);
    }

    char path[8];
    int64_t path_length = 0;
    int32_t status = get_environment_value("KAV_RUVG_CRENDER_PATH", 21, path, sizeof path, &path_length);
    if (status != 0 && status != HOST_NOT_SET) {
        issue_message(CATALOG_TERVO, MSG_RENDER_PATH_UNREADABLE);
        return end_run(r, status);
    }

    check_attribute_map(r, SLOT_PROC_DATTRMAP, "DATTRMAP", "VALUE", MSG_DATTRMAP_VARIABLES_MISSING, &ps.dattrmap_valid);
    check_attribute_map(r, SLOT_PROC_RATTRMAP, "RATTRMAP", "MIN", MSG_RATTRMAP_VARIABLES_MISSING, &ps.rattrmap_valid);
    // The range ids are collected whether or not there is a DATTRMAP= data
    // set: without them no RATTRID= could ever be accepted.
    HostObject* data_object = ps.plot_data_object ? ps.plot_data_object : ps.response_data_object;
    if (data_object && (ps.dattrmap_valid || ps.rattrmap_valid)) {
        ps.current_data_object = data_object;
        if (ps.dattrmap_valid)
            collect_attr_map_ids(l.root_factory, data_option(l.proc_statement, SLOT_PROC_DATTRMAP), &ps,
                                 ps.discrete_map_ids);
        if (ps.rattrmap_valid)
            collect_attr_map_ids(l.root_factory, data_option(l.proc_statement, SLOT_PROC_RATTRMAP), &ps,
                                 ps.range_map_ids);
    }

    if (statement_flag(l.proc_statement->flags, FLAG_PROC_CYCLEATTRS)) {
        ps.cycle_mode = 1;
        ps.graphdata_index = 1;
    } else if (!statement_flag(l.proc_statement->flags, FLAG_PROC_NOCYCLEATTRS)) {
        ps.cycle_mode = classify_plot_overlay(l.proc_statement);
        ps.graphdata_index = 1;
    }
    return true;
}

// ------------------------------------------------------------------ second pass: the writers

bool second_pass(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    for (ParsedStatement* s = l.proc_statement->next; s; s = s->next) {
        std::memcpy(ps.statement_flags, s->flags, sizeof ps.statement_flags);
        if (l.name_literals) set_statement_flag(ps.statement_flags, FLAG_NAME_LITERAL_MODE);
        int32_t result = 0;
        switch (statement_kind(s)) {
        case STATEMENT_SERIES:
            if (ps.plot_data && table_attribute(ps.plot_data, TABLE_IS_VIEW) != 0) {
                DataSetName n;
                get_dataset_name(ps.plot_data, &n, nullptr, nullptr);
                issue_message(CATALOG_TERVO, MSG_SERIES_DATA_IS_VIEW, n.library, &n.member);
                return end_run(r, RC_ERROR);
            }
            result = write_plot_statement(s, &ps, l.plot_stream);
            break;
        case STATEMENT_CHOROMAP:
        case STATEMENT_BUBBLE:
        case STATEMENT_SCATTER:
        case STATEMENT_TEXT:
            result = write_plot_statement(s, &ps, l.plot_stream);
            break;
        case STATEMENT_OPENSTREETMAP:
            if (l.base_map_seen) {
                issue_message(CATALOG_TERVO, MSG_SECOND_OPENSTREETMAP);
                continue;
            }
            l.base_map_seen = 1;
            l.map_provider = make_string("OpenStreetMapProvider", 21);
            result = write_plot_statement(s, &ps, l.plot_stream);
            break;
        case STATEMENT_ESRI: {
            if (l.base_map_seen) {
                issue_message(CATALOG_TERVO, MSG_SECOND_ESRIMAP);
                continue;
            }
            l.base_map_seen = 1;
            l.map_provider = make_string("EsriMapProvider", 15);
            const OptionSlot* url = given_option(s, SLOT_ESRIMAP_URL);
            l.base_map_url = url ? make_string(static_cast<const char*>(url->data), url->value.length)
                                 : make_string("", 0);
            result = write_plot_statement(s, &ps, l.plot_stream);
            break;
        }
        case STATEMENT_KEYLEGEND:
            result = write_discrete_legend(s, &ps, l.legend_stream, l.key_legend_count, l.key_legend_index);
            if (result == 0) l.key_legend_index += 1;
            break;
        case STATEMENT_GRADLEGEND:
            if (l.grad_legend_index < 4)
                write_continuous_legend(s, &ps, l.continuous_legend_stream, l.grad_legend_count,
                                        l.grad_legend_index);
            l.grad_legend_index += 1;
            break;
        default:
            break;
        }
        if (result != 0) return end_run(r, result);
    }
    return true;
}

// ------------------------------------------------------------------ after the second pass

void legends_titles_and_maps(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    if (!statement_flag(l.proc_statement->flags, FLAG_PROC_NOAUTOLEGEND) && l.auto_legend)
        write_automatic_legends(&ps, l.legend_stream, l.continuous_legend_stream);
    write_titles_and_footnotes(&ps, l.title_stream, l.footnote_stream, l.dynamic_title_names);

    if (ps.by_groups && ps.group_var_name && ps.plot_data_object) {
        ps.lookup_data = ps.plot_data;
        scan_data_values(l.root_factory, &ps, nullptr, 1);
        MsgArg args[] = {arg_string(TAG_COLUMN_NAME, ps.group_var_name), arg_pointer(TAG_VALUE_ADDRESS, nullptr),
                         arg_int(TAG_LENGTH, 0)};
        send_object_message(ps.plot_data_object, nullptr, MSG_DESCRIBE_COLUMN, 3, args);
    }
    if (l.name_literals) set_statement_flag(ps.statement_flags, FLAG_NAME_LITERAL_MODE);
    HostObject* data_object = ps.plot_data_object ? ps.plot_data_object : ps.response_data_object;
    if (ps.rattrmap_valid && data_object) {
        ps.current_data_object = data_object;
        write_range_attr_maps(l.root_factory, data_option(l.proc_statement, SLOT_PROC_RATTRMAP), &ps,
                              l.attribute_map_stream);
    }
    if (ps.dattrmap_valid && data_object) {
        ps.current_data_object = data_object;
        write_discrete_attr_maps(l.root_factory, data_option(l.proc_statement, SLOT_PROC_DATTRMAP), &ps,
                                 l.attribute_map_stream);
    }
    if (ps.by_groups)
        write_group_attr_maps(&ps, l.attribute_map_stream,
                              statement_flag(l.proc_statement->flags, FLAG_PROC_CYCLEATTRS) ? 0x80 : 0);
}

// ------------------------------------------------------------------ template composition

void copy_stream(Run& r, HostObject* from, int64_t size) {
    if (size <= 0) return;
    HostObject* main = r.locals.main_stream;
    open_stream(from, 'I');
    int64_t got = 0;
    read_text(from, r.locals.template_buffer, size, &got);
    write_text(main, r.locals.template_buffer, got);
    close_stream(from);
}

bool compose_template(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    HostObject* order[] = {l.plot_stream,          l.title_stream,  l.footnote_stream, l.attribute_map_stream,
                           ps.response_map_stream, l.continuous_legend_stream, l.legend_stream};
    int64_t sizes[7];
    int64_t largest = 0;
    for (int i = 0; i < 7; ++i) {
        close_stream(order[i]);
        sizes[i] = stream_size(order[i]);
        if (sizes[i] > largest) largest = sizes[i];
    }
    int64_t plot = sizes[0], title = sizes[1], footnote = sizes[2], attrmap = sizes[3], respmap = sizes[4],
            contlegend = sizes[5], legend = sizes[6];
    l.template_buffer = static_cast<char*>(host_alloc(factory_allocator(r), static_cast<uint64_t>(largest)));
    if (!l.template_buffer) return end_run(r, RC_NO_MEMORY);
    l.template_buffer_size = largest;

    HostObject* main = l.main_stream;
    write_text(main, "define statgraph tervo;");
    if (ps.by_groups) {
        write_text(main, "dynamic __BYLINE__;");
        if (l.dynamic_title_names && item_count(l.dynamic_title_names) > 0) {
            write_text(main, "dynamic");
            HostObject* it = get_iterator(l.dynamic_title_names);
            for (int32_t more = it ? iterator_first(it) : 0; more > 0; more = iterator_next(it)) {
                MsgArg key = arg_string(PROP_ITERATOR_KEY, nullptr);
                iterator_key(it, &key);
                const char* text = nullptr;
                int64_t length = 0;
                get_string_text(ps.string_manager_object, key.value.string, &text, &length);
                write_text(main, " ");
                write_text(main, text, length);
            }
            if (it) release_object(it);
            write_text(main, ";");
        }
    }
    write_text(main, "begingraph /");
    write_style_attributes(l.proc_statement->next, main);
    write_text(main, ";");
    copy_stream(r, l.attribute_map_stream, attrmap);
    copy_stream(r, ps.response_map_stream, respmap);
    copy_stream(r, l.title_stream, title);
    write_text(main, "layout overlaymap");
    if (title > 0 || footnote > 0) {
        write_text(main, " /");
        write_text(main, title > 0 && footnote > 0 ? " pad=(top=5 bottom=5)"
                         : title > 0               ? " pad=(top=5)"
                                                   : " pad=(bottom=5)");
    }
    write_text(main, ";");
    copy_stream(r, l.plot_stream, plot);
    copy_stream(r, l.continuous_legend_stream, contlegend);
    write_text(main, "endlayout;");
    copy_stream(r, l.footnote_stream, footnote);
    if (legend > 0) {
        write_text(main, "layout GlobalLegend;");
        copy_stream(r, l.legend_stream, legend);
        write_text(main, "endlayout;");
    }
    write_text(main, "endgraph;");
    write_text(main, "end;");

    close_stream(main);
    int64_t size = stream_size(main);
    if (size > 0) {
        HostAllocator* a = factory_allocator(r);
        a->free(a, l.template_buffer, static_cast<uint64_t>(l.template_buffer_size), 0);
        // One byte more than the text, so that the text can be traced as a
        // terminated string.
        l.template_buffer = static_cast<char*>(host_alloc_flags(a, static_cast<uint64_t>(size) + 1, ALLOC_BASE | ALLOC_ZERO));
        l.template_buffer_size = size + 1;
        if (!l.template_buffer) return end_run(r, RC_NO_MEMORY);
        open_stream(main, 'I');
        int64_t got = 0;
        read_text(main, l.template_buffer, size, &got);
        l.template_length = static_cast<int32_t>(got);
        close_stream(main);
    }
    return true;
}

// ------------------------------------------------------------------ submission: compile, graph request and render

void add_pair(MsgArg* items, int32_t& n, const char* name, HostString value) {
    items[n++] = arg_string(TAG_DYNAMIC_NAME, make_string(name, -1));
    items[n++] = arg_string(TAG_DYNAMIC_VALUE, value);
}

HostString name_string(const NameField& f) { return make_string(f.text, f.length); }

// The template to the trace and the TMPLOUT= file; the graph's description.
void write_template_copies(Run& r) {
    RunLocals& l = r.locals;
    if (module_traced("kavtervo")) write_log_text("%*s", l.template_length, l.template_buffer);

    if (const OptionSlot* out = given_option(l.proc_statement, SLOT_PROC_TMPLOUT)) {
        const char* name = static_cast<const char*>(out->data);
        write_template_file(l.root_factory, out->value.length, name, l.template_buffer, l.template_length);
        issue_message(CATALOG_TERVO, MSG_TEMPLATE_FILE_NAME, out->value.length, name);
    }

    if (const OptionSlot* d = given_option(l.proc_statement, SLOT_PROC_DESCRIPTION)) {
        l.description = make_string(static_cast<const char*>(d->data), d->value.length);
        if (!l.description) l.description = make_string(" ", 1);
    } else {
        char text[32];
        std::memset(text, ' ', sizeof text);
        get_message_text(text, sizeof text, CATALOG_TERVO, TEXT_PROCEDURE_TITLE);
        // The host's copy ends with a NUL; blanks before it are not part of the text.
        size_t n = strnlen(text, sizeof text);
        l.description = make_string(text, trimmed_length(text, static_cast<int64_t>(n)));
    }
}

// The template compiled into the object the graph is built from.
bool compile_graph_template(Run& r) {
    RunLocals& l = r.locals;
    l.template_object = create_object(l.root_factory, "proc", "template");
    if (!l.template_object) return end_run(r, RC_STOPPED);
    MsgArg compile[] = {arg_charptr(TAG_SOURCE, l.template_buffer), arg_int(TAG_LENGTH, l.template_length),
                        arg_string(TAG_OWNER, make_string("tervo", 5)), arg_object(TAG_RESULT, nullptr)};
    send_object_message(l.template_object, nullptr, MSG_COMPILE_TEMPLATE, 4, compile);
    if (!compile[3].value.object) {
        issue_message(CATALOG_TERVO, MSG_TEMPLATE_NOT_COMPILED);
        return end_run(r, RC_STOPPED);
    }
    l.compiled_template = compile[3].value.object;
    MsgArg option = arg_int(PROP_TEMPLATE_OPTION_4995, 1);
    set_properties(l.compiled_template, 1, &option);
    option = arg_int(PROP_TEMPLATE_OPTION_4232, 1);
    set_properties(l.compiled_template, 1, &option);
    return true;
}

// The dynamic names and values the template refers to.
bool collect_dynamics(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    int64_t titles = l.dynamic_title_names ? item_count(l.dynamic_title_names) : 0;
    if (!ps.by_groups) titles = 0;
    int32_t due = 2 * (l.mapid_set + l.id_checked + (l.plot_cs != nullptr) + (l.map_cs != nullptr) +
                       (l.map_provider != nullptr) + (l.base_map_url != nullptr)) +
                  2 * static_cast<int32_t>(titles) + (ps.map_data != nullptr);
    if (due > 0) {
        l.dynamic_items = static_cast<MsgArg*>(host_alloc(factory_allocator(r), sizeof(MsgArg) * due));
        if (!l.dynamic_items) return end_run(r, RC_NO_MEMORY);
        l.dynamic_item_capacity = due;
        MsgArg* items = l.dynamic_items;
        int32_t& n = l.dynamic_item_count;
        if (l.mapid_set) add_pair(items, n, "__MAPID__", name_string(l.mapid_name));
        if (l.id_checked) add_pair(items, n, "__ID__", name_string(l.id_name));
        if (l.plot_cs) add_pair(items, n, "__PLOTCS__", l.plot_cs);
        if (l.map_cs) add_pair(items, n, "__MAPCS__", l.map_cs);
        if (l.map_provider) add_pair(items, n, "MapProvider", l.map_provider);
        if (l.base_map_url) add_pair(items, n, "url", l.base_map_url);
        if (titles > 0) {
            HostObject* it = get_iterator(l.dynamic_title_names);
            for (int32_t more = it ? iterator_first(it) : 0; more > 0 && n + 2 <= due; more = iterator_next(it)) {
                MsgArg key = arg_string(PROP_ITERATOR_KEY, nullptr);
                MsgArg value = arg_string(PROP_ITERATOR_VALUE, nullptr);
                iterator_key(it, &key);
                iterator_value(it, &value);
                items[n++] = arg_string(TAG_DYNAMIC_NAME, key.value.string);
                items[n++] = arg_string(TAG_DYNAMIC_VALUE, value.value.string);
            }
            if (it) release_object(it);
        }
        if (ps.map_data) items[n++] = arg_charptr(TAG_MAP_DATA, static_cast<const char*>(ps.map_data));
    }
    return true;
}

// The step's data objects, finished and attached to the graph's data.
bool attach_graph_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    l.multidata_object = create_object(l.root_factory, "zim", "multidata");
    if (!l.multidata_object) return end_run(r, RC_STOPPED);
    HostObject** data_objects[] = {&ps.plot_data_object, &ps.response_data_object};
    DataHandle handles[] = {ps.plot_data, ps.response_data};
    for (int i = 0; i < 2; ++i) {
        HostObject*& object = *data_objects[i];
        if (!object) continue;
        send_object_message(object, nullptr, MSG_FINISH_DATA, 0, nullptr);
        HostObject* source = create_object(l.root_factory, "RUV", "DataSource");
        if (!source) return end_run(r, RC_STOPPED);
        MsgArg attach[] = {arg_object(0, object), arg_object(TAG_MANAGER, ps.data_manager),
                           arg_charptr(TAG_DATA_HANDLE, static_cast<const char*>(handles[i]))};
        send_object_message(source, nullptr, MSG_ATTACH_DATA, 3, attach);
        object = attach[0].value.object;
        MsgArg item = arg_object(0, object);
        send_object_message(l.multidata_object, nullptr, MSG_ADD_ITEM, 1, &item);
    }
    return true;
}

bool build_and_render(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    MsgArg build[] = {arg_object(0, nullptr),
                      arg_object(TAG_DATA, l.multidata_object),
                      arg_object(TAG_TEMPLATE, l.compiled_template),
                      arg_string(TAG_NAME, make_string("Tervo", 5)),
                      arg_string(TAG_LABEL, l.description),
                      arg_array(TAG_DYNAMICS, l.dynamic_items, l.dynamic_item_count)};
    send_object_message(ps.data_manager, nullptr, MSG_BUILD_GRAPH, 6, build);
    send_object_message(l.multidata_object, nullptr, MSG_FINISH_MULTIDATA, 0, nullptr);
    MsgArg activate[] = {arg_int(TAG_MULTIDATA_OPTION_291, 1), arg_int(TAG_MULTIDATA_OPTION_4, 0)};
    send_object_message(l.multidata_object, nullptr, MSG_ACTIVATE_MULTIDATA, 2, activate);

    MsgArg render = arg_object(0, build[0].value.object);
    int32_t result = send_object_message(ps.data_manager, nullptr, MSG_RENDER_GRAPH, 1, &render);
    if (result < 0) {
        report_status(0, result);
        return end_run(r, RC_STOPPED);
    }
    l.return_code = result;
    return true;
}

bool submit(Run& r) {
    write_template_copies(r);
    return compile_graph_template(r) && collect_dynamics(r) && attach_graph_data(r) && build_and_render(r);
}

// ------------------------------------------------------------------ clean-up and return code

void release_if(HostObject*& object) {
    if (object) release_object(object);
    object = nullptr;
}

void clear_and_release(HostObject*& collection) {
    if (!collection) return;
    clear_items(collection);
    release_object(collection);
    collection = nullptr;
}

void clean_up(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    if (l.render_check_saved) l.graphics_settings->render_check_word = l.saved_render_check;
    if (l.nldec_was_on) set_boolean_option("NLDECSEPARATOR", 1);
    if (l.format_saved) {
        int32_t n = l.saved_format_length;
        std::memcpy(l.graphics_settings->format_text, l.saved_format, static_cast<size_t>(n < 32 ? n : 32));
        l.graphics_settings->format_length = n;
    }
    if (ps.data_manager && l.saved_run_flag == 0) {
        MsgArg flag = arg_flag(PROP_MANAGER_RUN_FLAG, 0);
        set_properties(ps.data_manager, 1, &flag);
    }
    HostObject** released[] = {&ps.map_data_object, &l.template_object, &l.plot_stream, &l.title_stream,
                               &l.legend_stream, &l.continuous_legend_stream, &l.footnote_stream};
    for (HostObject** o : released) release_if(*o);
    HostObject** cleared[] = {&ps.attrvar_names,  &ps.discrete_map_vars, &ps.attrvar_list,
                              &ps.discrete_map_ids, &ps.response_columns, &ps.map_columns,
                              &ps.plot_columns,   &l.dynamic_title_names, &ps.legend_entries,
                              &ps.gradient_legend_entries, &ps.name_use_counts};
    for (HostObject** c : cleared) clear_and_release(*c);
    release_named_output("___graph___", 11);
    release_if(ps.string_manager_object);
    release_if(ps.data_manager);
    // The template buffer and the dynamic items are the run's own blocks.
    if (l.root_factory) {
        HostAllocator* a = factory_allocator(r);
        if (l.template_buffer) a->free(a, l.template_buffer, static_cast<uint64_t>(l.template_buffer_size), 0);
        if (l.dynamic_items)
            a->free(a, l.dynamic_items, sizeof(MsgArg) * static_cast<uint64_t>(l.dynamic_item_capacity), 0);
        l.template_buffer = nullptr;
        l.dynamic_items = nullptr;
    }
    // Whatever fallback a writer took, a run in which memory ran out does
    // not end as a success.
    if (failed_allocations() > 0) l.return_code = RC_NO_MEMORY;
    if (l.return_code == RC_NO_MEMORY) report_out_of_memory(0);
    set_return_code(l.return_code, 0);
}

}  // namespace

void procedure_main() {
    Run r;
    std::memset(&r, 0, sizeof r);
    reset_failed_allocations();
    if (set_up_and_parse(r) && create_manager(r) && first_pass(r) && check_response_data(r) &&
        check_plot_data(r) && check_map_data(r) && create_streams_and_collections(r) && prepare_output(r) &&
        second_pass(r)) {
        legends_titles_and_maps(r);
        if (compose_template(r)) submit(r);
    }
    clean_up(r);
}
