// Message catalogs and their formatting.
#pragma once

#include <cstdarg>
#include <map>
#include <string>
#include <utility>

namespace mh {

class Host;

struct CatalogMessage {
    std::string level;   // "NOTE", "WARNING", "ERROR" or "" for a plain line
    std::string text;    // with the placeholders below
};

// Catalog texts use these placeholders, each taking the host arguments
// named after it:
//   %s  NUL-terminated text (const char*)
//   %d  integer (int)
//   %g  number (double)
//   %T  counted text: length (int), then the characters (const char*)
//   %t  the length in bytes of the last %T before it (takes no argument)
//   %D  data set: library (8 blank-padded characters), then the member
//       field (16-bit length and 32 characters), both as pointers
//   %N  name field: pointer to a 16-bit length and the characters
//   %L  8 blank-padded characters (a library name)
//   %C  32 blank-padded characters (a member name without its length)
//   %%  a percent sign
class Catalogs {
public:
    explicit Catalogs(Host& host);
    const CatalogMessage* find(int catalog, int number) const;
    // Expands a catalog text with the host arguments that follow.
    static std::string expand(const std::string& text, va_list args);
    // Parses one catalog file's text into this host's catalogs; returns
    // false and a reason on error.
    bool load(int catalog, const std::string& text, std::string& error);

private:
    using Messages = std::map<std::pair<int, int>, CatalogMessage>;
    static bool parse(int catalog, const std::string& text, Messages& into, std::string& error);
    static const Messages& builtin();
    Messages loaded_;   // what load() added; it comes before the built-in texts
};

// Builds the log line of a catalog message; `error` says whether its
// catalog level is ERROR.
std::string message_line(Host& host, int catalog, int number, va_list args, bool& error);

}  // namespace mh
