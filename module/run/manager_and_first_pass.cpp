// The data manager the graph is built by, and the first pass over the
// statements: which maps, plots and legends the step has.
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "legends/legend_writers.h"
#include "run/program_texts.h"
#include "run/run_steps.h"
#include "run/titles.h"
#include "step/run_support.h"
#include "step/statement_slots.h"

// Requires at least one of map, response or plot data; with none, the run ends with RC_STOPPED.
bool create_manager(Run& r) {
    RunLocals& l = r.locals;
    const ParsedStatement* proc = l.proc_statement;
    DataHandle map = data_option(proc, SLOT_PROC_MAPDATA);
    DataHandle response = data_option(proc, SLOT_PROC_MAPRESPDATA);
    DataHandle plot = data_option(proc, SLOT_PROC_PLOTDATA);
    // `probe` takes the first nonzero TABLE_IS_VIEW among map, response and plot data, in that
    // order. The second manager flag is on only when none of them is a view.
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
    // The root object is kept in root_factory, and the data manager is created under it.
    MsgArg extras[] = {arg_flag(TAG_MANAGER_OPTION_2481, 1), arg_flag(TAG_MANAGER_OPTION_6795, probe == 0)};
    r.state.data_manager = create_object(root, "zim", "manager", extras, 2);
    if (!r.state.data_manager) return end_run(r, RC_STOPPED);

    // The manager's run flag is read into saved_run_flag before it is set to 1.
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
    bool texts_fit = program_texts_fit(l.proc_statement->next);
    if (!title_fonts_fit() || !texts_fit) return end_run(r, RC_ERROR);
    // The automatic legend starts on, and any KEYLEGEND or GRADLEGEND turns it off.
    l.auto_legend = 1;
    for (ParsedStatement* s = l.proc_statement->next; s; s = s->next) {
        StatementKind kind = statement_kind(s);
        switch (kind) {
        case STATEMENT_CHOROMAP:
            // base_map_kinds holds one bit per base map: 1 for CHOROMAP, 2 for OPENSTREETMAP and 4
            // for ESRI.
            l.base_map_kinds |= 1;
            // The first CHOROMAP is chosen, and any later one with RESPONSE= replaces it. With A
            // (no RESPONSE=), B and C (both with RESPONSE=), C is chosen.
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
            // At most four GRADLEGENDs are placed. Each further one is reported and skipped
            // without ending the run.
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
    // A tile base map alone, with no CHOROMAP, plot or TEXT statement, is an error.
    if ((l.base_map_kinds & 6) && !(l.base_map_kinds & 1) && !l.has_plots && !l.has_text) {
        issue_message(CATALOG_TERVO, MSG_BASE_MAP_ALONE);
        return end_run(r, RC_ERROR);
    }
    // With no plots and no CHOROMAP, nothing is left for an automatic legend.
    if (!l.has_plots && !(l.base_map_kinds & 1)) l.auto_legend = 0;
    l.has_choromap = l.base_map_kinds & 1;
    return true;
}
