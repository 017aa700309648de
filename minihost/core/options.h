// Host system options and symbols, set by the program and the command.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"

namespace mh {

class Host;

class Options {
public:
    explicit Options(Host&);
    // Names are matched without regard to case.
    const std::string* get(const std::string& name) const;
    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);
    static bool is_known(const std::string& name);
    // An option that may stand alone (NAME, NONAME) as well as take a value.
    static bool is_flag(const std::string& name);
    // Whether `value` suits the option; `why` names the option and the
    // values it takes (no final period).
    static bool check_value(const std::string& name, const std::string& value, std::string& why);
    static std::string known_list();   // "Known options: ...."
    static bool truthy(const std::string& value);
    // The options the host also reads by number.
    static const char* name_of_number(int number);

    std::vector<std::string> trace_calls;   // set_trace_state / set_trace_option, in order

private:
    std::map<std::string, std::string> values_;
};

// The sizes of a GRAPHSIZE= value: one or more WIDTHxHEIGHT, separated by
// blanks, each a whole number of pixels within GRAPH_SIZE_BOUND. False, with
// `out` cleared, when a word is no such size or there is none.
bool graph_sizes(const std::string& value, std::vector<std::pair<int32_t, int32_t>>& out);

class Symbols {
public:
    explicit Symbols(Host&);
    const std::string* get(const std::string& name) const;
    void set(const std::string& name, const std::string& value);

private:
    std::map<std::string, std::string> values_;
};

}  // namespace mh
