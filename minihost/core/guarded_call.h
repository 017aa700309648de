// The module calls minihost through C entries (the host operations, the
// read entry of a data set, a binding's transfer, the allocators), and the
// module cannot catch what C++ throws: nothing thrown inside may leave them.
// std::bad_alloc is the host running out of memory: the step's first
// shortage is one ERROR, and the step ends with the module's out-of-memory
// return code. Any other exception is an ERROR. Either way the call answers
// with a failure of its result type.
//
// Once the host has run out of memory in a step, a call that may allocate
// is not tried again: it answers its failure at once and logs nothing, so a
// module that goes on calling meets no second ERROR and no long wait on a
// machine with no memory left. Calls that release, close or report run
// (InShortage::run).
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "core/host.h"

namespace mh {

// What a call answers when it failed: null, the status, or nothing.
template <class R>
R failed_result(int32_t status) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else if constexpr (std::is_same_v<R, int32_t>) {
        return status;
    } else {
        return R{};
    }
}

// `where` names what was running ("host operation run_sort (214.0)"); it
// is called only when something was thrown.
template <class Where>
void report_out_of_memory_in(const Where& where) noexcept {
    if (!Host::active()) return;
    Host& host = Host::current();
    host.mark_out_of_memory();
    if (host.memory_reported()) return;   // where() is not even composed
    try {
        host.report_service_out_of_memory(where());
    } catch (...) {
        // No memory even for the line: the step still ends as out of memory.
    }
}

template <class Where>
void report_failure_in(const Where& where, const char* what) noexcept {
    if (!Host::active()) return;
    try {
        Host::current().log().line("ERROR: " + where() + " failed: " + what);
    } catch (...) {
    }
}

enum class InShortage { fail, run };

template <class R, class Where, class F>
R guarded_call(const Where& where, F&& f, int32_t no_memory = HOST_NO_MEMORY, int32_t failed = HOST_CALL_FAILED,
               InShortage in_shortage = InShortage::fail) noexcept {
    if (in_shortage == InShortage::fail && Host::active() && Host::current().service_out_of_memory())
        return failed_result<R>(no_memory);
    try {
        return f();
    } catch (const std::bad_alloc&) {
        report_out_of_memory_in(where);
        return failed_result<R>(no_memory);
    } catch (const std::exception& e) {
        report_failure_in(where, e.what());
        return failed_result<R>(failed);
    } catch (...) {
        report_failure_in(where, "an unexpected failure");
        return failed_result<R>(failed);
    }
}

}  // namespace mh
