/*
 * Maps each (catalog, number) pair to a level and a text, and builds log lines from them. The
 * compiled-in catalogs are parsed once into one static map that every host shares. Texts added
 * through load go into each Catalogs object's own map, which find searches first, so they override
 * built-in messages. message_line looks up a message, prefixes its optional id and its level, and
 * hands the text to expand, which fills each %-directive from the caller's va_list in order.
 */
#include "core/messages.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/host.h"

namespace mh {

// Generated from minihost/catalogs/*.txt when the build is configured.
extern const std::vector<std::pair<int, const char*>>& builtin_catalogs();

namespace {

// Drops trailing spaces and NUL bytes, so fixed-width, blank-padded fields come back bare.
std::string trim_right(const char* p, size_t n) {
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return std::string(p, n);
}

// Reads a field that starts with a 2-byte length followed by its text; the length is clamped to
// 0..32. For example, length 5 over "AB   " gives "AB".
std::string name_field(const void* field) {
    if (!field) return "";
    int16_t len;
    std::memcpy(&len, field, sizeof len);
    if (len < 0) len = 0;
    if (len > 32) len = 32;
    return trim_right(static_cast<const char*>(field) + 2, static_cast<size_t>(len));
}

}  // namespace

// Touching builtin here means a malformed compiled-in catalog throws when the first Catalogs is
// constructed, not at the first lookup.
Catalogs::Catalogs(Host&) { builtin(); }

// The compiled-in catalogs never change: they are parsed once for every
// host of the process.
const Catalogs::Messages& Catalogs::builtin() {
    static const Messages messages = [] {
        Messages m;
        for (auto& [catalog, text] : builtin_catalogs()) {
            std::string error;
            if (!parse(catalog, text, m, error))
                throw std::runtime_error("minihost catalog " + std::to_string(catalog) + ": " + error);
        }
        return m;
    }();
    return messages;
}

bool Catalogs::load(int catalog, const std::string& text, std::string& error) {
    return parse(catalog, text, loaded_, error);
}

// Each line is "number level text", where level is NOTE, WARNING, ERROR or "-" for none. Blank
// lines and lines starting with '#' are skipped. A repeated number replaces the earlier entry. On
// the first bad line it returns false with the line number in error, and entries parsed before
// that line stay in into.
bool Catalogs::parse(int catalog, const std::string& text, Messages& into, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int number;
        std::string level;
        if (!(fields >> number >> level)) {
            error = "line " + std::to_string(lineno) + " needs a number, a level and a text";
            return false;
        }
        if (level == "-") level.clear();
        else if (level != "NOTE" && level != "WARNING" && level != "ERROR") {
            error = "line " + std::to_string(lineno) + ": level must be NOTE, WARNING, ERROR or -";
            return false;
        }
        std::string rest;
        std::getline(fields, rest);
        // Only the spaces that separate the level from the text are dropped; spaces inside the
        // text are kept.
        size_t start = rest.find_first_not_of(' ');
        rest = start == std::string::npos ? "" : rest.substr(start);
        into[{catalog, number}] = CatalogMessage{level, rest};
    }
    return true;
}

const CatalogMessage* Catalogs::find(int catalog, int number) const {
    auto it = loaded_.find({catalog, number});
    if (it != loaded_.end()) return &it->second;
    it = builtin().find({catalog, number});
    return it == builtin().end() ? nullptr : &it->second;
}

// Each directive consumes its va_list arguments in order, so the arguments must match the text's
// directives exactly. A '%' at the very end, and any unknown directive, are copied literally.
std::string Catalogs::expand(const std::string& text, va_list args) {
    std::string out;
    int counted = 0;   // the length of the last %T, which %t shows
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '%' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char k = text[++i];
        switch (k) {
        case 's': {
            const char* s = va_arg(args, const char*);
            out += s ? s : "";
            break;
        }
        case 'd':
            out += std::to_string(va_arg(args, int));
            break;
        case 'g': {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", va_arg(args, double));
            out += buf;
            break;
        }
        case 'T': {
            int len = va_arg(args, int);
            const char* s = va_arg(args, const char*);
            // For example, %T with (3, "abcdef") appends "abc", and a later %t prints "3". %t
            // prints 0 before any %T, or after a %T with a null or empty text.
            counted = s && len > 0 ? len : 0;
            if (counted) out.append(s, static_cast<size_t>(len));
            break;
        }
        case 't':
            out += std::to_string(counted);
            break;
        case 'D': {
            const char* lib = va_arg(args, const char*);
            const void* member = va_arg(args, const void*);
            // The library name is a blank-padded 8-byte field; when it trims to empty, no "." is
            // written before the member's name.
            std::string l = lib ? trim_right(lib, 8) : "";
            out += (l.empty() ? "" : l + ".") + name_field(member);
            break;
        }
        case 'N':
            out += name_field(va_arg(args, const void*));
            break;
        case 'L': {
            const char* p = va_arg(args, const char*);
            out += p ? trim_right(p, 8) : "";
            break;
        }
        case 'C': {
            const char* p = va_arg(args, const char*);
            out += p ? trim_right(p, 32) : "";
            break;
        }
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += k;
        }
    }
    return out;
}

std::string message_line(Host& host, int catalog, int number, va_list args, bool& error) {
    const CatalogMessage* m = host.service<Catalogs>().find(catalog, number);
    std::string prefix = host.settings().message_ids
                             ? "[" + std::to_string(catalog) + "/" + std::to_string(number) + "] "
                             : "";
    // A message missing from the catalogs is reported as an error line that names its catalog and
    // number, so a wrong id still shows in the log.
    error = !m || m->level == "ERROR";
    if (!m) return prefix + "ERROR: Message " + std::to_string(catalog) + "/" + std::to_string(number) +
                  " is not in minihost's catalogs.";
    std::string body = Catalogs::expand(m->text, args);
    return prefix + (m->level.empty() ? "" : m->level + ": ") + body;
}

}  // namespace mh
