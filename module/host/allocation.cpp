/*
 * Keeps the count of failed host requests in one file-local counter: allocate_block and
 * count_failed_allocation raise it, and reset_failed_allocations clears it.
 */
#include "host/allocation.h"

namespace {
int32_t g_failed_allocations = 0;
}

void* allocate_block(HostAllocator* allocator, uint64_t size, uint32_t flags) {
    void* block = allocator->allocate(allocator, size, flags);
    if (!block) ++g_failed_allocations;
    return block;
}

void count_failed_allocation() { ++g_failed_allocations; }

int32_t failed_allocations() { return g_failed_allocations; }

void reset_failed_allocations() { g_failed_allocations = 0; }
