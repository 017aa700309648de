// The stand-in for a host operation that minihost does not offer: it logs
// the operation's name and answers with a failure of the operation's type.
#pragma once

#include <type_traits>

#include "core/host.h"

namespace mh {

template <class R>
R not_offered(const char* name, int table, int index) {
    Host::current().report_not_offered(name, table, index);
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else if constexpr (std::is_integral_v<R>) {
        return static_cast<R>(-1);
    } else {
        return R{};
    }
}

}  // namespace mh
