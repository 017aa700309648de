/*
 * Writes the role options of plot statements, each as its role text followed by a column
 * reference, and generates unique plot names. write_plot_role resolves a variable in the current
 * data triple that the statement writer selected, checks it, registers it once as a column of the
 * current data object, and then writes its reference through write_variable_reference.
 * make_unique_name keeps a use count per name in the run's name_use_counts collection and appends
 * that count as a suffix from the second use on.
 */
#include "plots/plot_roles.h"

#include <cstring>

#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/name_literal.h"
#include "text/text_primitives.h"

namespace {

constexpr int32_t NAME_FIELD_WIDTH = 100;

bool is_registration_only(const char* role, int32_t length) { return length == 1 && role[0] == ' '; }

// The column reference: the name as stored, or as a name literal.
void write_column_reference(HostObject* stream, const VariableInfo& info, const ProcState* state) {
    write_variable_reference(stream, info.name.text, variable_name_length(info), state);
}

}  // namespace

void write_variable_reference(HostObject* stream, const char* name, int32_t length, const ProcState* state) {
    write_variable_name(stream, name, length, statement_flag(state->statement_flags, FLAG_NAME_LITERAL_MODE));
}

int32_t write_plot_role(HostObject* stream, const char* role, int32_t role_length, HostString name,
                        int32_t number, ProcState* state) {
    DataSetName data_name{};
    const char* name_text = nullptr;
    int64_t name_length = 0;
    if (name) {
        get_string_text(state->string_manager_object, name, &name_text, &name_length);
        int32_t found = 0;
        if (find_variable(state->current_data, name_text, name_length, &found, 0) != 0) {
            // The role as the user wrote it: " id=" is reported as "ID=".
            char label[10];
            // Only the first ten characters of the role reach the message, left-justified so that
            // its leading blank drops; a longer role is reported cut.
            copy_padded(role, min_int(role_length, 10), label, 10);
            justify_field(label, 10, 'L', nullptr, nullptr);
            int32_t label_length = static_cast<int32_t>(trimmed_length(label, 10));
            uppercase_in_place(label, label_length);
            get_dataset_info(state->current_data, &data_name, nullptr, nullptr, nullptr);
            issue_message(CATALOG_TERVO, MSG_ROLE_VAR_NOT_FOUND, label_length, label,
                          static_cast<int32_t>(name_length), name_text, data_name.library, &data_name.member);
            return RC_WRITER_FAILED;
        }
        // A successful lookup by name replaces whatever `number` the caller passed in.
        number = found;
    }

    VariableInfo info{};
    if (get_variable_info(state->current_data, number, &info) != 0) {
        get_dataset_info(state->current_data, &data_name, nullptr, nullptr, nullptr);
        // Without a name, name_text stays null and the message gets an empty text with a length of
        // 0.
        issue_message(CATALOG_TERVO, MSG_ROLE_VAR_INFO_MISSING, static_cast<int32_t>(name_length),
                      name_text ? name_text : "", data_name.library, &data_name.member);
        return RC_WRITER_FAILED;
    }
    // Any role whose text contains "Rotate" needs a numeric variable; the check reads the role
    // text, not a slot.
    if (find_text(role, role_length, "Rotate", 6) >= 0 && info.type == VARIABLE_CHARACTER) {
        issue_message(CATALOG_TERVO, MSG_ROLE_NEEDS_NUMERIC, role_length, role);
        return RC_WRITER_FAILED;
    }

    bool only_register = is_registration_only(role, role_length);
    if (!only_register) write_text(stream, role, role_length);

    // current_columns holds the variable numbers already added to this data object, so each
    // variable is added and labelled once per data triple however many roles use it.
    if (find_item(state->current_columns, arg_int(0, number)) == 0) {
        // The host may change the description's lengths while it adds the
        // column; the reference below needs them as they were.
        int16_t name_length_before = info.name.length;
        int32_t length_before = info.length;
        MsgArg column = arg_pointer(TAG_VARIABLE_INFO, &info);
        send_object_message(state->current_data_object, nullptr, MSG_ADD_COLUMN, 1, &column);
        info.name.length = name_length_before;
        info.length = length_before;
        // A variable without a label gets its own name as its column label.
        if (info.label_length == 0) {
            int32_t n = variable_name_length(info);
            MsgArg args[] = {arg_text(TAG_COLUMN_NAME, info.name.text, static_cast<uint64_t>(n)),
                             arg_text(TAG_LABEL, info.name.text, static_cast<uint64_t>(n))};
            send_object_message(state->current_data_object, nullptr, MSG_SET_COLUMN_LABEL, 2, args);
        }
        add_item(state->current_columns, arg_int(0, number));
    }

    // The reference is written with the restored name length, after the column exists.
    if (!only_register) write_column_reference(stream, info, state);
    return RC_OK;
}

// Worked through: the first SCATTER is stored with count 1 and left unchanged; the second finds
// count 1, becomes SCATTER1 and the count goes to 2; the third becomes SCATTER2. A negative answer
// from has_key leaves the name untouched.
void make_unique_name(char name[100], ProcState* state) {
    int32_t n = static_cast<int32_t>(trimmed_length(name, NAME_FIELD_WIDTH));
    HostString key = make_string(name, n);
    int32_t present = has_key(state->name_use_counts, arg_string(0, key));
    if (present < 0) return;
    if (present == 0) {
        add_item(state->name_use_counts, arg_string(0, key), arg_int(0, 1));
        return;
    }
    MsgArg count = arg_int(0, 0);
    if (get_item(state->name_use_counts, arg_string(0, key), &count) < 0) return;
    int32_t c = count.value.i32;
    // Counts beyond three digits keep all their digits; the name field
    // still holds them.
    char digits[16];
    // "%3d" right-aligns in three columns; left-justifying and trimming then turn a count of 7
    // from "  7" into "7".
    format_to_buffer(digits, sizeof digits, "%3d", c);
    int32_t width = safe_strlen(digits);
    justify_field(digits, width, 'L', nullptr, nullptr);
    int32_t d = static_cast<int32_t>(trimmed_length(digits, width));
    char joined[NAME_FIELD_WIDTH];
    join_fields(joined, NAME_FIELD_WIDTH, -1, 2, name, n, digits, d);
    // The name is overwritten only after the new count is stored, so a failed update leaves both
    // the name and the count as they were.
    if (replace_item(state->name_use_counts, arg_string(0, key), arg_int(0, c + 1)) < 0) return;
    std::memcpy(name, joined, NAME_FIELD_WIDTH);
}
