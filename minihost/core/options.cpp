#include "core/options.h"

#include <algorithm>
#include <cctype>

namespace mh {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

namespace {

struct KnownOption {
    const char* name;
    const char* default_value;   // null: not set by default
    int number;                  // 0: read by name only
};

// The options minihost knows; others may still be set by a program.
const KnownOption kKnown[] = {
    {"NAMEMODE", "V7", 4429},
    {"TRACEMODULES", nullptr, 4163},
    {"DEBUG", nullptr, 0},
    {"NLDECSEPARATOR", "0", 0},
    {"MISSING", ".", 0},
    {"RUVLANGCHG", "0", 0},
    {"IMAGEFMT", "PNG", 0},
    {"GRAPHSIZE", "640x480", 0},
};

}  // namespace

Options::Options(Host&) {
    for (const KnownOption& k : kKnown)
        if (k.default_value) values_[k.name] = k.default_value;
}

const std::string* Options::get(const std::string& name) const {
    auto it = values_.find(upper(name));
    return it == values_.end() ? nullptr : &it->second;
}

void Options::set(const std::string& name, const std::string& value) { values_[upper(name)] = value; }

void Options::unset(const std::string& name) { values_.erase(upper(name)); }

bool Options::is_known(const std::string& name) {
    std::string u = upper(name);
    return std::any_of(std::begin(kKnown), std::end(kKnown), [&](const KnownOption& k) { return u == k.name; });
}

bool Options::truthy(const std::string& value) {
    std::string u = upper(value);
    return !(u.empty() || u == "0" || u == "NO" || u == "OFF" || u == "FALSE");
}

const char* Options::name_of_number(int number) {
    for (const KnownOption& k : kKnown)
        if (k.number == number) return k.name;
    return nullptr;
}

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
    auto it = values_.find(upper(name));
    return it == values_.end() ? nullptr : &it->second;
}

void Symbols::set(const std::string& name, const std::string& value) { values_[upper(name)] = value; }

}  // namespace mh
