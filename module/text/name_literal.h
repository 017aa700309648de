// Names written as name literals.
#pragma once

#include <cstdint>

#include "host/host_records.h"

// Writes a variable name: as it is, or as the name literal 'name'n with
// every quote inside it doubled.
void write_variable_name(HostObject* stream, const char* name, int32_t length, bool as_literal);
