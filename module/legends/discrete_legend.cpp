// A KEYLEGEND statement becomes one DiscreteLegend statement of the global
// legend layout, listing plots by their plot names.
#include "host/allocation.h"
#include "host/host_calls.h"
#include "legends/legend_text.h"
#include "legends/legend_writers.h"
#include "step/run_support.h"
#include "step/statement_slots.h"

namespace {

// The plots of one owner text, chained in the order they were added.
struct OwnedPlots {
    HostString owner;
    int64_t first, last;   // entry numbers from 0
};

// The LegendEntryList read in one walk: each plot name, the next plot of
// the same owner (-1 after the last), and the owners in the order first
// seen. The owners are the few owner texts ("<Group>", "<Empty>"), so a
// look-up walks them. Null names: there was no memory for it.
struct OwnerIndex {
    HostString* names;
    int64_t* next;
    OwnedPlots* owners;
    int64_t owner_count;
    uint64_t size;   // of the one block that holds the three
};

OwnerIndex index_owners(const ProcState* state, int64_t n) {
    OwnerIndex index{};
    if (n <= 0) return index;
    const uint64_t count = static_cast<uint64_t>(n);
    index.size = count * (sizeof(HostString) + sizeof(int64_t) + sizeof(OwnedPlots));
    auto* block = static_cast<char*>(host_alloc(g_host_context->default_allocator, index.size));
    if (!block) return index;
    index.names = reinterpret_cast<HostString*>(block);
    index.next = reinterpret_cast<int64_t*>(block + count * sizeof(HostString));
    index.owners = reinterpret_cast<OwnedPlots*>(block + count * (sizeof(HostString) + sizeof(int64_t)));
    int64_t i = 0;
    walk_entries(state->legend_entries, n, [&](HostString key, HostString owner) {
        index.names[i] = key;
        index.next[i] = -1;
        OwnedPlots* plots = index.owners;
        while (plots < index.owners + index.owner_count && plots->owner != owner) ++plots;
        if (plots == index.owners + index.owner_count) {
            *plots = OwnedPlots{owner, i, i};
            index.owner_count += 1;
        } else {
            index.next[plots->last] = i;
            plots->last = i;
        }
        i += 1;
        return true;
    });
    return index;
}

void release_index(OwnerIndex* index) {
    HostAllocator* allocator = g_host_context->default_allocator;
    if (index->names) allocator->free(allocator, index->names, index->size, 0);
}

// The plot names whose owner text is `owner`, in the order they were added.
void write_owned_plots(HostObject* stream, const ProcState* state, const OwnerIndex& index, HostString owner,
                       int64_t n) {
    HostObject* strings = state->string_manager_object;
    if (!index.names) {
        walk_entries(state->legend_entries, n, [&](HostString key, HostString entry_owner) {
            if (entry_owner == owner) write_quoted_name(stream, strings, key);
            return true;
        });
        return;
    }
    for (int64_t k = 0; k < index.owner_count; ++k) {
        if (index.owners[k].owner != owner) continue;
        for (int64_t i = index.owners[k].first; i >= 0; i = index.next[i]) write_quoted_name(stream, strings, index.names[i]);
        return;
    }
}

// Each listed name, followed by the plots whose owner text is that name
// ("<Group>", "<Empty>"). Owner texts are HostStrings, so equal texts are
// the same string. The entries are read once, however many names there are.
void write_listed_names(HostObject* stream, const ProcState* state, const OptionSlot* names, int64_t n) {
    int32_t items = count_list_items(names);
    OwnerIndex index = index_owners(state, items > 0 ? n : 0);
    for (int32_t i = 0; i < items; ++i) {
        int64_t length = 0;
        const char* text = get_list_item(names, i, &length);
        write_quoted_name(stream, text, length);
        write_owned_plots(stream, state, index, make_string(text, length), n);
    }
    release_index(&index);
}

// Every registered plot name; answers how many of them are not empty.
int32_t write_registered_names(HostObject* stream, const ProcState* state, int64_t n) {
    int32_t named = 0;
    walk_entries(state->legend_entries, n, [&](HostString key, HostString) {
        const char* text = nullptr;
        int64_t length = 0;
        if (get_string_text(state->string_manager_object, key, &text, &length) < 0) length = 0;
        write_quoted_name(stream, text, length);
        if (length > 0) named += 1;
        return true;
    });
    return named;
}

// One registered plot, grouped, in a step with a group variable: the
// legend may take the group variable's title.
bool single_group(const ProcState* state, int64_t n) {
    if (n != 1 || state->group_var_number == 0) return false;
    HostString group = group_owner();
    bool grouped = false;
    walk_entries(state->legend_entries, n, [&](HostString, HostString owner) {
        grouped = owner == group;
        return false;
    });
    return grouped;
}

// Several KEYLEGEND statements are spread around the graph by their order.
void write_alignment(HostObject* stream, int32_t count, int32_t index) {
    if (count <= 1) return;
    switch (index) {
    case 0: write_text(stream, " valign=bottom"); break;
    case 1:
        write_text(stream, " halign=right");
        write_text(stream, " across=1");
        break;
    case 2:
        write_text(stream, " halign=left");
        write_text(stream, " across=1");
        break;
    case 3: write_text(stream, " valign=top"); break;
    default: break;
    }
}

}  // namespace

int32_t write_discrete_legend(ParsedStatement* statement, ProcState* state, HostObject* stream, int32_t count,
                              int32_t index) {
    int64_t n = item_count(state->legend_entries);
    const OptionSlot* names = given_option(statement, SLOT_LEGEND_NAMES);
    if (n == 0 && !names) return RC_OK;

    write_text(stream, "DiscreteLegend");
    bool default_title = false;
    if (names) {
        write_listed_names(stream, state, names, n);
    } else {
        default_title = single_group(state, n);
        if (write_registered_names(stream, state, n) == 0) {
            // Without the iterator over the entries no name could be read:
            // the run reports that memory ran out.
            if (failed_allocations() == 0)
                write_log_text("%1zKEYLEGEND statement failed. NAME= is required on at least one PLOT statement and "
                               "the KEYLEGEND statement.");
            write_text(stream, ";");
            return RC_ERROR;
        }
    }

    write_text(stream, " /");
    write_alignment(stream, count, index);
    HostObject* strings = state->string_manager_object;
    if (const OptionSlot* title = given_option(statement, SLOT_LEGEND_TITLE)) {
        int64_t length = 0;
        const char* text = slot_text(title, &length);
        write_escaped_title(stream, strings, " Title=\"", text, length);
    } else if (default_title && state->legend_title) {
        write_escaped_title(stream, strings, " Title=\"", state->legend_title);
    }
    write_text_attribute_group(stream, statement, " TitleAttrs=", TITLEATTRS_SLOTS);
    write_text_attribute_group(stream, statement, " ValueAttrs=", VALUEATTRS_SLOTS);
    if (statement_flag(state->statement_flags, FLAG_KEYLEGEND_AUTOITEMSIZE)) write_text(stream, " AutoItemSize=true");
    write_text(stream, ";");
    return RC_OK;
}
