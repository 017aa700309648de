/*
 * Stores the host's system options as a map keyed by upper-cased name, seeded from the defaults of
 * the table of known options. Values are judged by the kind of each known option in check_value,
 * which the OPTIONS statement calls before set; set itself stores anything. graph_sizes parses
 * GRAPHSIZE values for that check. Symbols is a second map of the same kind, seeded with the
 * platform names.
 */
#include "core/options.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "core/bounds.h"
#include "core/numbers.h"

namespace mh {

namespace {

// The kind decides which values check_value accepts and whether an option may stand alone as NAME
// or NONAME.
enum class Kind { Flag, Text, NameMode, Name, OneChar, Sizes };

struct KnownOption {
    const char* name;
    const char* default_value;   // null: not set by default
    int number;                  // 0: read by name only
    Kind kind;
};

// The options minihost knows.
const KnownOption kKnown[] = {
    {"NAMEMODE", "STANDARD", 4429, Kind::NameMode},
    {"TRACEMODULES", nullptr, 4163, Kind::Text},
    {"DEBUG", nullptr, 0, Kind::Text},
    {"NLDECSEPARATOR", "0", 0, Kind::Flag},
    {"MISSING", ".", 0, Kind::OneChar},
    {"RUVLANGCHG", "0", 0, Kind::Flag},
    {"IMAGEFMT", "PNG", 0, Kind::Name},
    {"GRAPHSIZE", "640x480", 0, Kind::Sizes},
};

// A linear search over kKnown after upper-casing, so the lookup ignores case.
const KnownOption* find_known(const std::string& name) {
    std::string u = upper_text(name);
    for (const KnownOption& k : kKnown)
        if (u == k.name) return &k;
    return nullptr;
}

// Uses the same rule as an option name: a letter or underscore first, then letters, digits or
// underscores.
bool name_text(const std::string& v) {
    if (v.empty() || !(std::isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_')) return false;
    return std::all_of(v.begin(), v.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

// "800x600 1024X768" gives (800,600) and (1024,768). A word such as "x600", "800x", "8a0x600" or
// "1x2x3" clears everything and returns false. An empty or all-blank value also returns false.
bool graph_sizes(const std::string& value, std::vector<std::pair<int32_t, int32_t>>& out) {
    out.clear();
    std::istringstream in(value);
    std::string word;
    while (in >> word) {
        size_t x = word.find_first_of("xX");
        // The first x must be preceded only by digits and followed only by digits; this also rules
        // out a second x.
        if (x == 0 || x == std::string::npos || x + 1 == word.size() ||
            word.find_first_not_of("0123456789", 0) != x ||
            word.find_first_not_of("0123456789", x + 1) != std::string::npos) {
            out.clear();
            return false;
        }
        // Digits only: the numbers are whole, and one too long to be read
        // is far outside the bound.
        double width = 0, height = 0;
        if (!read_number(word.substr(0, x), width) || !read_number(word.substr(x + 1), height) ||
            !within(GRAPH_SIZE_BOUND, width) || !within(GRAPH_SIZE_BOUND, height)) {
            out.clear();
            return false;
        }
        out.emplace_back(static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
    return !out.empty();
}

// An option with a null default stays absent, so get returns null for it until it is set.
Options::Options(Host&) {
    for (const KnownOption& k : kKnown)
        if (k.default_value) values_[k.name] = k.default_value;
}

// The pointer stays valid while the entry exists, since later insertions into a std::map do not
// move entries.
const std::string* Options::get(const std::string& name) const {
    auto it = values_.find(upper_text(name));
    return it == values_.end() ? nullptr : &it->second;
}

void Options::set(const std::string& name, const std::string& value) { values_[upper_text(name)] = value; }

void Options::unset(const std::string& name) { values_.erase(upper_text(name)); }

bool Options::is_known(const std::string& name) { return find_known(name) != nullptr; }

bool Options::is_flag(const std::string& name) {
    const KnownOption* k = find_known(name);
    return k && k->kind == Kind::Flag;
}

// Each case fills `why` before testing, so the text is ready when the test fails. The Text kind
// accepts any value.
bool Options::check_value(const std::string& name, const std::string& value, std::string& why) {
    const KnownOption* k = find_known(name);
    if (!k) {
        why = "The option " + upper_text(name) + " is not known. " + known_list();
        return false;
    }
    std::string n = k->name;
    switch (k->kind) {
    case Kind::Flag:
        why = "The option " + n + "= takes 1 or 0 (or write " + n + " or NO" + n + "), not \"" + value + "\"";
        return value == "0" || value == "1";
    case Kind::Text:
        return true;
    case Kind::NameMode:
        why = "The option NAMEMODE= takes STANDARD or ANY, not \"" + value + "\"";
        return value == "STANDARD" || value == "ANY";
    case Kind::Name:
        why = "The option " + n + "= takes a name such as PNG or SVG, not \"" + value + "\"";
        return name_text(value);
    case Kind::OneChar:
        why = "The option " + n + "= takes one character, not \"" + value + "\"";
        return value.size() == 1;
    case Kind::Sizes:
    {
        why = "The option " + n + "= takes one or more sizes WIDTHxHEIGHT in pixels, such as 800x600, each " +
              bound_text(GRAPH_SIZE_BOUND) + ", not \"" + value + "\"";
        std::vector<std::pair<int32_t, int32_t>> sizes;
        return graph_sizes(value, sizes);
    }
    }
    // Only a kind missing from the switch gets here.
    return false;
}

std::string Options::known_list() {
    std::string s = "Known options:";
    for (const KnownOption& k : kKnown) s += std::string(" ") + k.name;
    return s;
}

// "", "0", "NO", "OFF" and "FALSE", in any case, are false; anything else, such as "2" or "yes",
// is true.
bool Options::truthy(const std::string& value) {
    std::string u = upper_text(value);
    return !(u.empty() || u == "0" || u == "NO" || u == "OFF" || u == "FALSE");
}

// Returns the first table entry with that number, for example NAMEMODE for 4429, or null.
const char* Options::name_of_number(int number) {
    for (const KnownOption& k : kKnown)
        if (k.number == number) return k.name;
    return nullptr;
}

// SYSSCP is chosen at compile time from the target architecture; SYSSCPL is the same everywhere.
Symbols::Symbols(Host&) {
#if defined(__x86_64__)
    values_["SYSSCP"] = "LIN X64";
#elif defined(__powerpc64__)
    values_["SYSSCP"] = "LX POWER";
#else
    values_["SYSSCP"] = "LINUX";
#endif
    values_["SYSSCPL"] = "Linux";
}

const std::string* Symbols::get(const std::string& name) const {
    auto it = values_.find(upper_text(name));
    return it == values_.end() ? nullptr : &it->second;
}

void Symbols::set(const std::string& name, const std::string& value) { values_[upper_text(name)] = value; }

}  // namespace mh
