/*
 * Ties plot variables to attribute maps. resolve checks that a map id was read from the
 * attribute-map data set, and that the variable, looked up by its upper-cased name, is not already
 * bound to another reference name. The writers then add the variable's role and reference to the
 * plot statement. They record the binding in discrete_map_vars or range_map_vars, which later
 * resolve calls check. A variable without a map gets a generated __ATTRVARn__ name, kept in
 * attrvar_names so that later references to it reuse that name.
 */
#include "plots/attrmap_refs.h"

#include <cstring>

#include "host/allocation.h"
#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "plots/plot_roles.h"
#include "step/statement_slots.h"

namespace {

// Variable names are at most 32 characters; keep a little room.
constexpr int32_t NAME_BUFFER_SIZE = 64;

// Copies at most NAME_BUFFER_SIZE bytes, a negative length counting as 0, and upper-cases them in
// place without a terminator; "Sales", 5 becomes "SALES", 5, so keys match whatever the case of
// the name.
int32_t upper_copy(char* out, const char* name, int32_t name_length) {
    int32_t n = name_length < 0 ? 0 : (name_length < NAME_BUFFER_SIZE ? name_length : NAME_BUFFER_SIZE);
    std::memcpy(out, name, static_cast<size_t>(n));
    uppercase_in_place(out, n);
    return n;
}

// The registered value of `key` in `registry`, or null.
HostString registered(HostObject* registry, HostString key) {
    MsgArg out = arg_string(0, nullptr);
    if (get_item(registry, arg_string(0, key), &out) < 0) return nullptr;
    // A value of another type counts as unregistered, as does a failed lookup.
    return out.type == ARG_STRING ? out.value.string : nullptr;
}

int32_t ref_name(char* out, const ProcState* state, const char* id, int32_t id_length, const char* name,
                 int32_t name_length) {
    return format_attrmap_ref_name(out, id, id_length, name, name_length,
                                   statement_flag(state->statement_flags, FLAG_NAME_LITERAL_MODE));
}

bool resolve(const ProcState* state, HostObject* ids, HostObject* vars, const char* id, int32_t id_length,
             const char* name, int32_t name_length, bool range) {
    // Any answer but 1, an error included, takes the id as unknown.
    if (has_key(ids, arg_string(0, make_string(id, id_length))) != 1) {
        // After a failed allocation the ids may not all have been read.
        if (failed_allocations() == 0)
            issue_message(CATALOG_TERVO, range ? MSG_RATTRID_NOT_FOUND : MSG_ATTRID_NOT_FOUND, id_length, id);
        return false;
    }
    char upper[NAME_BUFFER_SIZE];
    int32_t n = upper_copy(upper, name, name_length);
    HostString bound = registered(vars, make_string(upper, n));
    // A variable bound to no map yet is accepted; the writers record its binding.
    if (!bound) return true;
    char ref[ATTRMAP_REF_NAME_SIZE];
    int32_t ref_length = ref_name(ref, state, id, id_length, name, name_length);
    // Equal texts are one HostString, so identity is the comparison.
    if (bound == make_string(ref, ref_length)) return true;
    if (range)
        issue_message(CATALOG_TERVO, MSG_RATTRVAR_MAP_CONFLICT, name_length, name);
    else
        issue_message(CATALOG_TERVO, MSG_ATTRVAR_MAP_CONFLICT, n, upper);
    return false;
}

}  // namespace

bool resolve_discrete_map_ref(ProcState* state, const char* id, int32_t id_length, const char* name,
                              int32_t name_length) {
    return resolve(state, state->discrete_map_ids, state->discrete_map_vars, id, id_length, name, name_length,
                   false);
}

bool resolve_range_map_ref(ProcState* state, const char* id, int32_t id_length, const char* name,
                           int32_t name_length) {
    return resolve(state, state->range_map_ids, state->range_map_vars, id, id_length, name, name_length, true);
}

HostString attrvar_name_of(ProcState* state, const char* name, int32_t name_length) {
    char upper[NAME_BUFFER_SIZE];
    HostString key = make_string(upper, upper_copy(upper, name, name_length));
    if (HostString known = registered(state->attrvar_names, key)) return known;
    // A reference name of the step can read like a generated name (map id
    // "_" and a variable ATTRVAR1__): such a number is passed over.
    HostString made = nullptr;
    // The counter lives in the state and grows before each try, so each try uses a new number: the
    // first call makes __ATTRVAR1__, and if that name is in use __ATTRVAR2__ is tried.
    do {
        state->attrvar_count += 1;
        char buffer[ATTRVAR_NAME_SIZE];
        int32_t length = format_to_buffer(buffer, ATTRVAR_NAME_SIZE, "__ATTRVAR%d__", state->attrvar_count);
        if (length <= 0) return nullptr;
        made = make_string(buffer, length);
    } while (has_key(state->name_use_counts, arg_string(0, made)) == 1);
    // Keyed by the upper-cased name, so a later call for the same variable in any case returns
    // this name rather than making a new one.
    if (add_item(state->attrvar_names, arg_string(0, key), arg_string(0, made)) < 0) return nullptr;
    return made;
}

int32_t write_through_reference(HostObject* stream, ProcState* state, const char* role, const char* name,
                                int32_t name_length, bool resolved, const char* id, int32_t id_length) {
    HostString stored = make_string(name, name_length);
    // A non-zero status leaves before the role text is written and before any registry changes.
    if (int32_t status = write_plot_role(stream, " ", 1, stored, 0, state); status != 0) return status;
    char upper[NAME_BUFFER_SIZE];
    HostString key = make_string(upper, upper_copy(upper, name, name_length));
    write_text(stream, role);
    if (resolved) {
        char ref[ATTRMAP_REF_NAME_SIZE];
        int32_t ref_length = ref_name(ref, state, id, id_length, name, name_length);
        write_text(stream, ref, ref_length);
        // resolve_discrete_map_ref later compares against this binding, so another id for the same
        // variable is reported as a conflict.
        add_item(state->discrete_map_vars, arg_string(0, key), arg_string(0, make_string(ref, ref_length)));
    } else {
        HostString attrvar = attrvar_name_of(state, name, name_length);
        if (attrvar) write_string(stream, state->string_manager_object, attrvar);
    }
    add_item(state->attrvar_list, arg_string(0, key), arg_string(0, stored));
    return 0;
}

int32_t write_range_map_reference(HostObject* stream, ProcState* state, const char* name, int32_t name_length,
                                  const char* id, int32_t id_length) {
    if (int32_t status = write_plot_role(stream, " ", 1, make_string(name, name_length), 0, state); status != 0)
        return status;
    char ref[ATTRMAP_REF_NAME_SIZE];
    int32_t ref_length = ref_name(ref, state, id, id_length, name, name_length);
    write_text(stream, " colorResponse=");
    write_text(stream, ref, ref_length);
    char upper[NAME_BUFFER_SIZE];
    HostString key = make_string(upper, upper_copy(upper, name, name_length));
    add_item(state->range_map_vars, arg_string(0, key), arg_string(0, make_string(ref, ref_length)));
    return 0;
}
