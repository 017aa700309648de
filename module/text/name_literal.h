// Names written as name literals.
#pragma once

#include <cstdint>

#include "host/host_records.h"

// Writes the name as 'name'n, every quote inside it doubled.
void write_name_literal(HostObject* stream, const char* name, int32_t length);
