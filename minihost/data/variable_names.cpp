/*
 * Decides whether a text may name a variable. The 32-byte cap holds in every mode. After it, the
 * NAMEMODE option, read afresh at each check, either lets any text through when it equals "ANY" or
 * leaves the standard rule in force. With no active host the standard rule applies. A name literal
 * is first refused when empty, then passes the same test.
 */
#include "data/variable_names.h"

#include "core/host.h"
#include "core/options.h"

namespace mh {

namespace {

bool any_names() {
    if (!Host::active()) return false;
    const std::string* mode = Host::current().service<Options>().get("NAMEMODE");
    return mode && *mode == "ANY";
}

bool standard_name(const std::string& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        // ASCII only: a digit is refused only in first place, and any byte other than A-Z, a-z,
        // 0-9 and underscore fails.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

bool check_variable_name(const std::string& name, std::string& why) {
    if (name.size() > kMaxVariableNameLength) {
        why = "the variable name \"" + name + "\" is longer than " + std::to_string(kMaxVariableNameLength) +
              " bytes: this one has " + std::to_string(name.size()) + ". Shorten it.";
        return false;
    }
    if (any_names() || standard_name(name)) return true;
    why = "the variable name \"" + name +
          "\" breaks the naming rule: a name begins with a letter or an underscore and holds only letters, "
          "digits and underscores. Rename the column, or set options namemode=ANY to allow any name.";
    return false;
}

bool check_name_literal(const std::string& name, std::string& why) {
    if (name.empty()) {
        why = "a name literal needs a name between its quotes.";
        return false;
    }
    return check_variable_name(name, why);
}

}  // namespace mh
