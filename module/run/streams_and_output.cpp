// The streams the writers write to, the run's collections, and the output
// settings and attribute maps read before the second pass.
#include <cstring>

#include "host/host_objects.h"
#include "legends/legend_writers.h"
#include "plots/plot_writer.h"
#include "run/run_steps.h"
#include "step/run_support.h"
#include "step/statement_slots.h"

namespace {

// This is the one nonzero status of get_environment_value that prepare_output does not treat as an
// error.
constexpr int32_t HOST_NOT_SET = static_cast<int32_t>(0x80002011u);

// Returns null when the factory cannot create the object. Every caller then ends the run with
// RC_STOPPED.
HostObject* new_collection(Run& r, const char* kind) { return create_object(r.locals.root_factory, "collection", kind); }

}

// The format is replaced by PNG when it is exactly SVG, PDF or EMF, longer than three characters
// and starting with PDF or EMF, or exactly STATIC. For example, "PDFA" is replaced with no
// message, while "SVGZ" is left alone. Only the exact three-letter formats issue a message.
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
    // Only the first three bytes of the host's text are overwritten, and the length is shortened
    // to 3.
    std::memcpy(g->format_text, "PNG", 3);
    g->format_length = 3;
}

// Sets *valid to 1 and returns true only when the option names a data set that is not a view, has
// ID and the second variable, and has an ID that is not numeric. Otherwise *valid is left
// unchanged and false is returned. A message is issued in every failing case except a missing
// option.
bool check_attribute_map(Run& r, int slot, const char* option, const char* second, int missing_message,
                         int32_t* valid) {
    DataHandle data = data_option(r.locals.proc_statement, slot);
    if (!data) return false;
    if (table_attribute(data, TABLE_IS_VIEW) != 0) {
        issue_message(CATALOG_TERVO, MSG_ATTRMAP_IS_VIEW, option);
        return false;
    }
    int32_t n1 = 0, n2 = 0;
    // The second variable is VALUE for DATTRMAP= and MIN for RATTRMAP=, so each kind of map is
    // checked for its own variable.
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

}  // namespace

// Creates eight memory streams, each opened with 'O', then one column list for each data set
// present. It goes on to create nine associative arrays, the string manager and, in BY mode, the
// dynamic title names. Any failed creation ends the run with RC_STOPPED.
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
    // Map data gets its own column list only when there is no response data.
    if (ps.map_data && !ps.response_data && !(ps.map_columns = new_collection(r, "list")))
        return end_run(r, RC_STOPPED);
    HostObject** arrays[] = {&ps.legend_entries,  &ps.gradient_legend_entries, &ps.name_use_counts,
                             &ps.discrete_map_vars, &ps.attrvar_names,         &ps.range_map_vars,
                             &ps.attrvar_list,    &ps.discrete_map_ids,        &ps.range_map_ids};
    for (HostObject** a : arrays)
        if (!(*a = new_collection(r, "associativearray"))) return end_run(r, RC_STOPPED);
    ps.string_manager_object = create_object(l.root_factory, "ruv", "string_manager");
    if (!ps.string_manager_object) return end_run(r, RC_STOPPED);
    // by_groups is set here from the host-set flag. prepare_output, the second pass and the map
    // writers all read it afterwards.
    ps.by_groups = statement_flag(l.proc_statement->flags, FLAG_PROC_BY_GROUPS);
    if (ps.by_groups && !(l.dynamic_title_names = new_collection(r, "associativearray")))
        return end_run(r, RC_STOPPED);
    return true;
}

bool prepare_output(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    auto* settings = static_cast<OutputSettingsRecord*>(get_output_settings(0));
    if (settings) {
        l.graphics_settings = &settings->graphics;
        // The previous render-check word is kept, together with a mark that it was saved. The word
        // is then set to 1 unless DISABLE_CRENDER_CHECK is given.
        l.saved_render_check = l.graphics_settings->render_check_word;
        l.render_check_saved = 1;
        if (!statement_flag(l.proc_statement->flags, FLAG_PROC_DISABLE_CRENDER_CHECK))
            l.graphics_settings->render_check_word = 1;
        replace_image_format(l);
    }

    // The value itself is not used, only the status. The length 21 is the length of the variable's
    // name.
    char path[8];
    int64_t path_length = 0;
    int32_t status = get_environment_value("KAV_RUVG_CRENDER_PATH", 21, path, sizeof path, &path_length);
    if (status != 0 && status != HOST_NOT_SET) {
        issue_message(CATALOG_TERVO, MSG_RENDER_PATH_UNREADABLE);
        return end_run(r, status);
    }

    // The return values are ignored; what counts later is the valid flags these calls set.
    check_attribute_map(r, SLOT_PROC_DATTRMAP, "DATTRMAP", "VALUE", MSG_DATTRMAP_VARIABLES_MISSING, &ps.dattrmap_valid);
    check_attribute_map(r, SLOT_PROC_RATTRMAP, "RATTRMAP", "MIN", MSG_RATTRMAP_VARIABLES_MISSING, &ps.rattrmap_valid);
    // The range ids are collected whether or not there is a DATTRMAP= data
    // set: without them no RATTRID= could ever be accepted.
    HostObject* data_object = ps.plot_data_object ? ps.plot_data_object : ps.response_data_object;
    // Map ids are collected only when a data object exists, and only for maps whose data set
    // passed its check.
    if (data_object && (ps.dattrmap_valid || ps.rattrmap_valid)) {
        ps.current_data_object = data_object;
        if (ps.dattrmap_valid)
            collect_attr_map_ids(l.root_factory, data_option(l.proc_statement, SLOT_PROC_DATTRMAP), &ps,
                                 ps.discrete_map_ids);
        if (ps.rattrmap_valid)
            collect_attr_map_ids(l.root_factory, data_option(l.proc_statement, SLOT_PROC_RATTRMAP), &ps,
                                 ps.range_map_ids);
    }

    // Attribute-variable names are made in BY mode only.
    if (ps.by_groups == 1) reserve_attrmap_ref_names(l.proc_statement->next, &ps, l.name_literals);

    // CYCLEATTRS gives cycle mode 1. With neither CYCLEATTRS nor NOCYCLEATTRS, the mode comes from
    // classify_plot_overlay, which is 1 when two or more plot statements are all of one kind.
    // NOCYCLEATTRS leaves cycle_mode and graphdata_index unchanged.
    if (statement_flag(l.proc_statement->flags, FLAG_PROC_CYCLEATTRS)) {
        ps.cycle_mode = 1;
        ps.graphdata_index = 1;
    } else if (!statement_flag(l.proc_statement->flags, FLAG_PROC_NOCYCLEATTRS)) {
        ps.cycle_mode = classify_plot_overlay(l.proc_statement);
        ps.graphdata_index = 1;
    }
    return true;
}
