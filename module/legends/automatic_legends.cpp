// The legends a step gets when it has no legend statement of its own: one
// discrete legend for the registered plots and one continuous legend for
// the first plot with a continuous colour response.
#include "host/host_calls.h"
#include "legends/legend_text.h"
#include "legends/legend_writers.h"

namespace {

// Ungrouped, every plot is listed; grouped, only the first grouped plot,
// with the group variable's title.
void write_automatic_discrete(ProcState* state, HostObject* stream, int64_t n) {
    HostObject* strings = state->string_manager_object;
    HostString group = group_owner();
    bool grouped = state->group_var_number != 0;
    if (!grouped) write_text(stream, "DiscreteLegend");
    bool found = false;
    walk_entries(state->legend_entries, n, [&](HostString key, HostString owner) {
        if (!grouped) {
            write_quoted_name(stream, strings, key);
            return true;
        }
        if (owner != group) return true;
        write_text(stream, "DiscreteLegend");
        write_quoted_name(stream, strings, key);
        found = true;
        return false;
    });
    if (found && state->legend_title) write_escaped_title(stream, strings, "/ title=\"", state->legend_title);
    write_text(stream, ";");
}

void write_automatic_continuous(ProcState* state, HostObject* stream, int64_t n) {
    HostObject* strings = state->string_manager_object;
    write_text(stream, "ContinuousLegend");
    HostString title = nullptr;
    walk_entries(state->gradient_legend_entries, n, [&](HostString key, HostString value) {
        write_quoted_name(stream, strings, key);
        title = value;
        return false;
    });
    write_text(stream, " /");
    write_text(stream, " Location=Outside");
    write_text(stream, " valign=bottom");
    if (title) write_escaped_title(stream, strings, " title=\"", title);
    write_text(stream, ";");
}

}  // namespace

void write_automatic_legends(ProcState* state, HostObject* legend_stream, HostObject* continuous_legend_stream) {
    int64_t n_key = item_count(state->legend_entries);
    int64_t n_grad = item_count(state->gradient_legend_entries);
    if (n_key > 0) write_automatic_discrete(state, legend_stream, n_key);
    if (n_grad > 0) write_automatic_continuous(state, continuous_legend_stream, n_grad);
}
