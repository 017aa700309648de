/*
 * Reads an attribute-map data set row by row and writes, for each run of rows sharing an id, the
 * attribute-variable statements of a new map, leaving everything else about a row to a writer's
 * callbacks. write_attr_maps binds the observation, allocates the field for the current map's
 * upper-cased id, and hands control to walk_rows. walk_rows compares each row's trimmed id with
 * that stored id to choose first_row or next_row. begin_map_id stores the id only when
 * write_attr_var_statements wrote at least one statement, and the map_ids collection records the
 * ids begun so that a returning id is reported once.
 */
#include "legends/attr_map_common.h"

#include <cstring>

#include "host/host_objects.h"
#include "plots/plot_roles.h"
#include "step/attr_var_names.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// The text of a HostString, empty when it cannot be read.
int32_t string_text(const ProcState* state, HostString string, const char** text) {
    int64_t length = 0;
    *text = "";
    // A null string, a failed read and a null text all yield the empty text with length 0, so
    // callers can write the result without further checks.
    if (!string || get_string_text(state->string_manager_object, string, text, &length) < 0 || !*text) {
        *text = "";
        return 0;
    }
    return static_cast<int32_t>(length);
}

// The type of the map's variable in the plot data (or the response data
// when there is no plot data); 0 when it is not found there.
int32_t lookup_type(const ProcState* state, const char* key, int32_t key_length) {
    DataHandle lookup = state->plot_data_object ? state->plot_data : state->response_data;
    int32_t number = 0;
    // Both a missing data handle and a nonzero find_variable status count as not found.
    if (!lookup || find_variable(lookup, key, key_length, &number, 0) != 0) return 0;
    VariableInfo info{};
    if (get_variable_info(lookup, number, &info) != 0) return 0;
    return info.type;
}

// True when the row's id (of trimmed length `length`) is the id of the map
// being written, without regard to case.
bool same_map_id(const MapId& map, const BoundVariable* id, int32_t length) {
    // A previous_length of 0 never matches, so when an id's map wrote no statements, each further
    // row of that id goes to first_row again.
    return map.previous_length != 0 && length == map.previous_length &&
           compare_ignore_case(id->value, map.previous_id, length) == 0;
}

// A map has begun for the row's id: an id whose map began before, with
// rows of other ids in between, gets a second map of the same name.
// Reported once per id, so that a data set of alternating ids does not
// write a line for each of its rows.
int32_t note_map_begun(MapRows& rows, int32_t length) {
    // The key is the stored upper-cased id, so ids that differ only in case share one entry.
    MsgArg key = arg_string(0, make_string(rows.map.previous_id, rows.map.previous_length));
    int32_t present = has_key(rows.map_ids, key);
    // A first sighting stores 1. For ids A, B, A, B, the third row reports A and the fourth
    // reports B; a fifth row of A reports nothing, because A's entry is already 2.
    if (present <= 0) return present < 0 ? present : add_item(rows.map_ids, key, arg_int(0, 1));
    MsgArg seen = arg_int(0, 0);
    if (int32_t status = get_item(rows.map_ids, key, &seen); status < 0) return status;
    // A value of 2 means the return was already reported.
    if (seen.value.i32 != 1) return 0;
    issue_message(CATALOG_TERVO, MSG_ATTRMAP_ID_RETURNS, length, rows.id->value, rows.option, rows.row);
    return replace_item(rows.map_ids, key, arg_int(0, 2));
}

int32_t walk_rows(MapRows& rows, HostObject* iterator, const MapRowWriter& writer) {
    while (next_observation(&rows.observation)) {
        // Every row read is counted, including rows whose id has no map, so messages name the
        // row's place in the data set.
        rows.row += 1;
        int32_t length = row_id_length(rows.id);
        if (same_map_id(rows.map, rows.id, length)) {
            writer.next_row(writer.maps);
            continue;
        }
        // A negative status stops the walk; write_attr_maps then passes it to writer.end.
        if (int32_t status = writer.first_row(writer.maps, iterator, length); status < 0) return status;
        // Only checked when a map is now being written, so blank or unmatched ids are never
        // recorded.
        if (rows.map.previous_length != 0)
            if (int32_t status = note_map_begun(rows, length); status < 0) return status;
    }
    return 0;
}

}  // namespace

int32_t row_id_length(const BoundVariable* id) {
    return static_cast<int32_t>(trimmed_length(id->value, id->info.length));
}

const BoundVariable* text_column(const BoundObservation* observation, const char* name, const char* option) {
    const BoundVariable* v = find_bound_variable(observation, name, safe_strlen(name));
    // An absent column comes back as null without a message. A character column is returned. A
    // numeric column is reported and treated as absent.
    if (!v || v->info.type != VARIABLE_NUMERIC) return v;
    issue_message(CATALOG_TERVO, MSG_ATTRMAP_COLUMN_NOT_CHARACTER, name, option);
    return nullptr;
}

int32_t trimmed_value(const BoundVariable* variable) {
    return static_cast<int32_t>(trimmed_length(variable->value, variable->info.length));
}

double numeric_value(const BoundVariable* variable) {
    return widen_numeric(variable->value, variable->info.length);
}

int32_t shown_length(const char* text, int32_t length) {
    constexpr int32_t SHOWN = 40;
    // Example: for 50 bytes where a two-byte character occupies bytes 39 and 40, text[40] is a
    // continuation byte, so n steps back to 39 and the message shows 39 bytes.
    if (length <= SHOWN) return length;
    int32_t n = SHOWN;
    // Bytes 10xxxxxx continue a character of a multibyte encoding.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

bool word_value(const MapRows& rows, const char* column, const char* text, int32_t length) {
    if (is_template_word(text, length)) return true;
    issue_message(CATALOG_TERVO, MSG_ATTRMAP_VALUE_NOT_WORD, column, shown_length(text, length), text, rows.row,
                  rows.map.previous_length, rows.id->value, rows.option);
    return false;
}

bool keyword_is(const char* text, int32_t length, const char* word) {
    int32_t n = safe_strlen(word);
    return length == n && compare_ignore_case(text, word, n) == 0;
}

int32_t write_attr_var_statements(ProcState* state, HostObject* iterator, HostObject* out, const char* keyword,
                                  const char* id, int32_t id_length, const char* map_name,
                                  int32_t map_name_length, bool discrete, int32_t* map_type) {
    // Name-literal mode changes how format_attrmap_ref_name forms the reference name that each
    // entry's value must equal.
    bool name_literals = statement_flag(state->statement_flags, FLAG_NAME_LITERAL_MODE);
    int32_t matches = 0;
    // The iterator answers 1 while entries remain, 0 at the end and a negative status on failure,
    // which is returned in place of the count.
    int32_t more = iterator_first(iterator);
    for (; more == 1; more = iterator_next(iterator)) {
        MsgArg key = arg_string(0, nullptr), value = arg_string(0, nullptr);
        if (int32_t status = iterator_key(iterator, &key); status < 0) return status;
        if (int32_t status = iterator_value(iterator, &value); status < 0) return status;
        const char* key_text = nullptr;
        int32_t key_length = string_text(state, key.value.string, &key_text);
        char ref[ATTRMAP_REF_NAME_SIZE];
        int32_t ref_length = format_attrmap_ref_name(ref, id, id_length, key_text, key_length, name_literals);
        // Equal texts are one HostString: identity is the comparison.
        if (make_string(ref, ref_length) != value.value.string) continue;
        matches += 1;
        const char* value_text = nullptr;
        int32_t value_length = string_text(state, value.value.string, &value_text);
        write_text(out, keyword);
        write_text(out, value_text, value_length);
        write_text(out, " var=");
        // The key is a variable's name, whatever it holds: it never becomes
        // an expression of the template.
        write_variable_reference(out, key_text, key_length, state);
        write_text(out, " attrmap=\"");
        write_text(out, map_name, map_name_length);
        write_text(out, "\";");
        // A matching key whose variable is not in the lookup data leaves *map_type unchanged.
        if (discrete) {
            int32_t type = lookup_type(state, key_text, key_length);
            if (type != 0) *map_type = type;
        }
    }
    return more < 0 ? more : matches;
}

int32_t begin_map_id(MapId& map, ProcState* state, HostObject* iterator, HostObject* out, const BoundVariable* id,
                     int32_t length, const char* prefix, const char* keyword, bool discrete, int32_t* map_type) {
    // Cleared first so that every early return leaves no map being written.
    map.previous_length = 0;
    // Blank ids, ids over the writer's limit and a missing id field all answer 0 statements.
    if (length == 0 || length > map.id_limit || !map.previous_id) return 0;
    // This fits: length is the trimmed length, at most the variable's length and at most id_limit,
    // and the field holds min(variable length, id_limit) bytes.
    std::memcpy(map.previous_id, id->value, static_cast<size_t>(length));
    uppercase_in_place(map.previous_id, length);
    // With prefix P and id "abc", the map name is P followed by "ABC".
    map.map_name_length =
        format_to_buffer(map.map_name, sizeof map.map_name, "%s%.*s", prefix, length, map.previous_id);
    int32_t matches = write_attr_var_statements(state, iterator, out, keyword, id->value, length, map.map_name,
                                                map.map_name_length, discrete, map_type);
    if (matches > 0) map.previous_length = length;
    return matches;
}

int32_t write_attr_maps(HostObject* factory, HostObject* registry, DataHandle data, ProcState* state,
                        const MapRowWriter& writer) {
    int64_t registered = item_count(registry);
    // An empty registry answers 0, and a negative count is passed on as a status.
    if (registered <= 0) return static_cast<int32_t>(registered);
    MapRows& rows = *writer.rows;
    rows.map_ids = create_object(factory, "collection", "associativearray");
    if (!rows.map_ids) return -1;
    HostObject* iterator = get_iterator(registry);
    if (!iterator) {
        release_object(rows.map_ids);
        return -1;
    }
    uint64_t field_size = 0;
    // On a failed bind no rows are walked, but the cleanup below still runs.
    int32_t status = bind_observation(data, state->current_data_object->allocator, &rows.observation);
    if (status == 0) {
        rows.id = find_bound_variable(&rows.observation, "id", 2);
        // scan runs before the id checks, so it is called even when the data set has no id column.
        if (writer.scan(writer.maps) && rows.id && rows.id->info.type == VARIABLE_CHARACTER) {
            // Longer ids have no map, so the field need not hold more.
            field_size = static_cast<uint64_t>(max_int(1, min_int(rows.id->info.length, rows.map.id_limit)));
            rows.map.previous_id = static_cast<char*>(host_alloc(rows.map.id_allocator, field_size));
            // writer.end receives walk_rows' status and its answer becomes the result. When the
            // field cannot be allocated, end is not called.
            status = rows.map.previous_id ? writer.end(writer.maps, walk_rows(rows, iterator, writer)) : -1;
        }
    }
    // Freed with the same field_size it was allocated with.
    if (rows.map.previous_id)
        rows.map.id_allocator->free(rows.map.id_allocator, rows.map.previous_id, field_size, 0);
    rows.map.previous_id = nullptr;
    release_observation(&rows.observation);
    release_object(iterator);
    clear_items(rows.map_ids);
    release_object(rows.map_ids);
    // Positive statuses, such as the value from writer.end, are answered as 0.
    return status < 0 ? status : 0;
}
