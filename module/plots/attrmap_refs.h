// Attribute-map references and attribute-variable names: how a group or
// response variable of a plot statement refers to an attribute map, and
// the run-wide registries the attribute-map writers read afterwards.
#pragma once

#include <cstdint>

#include "step/attr_var_names.h"
#include "step/run_state.h"

constexpr int32_t ATTRVAR_NAME_SIZE = 32;

// True when the variable may be written under the reference name of the
// DATTRMAP= map `id`; otherwise the reason has been issued (unknown id, or
// the variable already bound to another discrete map).
bool resolve_discrete_map_ref(ProcState* state, const char* id, int32_t id_length, const char* name,
                              int32_t name_length);

// The same for a RATTRMAP= map and `range_map_vars`.
bool resolve_range_map_ref(ProcState* state, const char* id, int32_t id_length, const char* name,
                           int32_t name_length);

// `attrvar_name` of the variable ("__ATTRVAR%d__"), given on first use and
// kept for the run. Null when the registry cannot be read or written.
HostString attrvar_name_of(ProcState* state, const char* name, int32_t name_length);

// Writes the variable through a reference with role text `role`
// (" Group=" or " colorGroup="): registers its column without text, then
// writes the role and either the `attrmap_ref_name` of `id` (when
// `resolved`; entered in `discrete_map_vars`) or the variable's
// `attrvar_name`; enters the variable in `attrvar_list`. 0, or the status
// that ends the statement.
int32_t write_through_reference(HostObject* stream, ProcState* state, const char* role, const char* name,
                                int32_t name_length, bool resolved, const char* id, int32_t id_length);

// A colour response through a resolved range map: registers the column
// without text, writes " colorResponse=" and the `attrmap_ref_name` of `id`,
// and enters it in `range_map_vars`. 0, or the status that ends the
// statement.
int32_t write_range_map_reference(HostObject* stream, ProcState* state, const char* name, int32_t name_length,
                                  const char* id, int32_t id_length);
