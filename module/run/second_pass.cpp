// The second pass over the statements, which writes each one, and what
// is written after it: legends, titles, footnotes and attribute maps.
#include <cstring>

#include "host/host_objects.h"
#include "host/message_ids.h"
#include "legends/legend_writers.h"
#include "plots/plot_writer.h"
#include "run/run_steps.h"
#include "step/run_support.h"
#include "step/statement_slots.h"

// Walks every statement after the PROC statement and writes each one through the writer for its
// kind. A nonzero writer result becomes the run's return code and stops the walk, so later
// statements are not written. It returns true only when all statements are handled.
bool second_pass(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    for (ParsedStatement* s = l.proc_statement->next; s; s = s->next) {
        // The writers read the flags from ps.statement_flags, not from s. Copying them fresh for
        // each statement keeps the name-literal bit set below out of s->flags and stops it
        // carrying over between statements.
        std::memcpy(ps.statement_flags, s->flags, sizeof ps.statement_flags);
        if (l.name_literals) set_statement_flag(ps.statement_flags, FLAG_NAME_LITERAL_MODE);
        int32_t result = 0;
        switch (statement_kind(s)) {
        case STATEMENT_SERIES:
            // Only SERIES refuses a view as plot data. It names the data set and ends the run with
            // RC_ERROR before anything is written for the statement.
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
            // OPENSTREETMAP and ESRIMAP share base_map_seen, so only the first base-map statement
            // of either kind is written. Any later one issues a message and is skipped by
            // continue, which also skips the result check.
            if (l.base_map_seen) {
                issue_message(CATALOG_TERVO, MSG_SECOND_OPENSTREETMAP);
                continue;
            }
            l.base_map_seen = 1;
            // The lengths passed are the exact character counts of the provider names: 21 for this
            // one, 15 for the Esri one.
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
            // Without a URL= option base_map_url is still set, to an empty string rather than
            // null.
            l.base_map_url = url ? make_string(static_cast<const char*>(url->data), url->value.length)
                                 : make_string("", 0);
            result = write_plot_statement(s, &ps, l.plot_stream);
            break;
        }
        case STATEMENT_KEYLEGEND:
            // The index advances only when the legend was written. A nonzero result ends the run
            // below.
            result = write_discrete_legend(s, &ps, l.legend_stream, l.key_legend_count, l.key_legend_index);
            if (result == 0) l.key_legend_index += 1;
            break;
        case STATEMENT_GRADLEGEND:
            // Only the first four GRADLEGEND statements are written, but the index counts every
            // one. For example, a fifth one has index 4 and is silently skipped. No result is
            // taken here, so a GRADLEGEND never ends the run.
            if (l.grad_legend_index < 4)
                write_continuous_legend(s, &ps, l.continuous_legend_stream, l.grad_legend_count,
                                        l.grad_legend_index);
            l.grad_legend_index += 1;
            break;
        // Other statement kinds write nothing in this pass.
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
    // Automatic legends are written only when NOAUTOLEGEND is absent and auto_legend is set.
    if (!statement_flag(l.proc_statement->flags, FLAG_PROC_NOAUTOLEGEND) && l.auto_legend)
        write_automatic_legends(&ps, l.legend_stream, l.continuous_legend_stream);
    write_titles_and_footnotes(&ps, l.title_stream, l.footnote_stream, l.dynamic_title_names);

    // In BY mode with a group variable and a plot data object, the plot data is scanned again as
    // the lookup data. The object is then asked to describe the group column, with a null address
    // and a length of 0.
    if (ps.by_groups && ps.group_var_name && ps.plot_data_object) {
        ps.lookup_data = ps.plot_data;
        scan_data_values(l.root_factory, &ps, nullptr, 1);
        MsgArg args[] = {arg_string(TAG_COLUMN_NAME, ps.group_var_name), arg_pointer(TAG_VALUE_ADDRESS, nullptr),
                         arg_int(TAG_LENGTH, 0)};
        send_object_message(ps.plot_data_object, nullptr, MSG_DESCRIBE_COLUMN, 3, args);
    }
    // ps.statement_flags still holds the last copy made in the second pass. The name-literal bit
    // is set in it again before the attribute maps are written.
    if (l.name_literals) set_statement_flag(ps.statement_flags, FLAG_NAME_LITERAL_MODE);
    // This is the same choice as in prepare_output: plot data first, else response data. The maps
    // are therefore written against the object whose ids were collected.
    HostObject* data_object = ps.plot_data_object ? ps.plot_data_object : ps.response_data_object;
    // Each kind of map is written only when its data set passed check_attribute_map and a data
    // object exists. current_data_object is set before each write.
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
    // BY groups always get group attribute maps. 0x80 is passed only when CYCLEATTRS is given,
    // otherwise 0.
    if (ps.by_groups)
        write_group_attr_maps(&ps, l.attribute_map_stream,
                              statement_flag(l.proc_statement->flags, FLAG_PROC_CYCLEATTRS) ? 0x80 : 0);
}
