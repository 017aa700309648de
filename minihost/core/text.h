// Small text helpers every part of minihost uses.
#pragma once

#include <string>

namespace mh {

// `s` with a-z in upper case; other bytes (UTF-8 included) are left as they are.
std::string upper_text(std::string s);

// Reads the quoted text whose opening quote is at text[open]; a doubled
// quote stands for one. Returns the offset of the closing quote, or
// text.size() when there is none.
size_t read_quoted(const std::string& text, size_t open, std::string& out);

}  // namespace mh
