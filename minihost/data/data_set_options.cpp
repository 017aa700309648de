// The data-set options that follow a data set's name in parentheses.
#include <cctype>

#include "core/text.h"
#include "data/data_set.h"
#include "data/member_loading.h"

namespace mh {

// Options are NAME=value pairs separated by white space, with names in any case; parsing stops at
// the first fault with `error` set, and a repeated option replaces the earlier one.
bool apply_options(DataSet& ds, const std::string& options, std::string& error) {
    size_t i = 0;
    const std::string& t = options;
    auto skip = [&] {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    };
    for (;;) {
        skip();
        if (i >= t.size()) return true;
        size_t k = i;
        while (k < t.size() && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == '_')) ++k;
        std::string name = upper_text(t.substr(i, k - i));
        i = k;
        skip();
        // A missing name, as in "(x)", or a name without "=" is not understood.
        if (name.empty() || i >= t.size() || t[i] != '=') {
            error = "ERROR: The data-set options of " + ds.display_name + " (\"" + options +
                    "\") are not understood. Write where=(CONDITION) or obs=N.";
            return false;
        }
        ++i;
        skip();
        if (name == "WHERE") {
            if (i >= t.size() || t[i] != '(') {
                error = "ERROR: WHERE= of " + ds.display_name +
                        " takes its condition in parentheses, as where=(pop > 100).";
                return false;
            }
            // The condition runs to the ")" that balances the opening one; parentheses inside
            // quotes do not count, so where=(name = ")") keeps the whole comparison.
            size_t start = ++i;
            int depth = 1;
            char quote = 0;
            for (; i < t.size(); ++i) {
                char c = t[i];
                if (quote) {
                    // A doubled quote inside a string closes and at once reopens it, so the string
                    // still ends at the right place.
                    if (c == quote) quote = 0;
                } else if (c == '\'' || c == '"') {
                    quote = c;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')' && --depth == 0) {
                    break;
                }
            }
            if (i >= t.size()) {
                error = "ERROR: The condition of WHERE= of " + ds.display_name + " has no closing \")\".";
                return false;
            }
            std::string condition = t.substr(start, i - start);
            ++i;
            size_t column = 0;
            std::string why;
            // The condition is compiled against the data set's table, so the table must be set
            // before the options are applied.
            ds.option_filter = compile_where_text(condition, ds.table, column, why);
            if (!ds.option_filter) {
                error = "ERROR: The WHERE= condition of " + ds.display_name + " is not valid at column " +
                        std::to_string(column) + " of \"" + condition + "\": " + why;
                return false;
            }
        } else if (name == "OBS") {
            size_t k2 = i;
            while (k2 < t.size() && std::isdigit(static_cast<unsigned char>(t[k2]))) ++k2;
            std::string digits = t.substr(i, k2 - i);
            // At most 15 digits so that stoll cannot overflow; the number must end at white space
            // or at the end, so "obs=10x" and "obs=-1" are refused.
            if (digits.empty() || digits.size() > 15 ||
                (k2 < t.size() && !std::isspace(static_cast<unsigned char>(t[k2])))) {
                // The ERROR quotes the whole token up to the next white space.
                size_t e = k2;
                while (e < t.size() && !std::isspace(static_cast<unsigned char>(t[e]))) ++e;
                error = "ERROR: OBS= of " + ds.display_name + " takes a whole number of 0 or more, not \"" +
                        t.substr(i, e - i) + "\".";
                return false;
            }
            ds.obs_cap = std::stoll(digits);
            i = k2;
        } else {
            error = "ERROR: The data-set option " + name + "= of " + ds.display_name +
                    " is not known. Use where=(CONDITION) or obs=N.";
            return false;
        }
    }
}

}  // namespace mh
