// Every block the module asks of a host allocator comes through here, so
// that a run can tell whether any request failed: a run that went on with a
// fallback must still not end, or draw, as if nothing happened. An object
// the host could not make counts as a failed request too.
#pragma once

#include <cstdint>

#include "host_records.h"

void* allocate_block(HostAllocator* allocator, uint64_t size, uint32_t flags);
void count_failed_allocation();

// Failed requests since the last reset; the procedure run resets it when it starts.
int32_t failed_allocations();
void reset_failed_allocations();
