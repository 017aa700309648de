// Every block the module asks of a host allocator comes through here, so
// that a run can tell at its end whether any request failed: a run that
// went on with a fallback must still not end as if nothing happened.
#pragma once

#include <cstdint>

#include "host_records.h"

void* allocate_block(HostAllocator* allocator, uint64_t size, uint32_t flags);

// Failed requests since the last reset; the procedure run resets it when it starts.
int32_t failed_allocations();
void reset_failed_allocations();
