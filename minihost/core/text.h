// Small text helpers every part of minihost uses.
#pragma once

#include <string>

namespace mh {

// `s` with a-z in upper case; other bytes (UTF-8 included) are left as they are.
std::string upper_text(std::string s);

}  // namespace mh
