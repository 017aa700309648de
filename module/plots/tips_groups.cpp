// The data tips (TIP=, TIPFORMAT=, TIPLABEL=) and the group variable
// (GROUP=) of a plot statement.
#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "plots/attrmap_refs.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/text_primitives.h"

namespace {

constexpr int32_t TIP_ROLE_NAME_SIZE = 20;

void write_tip_role_name(HostObject* stream, int32_t i) {
    char buffer[TIP_ROLE_NAME_SIZE];
    // Tip roles are numbered from 1. For example, i = 3 gives " _tipvar3_", which fits the 20-byte
    // buffer for any int.
    int32_t n = format_to_buffer(buffer, TIP_ROLE_NAME_SIZE, " _tipvar%d_", i);
    write_text(stream, buffer, n);
}

// AUTO, without regard to case; the item is upper-cased in the parsed text.
bool is_auto(const char* item, int64_t length) {
    // Only a four-character item can be AUTO.
    if (length != 4) return false;
    // The item is upper-cased in place, changing the parsed text itself.
    uppercase_in_place(const_cast<char*>(item), length);
    return compare_padded(item, 4, "AUTO", 4) == 0;
}

// Reports an item that gives no value unless it is AUTO, which asks for
// the default.
void check_auto(const char* item, int64_t length) {
    // AUTO is accepted silently, and any other item is reported by length and text. Neither case
    // writes anything.
    if (!is_auto(item, length))
        issue_message(CATALOG_TERVO, MSG_TIP_ITEM_NOT_AUTO, static_cast<int32_t>(length), item);
}

// A list option of the tips: `option` (through its "(") is written before
// the first entry, ")" after the last; nothing when no item gives a value.
struct TipList {
    HostObject* stream;
    const char* option;
    bool quoted;                  // each value in double quotes
    // Records whether the option prefix has been written, so that ")" is added only after at least
    // one value.
    bool open;
};

// The value of tip `j` (from 0).
void add_tip_value(TipList& list, int32_t j, const char* item, int64_t length) {
    if (!list.open) write_text(list.stream, list.option);
    list.open = true;
    // j + 1 keeps the value in line with the role numbering. The third entry, with j = 2, goes to
    // _tipvar3_.
    write_tip_role_name(list.stream, j + 1);
    write_text(list.stream, list.quoted ? "=\"" : "=");
    write_text(list.stream, item, length);
    if (list.quoted) write_text(list.stream, "\"");
}

void close_tip_list(const TipList& list) {
    if (list.open) write_text(list.stream, ")");
}

void write_tip_formats(HostObject* stream, const OptionSlot* formats, int32_t n) {
    // Entries beyond the number of tips are ignored. An item with a '.' is taken as a format;
    // without one, it must be AUTO. For example, TIPFORMAT=(AUTO 8.2) with two tips writes "
    // tipformat=( _tipvar2_=8.2)".
    int32_t count = min_int(count_list_items(formats), n);
    TipList list{stream, " tipformat=(", false, false};
    for (int32_t j = 0; j < count; ++j) {
        int64_t length = 0;
        const char* item = get_list_item(formats, j, &length);
        if (!item) continue;
        if (find_char(item, static_cast<int32_t>(length), '.') < 0)
            check_auto(item, length);
        else
            add_tip_value(list, j, item, length);
    }
    close_tip_list(list);
}

void write_tip_labels(HostObject* stream, const ParsedStatement* s, const OptionSlot* labels, int32_t n) {
    int32_t count = min_int(count_list_items(labels), n);
    // Item kinds run parallel to the labels as doubles. A label with no kind is treated as quoted
    // text; a NAME-kind label must be AUTO.
    const OptionSlot* kinds = given_option(s, SLOT_PLOT_TIPLABEL_ITEMS);
    int32_t kind_count = kinds ? kinds->value.count : 0;
    TipList list{stream, " tiplabel=(", true, false};
    for (int32_t j = 0; j < count; ++j) {
        int64_t length = 0;
        const char* item = get_list_item(labels, j, &length);
        if (!item) continue;
        int kind = j < kind_count ? static_cast<int>(static_cast<const double*>(kinds->data)[j])
                                  : TIPLABEL_ITEM_QUOTED;
        if (kind == TIPLABEL_ITEM_NAME)
            check_auto(item, length);
        else
            add_tip_value(list, j, item, length);
    }
    close_tip_list(list);
}

}  // namespace

int32_t write_tips(ParsedStatement* statement, ProcState* state, PlotStatementState*, HostObject* stream) {
    const OptionSlot* tips = given_option(statement, SLOT_PLOT_TIP);
    // Formats and labels are written only when TIP= lists at least one variable.
    if (!tips || tips->value.count <= 0) return 0;
    int32_t n = tips->value.count;
    const int32_t* numbers = static_cast<const int32_t*>(tips->data);

    // Each tip variable first gets a role named _tipvarN_; tip= then lists those role names. A
    // failed role returns with the text written so far left in the stream.
    write_text(stream, " rolename=(");
    for (int32_t i = 1; i <= n; ++i) {
        write_tip_role_name(stream, i);
        write_text(stream, "=");
        if (int32_t status = write_plot_role(stream, "  ", 2, nullptr, numbers[i - 1], state); status != 0)
            return status;
    }
    write_text(stream, ")");
    write_text(stream, " tip=(");
    for (int32_t i = 1; i <= n; ++i) write_tip_role_name(stream, i);
    write_text(stream, ")");

    if (const OptionSlot* formats = given_option(statement, SLOT_PLOT_TIPFORMAT))
        write_tip_formats(stream, formats, n);
    if (const OptionSlot* labels = given_option(statement, SLOT_PLOT_TIPLABEL))
        write_tip_labels(stream, statement, labels, n);
    return 0;
}

// A statement without GROUP= writes nothing and succeeds.
int32_t write_group(ParsedStatement* statement, ProcState* state, PlotStatementState* plot, HostObject* stream) {
    int32_t number = slot_variable(statement, SLOT_PLOT_GROUP);
    if (number == 0) return 0;

    VariableInfo info{};
    if (int32_t status = get_variable_info(state->current_data, number, &info); status != 0) return status;
    const char* name = info.name.text;
    int32_t name_length = info.name.length;
    state->group_var_name = make_string(name, name_length);
    state->group_var_type = info.type;
    // A group number already recorded, for example by a RESPONSE= variable, is kept.
    if (state->group_var_number == 0) state->group_var_number = number;

    bool resolved = plot->attrmap_id_length > 0 &&
                    resolve_discrete_map_ref(state, plot->attrmap_id, plot->attrmap_id_length, name, name_length);
    // In BY mode the group is always written through a reference, even when no ATTRID= map
    // resolved. The plain Group= role is used only outside BY mode with no resolved map.
    if (!resolved && state->by_groups != 1) {
        if (int32_t status = write_plot_role(stream, " Group=", 7, state->group_var_name, number, state);
            status != 0)
            return status;
    } else if (int32_t status = write_through_reference(stream, state, " Group=", name, name_length, resolved,
                                                        plot->attrmap_id, plot->attrmap_id_length);
               status != 0) {
        return status;
    }

    plot->grouped = 1;
    // The legend title is set only if none exists, taking the group variable's label or, failing
    // that, its name.
    if (!state->legend_title)
        state->legend_title = info.label_length > 0 ? make_string(info.label, info.label_length)
                                                    : state->group_var_name;
    return 0;
}
