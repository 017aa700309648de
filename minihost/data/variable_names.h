// The host's rule for variable names, which depends on its name mode.
#pragma once

#include <string>

namespace mh {

constexpr size_t kMaxVariableNameLength = 32;

// Whether `name` may name a variable under the name mode in effect
// (option NAMEMODE): STANDARD takes a letter or underscore, then letters,
// digits and underscores; ANY takes any text. Either way at most 32 bytes.
// On refusal `why` says what is wrong and what to change.
bool check_variable_name(const std::string& name, std::string& why);

// The same for the name of a name literal ('my var'n), which must not be
// empty either.
bool check_name_literal(const std::string& name, std::string& why);

}  // namespace mh
