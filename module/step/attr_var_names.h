// The names under which a plot variable refers to an attribute map of the
// DATTRMAP= or RATTRMAP= data set. The plot writer registers them and the
// attribute-map writers look them up, so both form them here.
#pragma once

#include <cstdint>

constexpr int32_t ATTRMAP_REF_NAME_SIZE = 256;

// `attrmap_ref_name`: the map id as written, "_", the variable name
// upper-cased, NUL-terminated in `out` (ATTRMAP_REF_NAME_SIZE bytes).
// With name literals a variable name may hold any character, and an id may
// hold any character anyway: every blank of a name literal becomes "_", and
// a text that still holds a character a name cannot hold is made a plain
// name, so that the reference is a name the template can use. Answers its
// length.
int32_t format_attrmap_ref_name(char* out, const char* id, int32_t id_length, const char* name,
                                int32_t name_length, bool name_literals);
