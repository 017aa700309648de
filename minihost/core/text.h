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

// `text` with its control characters (bytes 0 to 31 and 127) shown as
// \n, \r, \t or \xHH, so that it stays on one log line and cannot steer
// a terminal; other bytes, UTF-8 included, are left as they are. With
// `keep_tabs` a tab stays a tab (the program's own layout).
std::string escape_controls(const std::string& text, bool keep_tabs = false);

}  // namespace mh
