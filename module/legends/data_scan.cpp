// The distinct formatted values of the group variables in BY mode. The plot
// data is read once, through every BY group, so that one automatic
// attribute map per variable serves all the groups.
#include <cstring>

#include "host/host_objects.h"
#include "host/message_ids.h"
#include "legends/legend_writers.h"
#include "plots/plot_roles.h"
#include "step/data_reading.h"
#include "step/run_support.h"
#include "text/text_primitives.h"

namespace {

// What the scan needs of one variable.
struct CategoryVarInfo {
    const void* value_address;   // the variable's value in the observation just read
    int32_t value_length;
    int32_t type;                // COLUMN_TYPE_CHARACTER, else numeric
    int32_t width;
    int32_t decimals;
    int32_t format_id;           // 0: the format is not known, the variable is passed over
    int32_t own_format;          // the variable has a format of its own
};

// Fills the record from the data object's description of the column and
// from its format. False when the column cannot be described.
bool describe_variable(HostObject* data_object, HostString name, CategoryVarInfo* record) {
    MsgArg args[] = {arg_string(TAG_COLUMN_NAME, name),       arg_pointer(TAG_VALUE_ADDRESS, nullptr),
                     arg_int(TAG_COLUMN_TYPE, 0),             arg_int(TAG_LENGTH, 0),
                     arg_string(TAG_FORMAT_NAME, nullptr),    arg_int(TAG_FORMAT_DECIMALS, -1),
                     arg_int(TAG_FORMAT_WIDTH, 0)};
    if (send_object_message(data_object, nullptr, MSG_DESCRIBE_COLUMN, 7, args) < 0 || !args[1].value.ptr)
        return false;
    record->value_address = args[1].value.ptr;
    record->type = args[2].value.i32;
    record->value_length = args[3].value.i32;
    bool character = record->type == COLUMN_TYPE_CHARACTER;

    // Without a format of its own a variable takes the default format of its type.
    const char* format = character ? "$" : "BEST";
    int64_t format_length = character ? 1 : 4;
    if (HostString own = args[4].value.string) {
        const char* text = nullptr;
        int64_t length = 0;
        if (get_string_text(nullptr, own, &text, &length) >= 0 && length > 0) {
            format = text;
            format_length = length;
            record->own_format = 1;
        }
    }

    FormatInfo info{};
    int32_t id = 0;
    if (find_format(g_host_context->current_task->kernel, format, format_length, FORMAT_KIND_OUTPUT, &info, &id) != 0)
        id = 0;
    record->format_id = id;
    int32_t width = record->own_format ? args[6].value.i32 : (character ? record->value_length : 6);
    record->width = width > 0 ? width : info.default_width;
    record->decimals = args[5].value.i32 == -1 ? info.default_decimals : args[5].value.i32;
    return true;
}

// Reads the next observation of the current BY group: 1 read, 0 at the end
// of the group, negative on a read error (which the host is told of).
int32_t read_observation(DataHandle data) {
    int32_t status = 0;
    const void* observation = read_raw_observation(data, &status);
    if (status < 0) {
        handle_read_status(data, status, READ_STATUS_REPORT);
        return status;
    }
    return observation ? 1 : 0;
}

double numeric_value(const CategoryVarInfo& record) {
    if (record.value_length == 8) {
        double value;
        std::memcpy(&value, record.value_address, sizeof value);
        return value;
    }
    return widen_numeric(record.value_address, record.value_length);
}

// Adds the counted text to the list unless the list holds it already.
int32_t add_distinct(HostObject* list, const char* text, int32_t length) {
    int32_t found = find_item(list, arg_text(0, text, static_cast<uint64_t>(length)));
    if (found != 0) return found < 0 ? found : 0;
    return add_item(list, arg_text(0, text, static_cast<uint64_t>(length)));
}

// The text that a variable's own format makes of a missing value, kept for
// the automatic maps when it says more than "." or blanks.
void note_missing_text(ProcState* state, const CategoryVarInfo& record, char* work) {
    if (state->missing_value_text || !work || !record.own_format) return;
    if (record.type == COLUMN_TYPE_CHARACTER) {
        if (format_character_value(static_cast<const char*>(record.value_address), record.value_length,
                                   record.format_id, work, record.width) != 0)
            return;
        if (!all_chars_equal(' ', work, record.width)) state->missing_value_text = make_string(work, record.width);
        return;
    }
    if (format_numeric_value(numeric_value(record), record.width, record.decimals, record.format_id, work) != 0)
        return;
    justify_field(work, record.width, 'l', nullptr, nullptr);
    if (!(trimmed_length(work, record.width) == 1 && work[0] == '.'))
        state->missing_value_text = make_string(work, record.width);
}

// Adds the current observation's value of one variable to its list.
int32_t collect_value(ProcState* state, HostObject* list, const CategoryVarInfo& record, char* work) {
    if (record.type == COLUMN_TYPE_CHARACTER) {
        if (record.value_length > 0 && work) {
            if (format_character_value(static_cast<const char*>(record.value_address), record.value_length,
                                       record.format_id, work, record.width) != 0)
                return -1;
            return add_distinct(list, work, record.width);
        }
    } else {
        double value = numeric_value(record);
        if (!is_missing_value(value) && work) {
            if (format_numeric_value(value, record.width, record.decimals, record.format_id, work) != 0) return -1;
            return add_distinct(list, work, record.width);
        }
    }
    int32_t status = add_distinct(list, " ", 1);
    note_missing_text(state, record, work);
    return status;
}

// One observation: every variable of the temporary array, in its order.
int32_t collect_observation(ProcState* state, HostObject* walk, char* work) {
    for (int32_t more = iterator_first(walk); more != 0; more = iterator_next(walk)) {
        if (more < 0) return more;
        MsgArg name = arg_string(0, nullptr), pointer = arg_pointer(0, nullptr);
        if (int32_t s = iterator_key(walk, &name); s < 0) return s;
        if (int32_t s = iterator_value(walk, &pointer); s < 0) return s;
        auto* record = static_cast<const CategoryVarInfo*>(pointer.value.ptr);
        if (!record || record->format_id == 0) continue;
        MsgArg list = arg_object(0, nullptr);
        if (int32_t s = get_item(state->attrvar_values, name, &list); s < 0) return s;
        if (!list.value.object) continue;
        if (int32_t s = collect_value(state, list.value.object, *record, work); s < 0) return s;
    }
    return 0;
}

// Whether the plot data holds the variable. A CHOROMAP response of the
// response data alone has no values here: it gets no list, and cannot end
// the scan for the plot data's variables.
bool in_plot_data(const ProcState* state, HostString name) {
    const char* text = nullptr;
    int64_t length = 0;
    int32_t number = 0;
    return state->lookup_data && get_string_text(nullptr, name, &text, &length) >= 0 && text &&
           find_variable(state->lookup_data, text, length, &number, 0) == 0;
}

// Gives the column to the plot data's object, which describes only the
// columns it was given: a CHOROMAP response that the plot data also holds
// may so far belong to the response data's object alone.
int32_t add_plot_column(ProcState* state, HostString name) {
    if (!state->plot_columns) return -1;
    DataHandle data = state->current_data;
    HostObject* columns = state->current_columns;
    HostObject* object = state->current_data_object;
    state->current_data = state->lookup_data;
    state->current_columns = state->plot_columns;
    state->current_data_object = state->plot_data_object;
    int32_t status = write_plot_role(nullptr, " ", 1, name, 0, state);
    state->current_data = data;
    state->current_columns = columns;
    state->current_data_object = object;
    return status;
}

// A list and a record per variable of the plot data. Answers the work
// field's size, or -1 when a variable cannot be described or a call fails.
int64_t prepare_variables(HostObject* factory, ProcState* state, HostObject* records) {
    HostObject* walk = get_iterator(state->attrvar_list);
    if (!walk) return -1;
    int32_t largest = 0;
    int64_t result = 0;
    for (int32_t more = iterator_first(walk); more != 0 && result >= 0; more = iterator_next(walk)) {
        MsgArg name = arg_string(0, nullptr);
        if (more < 0 || iterator_value(walk, &name) < 0) {
            result = -1;
            break;
        }
        if (!in_plot_data(state, name.value.string)) continue;
        HostObject* list = create_object(factory, "collection", "list");
        auto* record = static_cast<CategoryVarInfo*>(host_alloc(records->allocator, sizeof(CategoryVarInfo)));
        if (!list || !record || add_item(state->attrvar_values, name, arg_object(0, list)) < 0) {
            result = -1;
            break;
        }
        std::memset(record, 0, sizeof *record);
        if (add_plot_column(state, name.value.string) != 0 ||
            !describe_variable(state->plot_data_object, name.value.string, record)) {
            result = -1;
            break;
        }
        largest = max_int(largest, max_int(record->width, record->value_length));
        if (add_item(records, name, arg_pointer(0, record)) < 0) result = -1;
    }
    release_object(walk);
    return result < 0 ? result : largest;
}

}  // namespace

int32_t scan_data_values(HostObject* factory, ProcState* state, void*, int32_t) {
    if (!state->attrvar_list || item_count(state->attrvar_list) == 0) return 0;
    HostObject* records = create_object(factory, "collection", "associativearray");
    state->attrvar_values = create_object(factory, "collection", "associativearray");
    if (!records || !state->attrvar_values) {
        if (records) release_object(records);
        return -1;
    }

    int32_t status = 0;
    HostObject* walk = nullptr;
    int64_t size = prepare_variables(factory, state, records);
    if (size < 0) status = -1;
    char* work = nullptr;
    if (status == 0 && size > 0) {
        work = static_cast<char*>(host_alloc(state->plot_data_object->allocator, static_cast<uint64_t>(size)));
        if (!work) status = -1;
        else std::memset(work, ' ', static_cast<size_t>(size));
    }
    if (status == 0) walk = get_iterator(records);
    if (status == 0 && !walk) status = -1;

    DataHandle data = state->lookup_data;
    if (status == 0 && (!data || rewind_table(data, REWIND_TO_START) < 0)) status = -1;
    int32_t group = status == 0 ? next_by_group(data) : 0;
    while (group > 0 && status >= 0) {
        int32_t read = read_observation(data);
        if (read > 0)
            status = collect_observation(state, walk, work);
        else if (read < 0)
            status = read;
        else
            group = next_by_group(data);
    }
    if (group < 0) status = group;

    if (data) rewind_table(data, REWIND_TO_START);
    if (walk) release_object(walk);
    clear_items(records);
    release_object(records);
    return status < 0 ? status : 0;
}
