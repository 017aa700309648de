// Variable lists: the names and ranges of a list item resolved against
// the data set the statement's variables come from.
#include "parser/statement_run.h"

#include <cctype>
#include <cstdlib>

#include "core/text.h"
#include "data/data_library.h"

namespace mh {

namespace {

// Returns a variable's name with trailing blanks removed, or an empty string when variable_info
// finds no variable of that number. The stored length is clamped to 0..32 before copying, so a
// negative or larger length never reads outside that range.
std::string variable_name(const DataSet* data, int number) {
    const VariableInfo* info = variable_info(data, number);
    if (!info) return "";
    int n = info->name.length;
    if (n < 0) n = 0;
    if (n > 32) n = 32;
    std::string s(info->name.text, static_cast<size_t>(n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Compares two names without regard to case by upper-casing both through upper_text.
bool equal_nocase(const std::string& a, const std::string& b) { return upper_text(a) == upper_text(b); }

// Splits a name into its stem and trailing number (x12 -> x, 12), and the
// number's digits as written.
bool split_number(const std::string& name, std::string& stem, long& number, std::string& digits) {
    // Walks back over the trailing digits. It fails when there are none, or more than nine, which
    // keeps atol within the range of a long. For example, "x012" gives stem "x", digits "012" and
    // number 12.
    size_t i = name.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    if (i == name.size() || name.size() - i > 9) return false;
    stem = name.substr(0, i);
    digits = name.substr(i);
    number = std::atol(digits.c_str());
    return true;
}

// A number written with a leading zero (m01) fixes the width of every
// name of its range; one written without (m1, m10) has none.
bool zero_padded(const std::string& digits) { return digits.size() > 1 && digits[0] == '0'; }

// Pads the number with zeros on the left up to `width`, and a width of 0 never pads. For example,
// stem "m", 7 and width 2 give "m07", while 10 and width 2 give "m10".
std::string numbered_name(const std::string& stem, long number, size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return stem + digits;
}

// Adds the variables `first` to `last` of `data`, in order: only the
// numeric or only the character ones when the list form asks for that.
void add_variables_of_form(const DataSet* data, int first, int last, int form, std::vector<int32_t>& found) {
    // The position range and VARLIST_ALL set neither flag, so they take every variable in the
    // span.
    bool numeric_only = form == VARLIST_NUMERIC_RANGE || form == VARLIST_ALL_NUMERIC;
    bool character_only = form == VARLIST_CHARACTER_RANGE || form == VARLIST_ALL_CHARACTER;
    for (int i = first; i <= last; ++i) {
        const VariableInfo* info = variable_info(data, i);
        // A number with no variable info is skipped silently rather than failing the whole list.
        if (!info) continue;
        if (numeric_only && info->type != VARIABLE_NUMERIC) continue;
        if (character_only && info->type != VARIABLE_CHARACTER) continue;
        found.push_back(i);
    }
}

}  // namespace

// `option` is set before any check, so a caller given nullptr can tell a grammar with no source
// option (empty) from one whose data set is not open. The result is null when there is no
// procedure statement or variable_source_ lies outside 1..proc_slots.
DataSet* StatementRun::source_data(std::string& option) {
    option = g_.dataset_option(variable_source_);
    ParsedStatement* proc = ctx_.proc;
    if (!proc || variable_source_ <= 0 || variable_source_ > ctx_.proc_slots) return nullptr;
    return static_cast<DataSet*>(proc->options[variable_source_].value.handle);
}

// Resolves the collected names of one list item into variable numbers and appends them to the
// variable slot's list. The swap leaves item_names_ empty for the next item whatever the outcome.
// On any failure a message is issued and false is returned before anything is appended, because
// `found` is merged only at the end.
bool StatementRun::resolve_item(int form) {
    std::vector<std::string> names;
    names.swap(item_names_);
    OptionSlot* o = slot(variable_slot_);
    if (!o) return false;
    std::string option;
    DataSet* data = source_data(option);
    // Items without names, such as the all-variables forms, are reported at the lexer's current
    // line; others at the line where the item began.
    int line = names.empty() ? lexer_.line() : item_line_;
    if (!data) {
        if (option.empty()) {
            message(MSG_BAD_GRAMMAR, "variables are looked up in a data set that no option of the grammar opens");
            return false;
        }
        // The message quotes the item's first name, or option_ when the item has none.
        std::string what = names.empty() ? option_ : names.front();
        // The unopened-source message takes precedence, then an earlier procedure failure, then
        // the general message.
        auto unopened = ctx_.unopened.find(variable_source_);
        if (unopened != ctx_.unopened.end())
            message(MSG_SOURCE_NOT_OPENED, line, what.c_str(), option.c_str(), unopened->second.c_str());
        else if (ctx_.proc_failed)
            message(MSG_SOURCE_AFTER_PROC_ERROR, line, what.c_str(), ctx_.step.procedure.c_str());
        else
            message(MSG_NO_VARIABLE_SOURCE, line, what.c_str(), option.c_str(), ctx_.step.procedure.c_str());
        return false;
    }
    const std::string& data_name = ctx_.dataset_names[data];
    // Reports a missing name, with its own message when the data set has no variables at all, and
    // returns false.
    auto find = [&](const std::string& name, int& number) {
        number = find_variable_number(data, name);
        if (number > 0) return true;
        if (variable_count(data) == 0)
            message(MSG_VARIABLE_IN_EMPTY_FILE, line, name.c_str(), data_name.c_str(), option.c_str(),
                    source_file(data).c_str());
        else
            message(MSG_VARIABLE_MISSING, line, name.c_str(), data_name.c_str(), option.c_str());
        return false;
    };
    auto range_error = [&](const std::string& why) {
        // Rebuilds the item as the user wrote it, "a-b" for two names or the single name.
        std::string written = names.size() == 2 ? names[0] + "-" + names[1] : (names.empty() ? "" : names[0]);
        message(MSG_VARIABLE_RANGE, line, written.c_str(), why.c_str());
        return false;
    };
    std::vector<int32_t> found;
    int count = variable_count(data);
    switch (form) {
    case VARLIST_NAME: {
        int n = 0;
        // With exactly one name that is not found, find has already reported it, so only a wrong
        // name count goes to range_error.
        if (names.size() != 1 || !find(names[0], n)) return names.size() == 1 ? false : range_error("one name is needed");
        found.push_back(n);
        break;
    }
    case VARLIST_NUMBERED_RANGE: {
        std::string stem1, stem2, digits1, digits2;
        long a = 0, b = 0;
        if (names.size() != 2) return range_error("two names are needed");
        if (!split_number(names[0], stem1, a, digits1) || !split_number(names[1], stem2, b, digits2) ||
            !equal_nocase(stem1, stem2))
            return range_error("both names need the same stem followed by a number, as in x1-x5");
        // If either number has a leading zero, both must have the same width. x01-x10 gives
        // x01..x10, and x1-x10 gives x1..x10 unpadded. x01-x100 is rejected.
        const bool padded = zero_padded(digits1) || zero_padded(digits2);
        if (padded && digits1.size() != digits2.size())
            return range_error("the numbers " + digits1 + " and " + digits2 +
                               " are written with different widths; write both with the same number of digits, "
                               "as in x01-x10");
        if (a > b) return range_error("the first number must not be larger than the second");
        // Caps the lookup loop at 100001 names.
        if (b - a > 100000) return range_error("the range is too long");
        const size_t width = padded ? digits1.size() : 0;
        for (long i = a; i <= b; ++i) {
            int n = 0;
            // Names are built from the first name's stem, since the stems only have to match
            // without regard to case. The first name that is missing ends the whole item.
            if (!find(numbered_name(stem1, i, width), n)) return false;
            found.push_back(n);
        }
        break;
    }
    case VARLIST_POSITION_RANGE:
    case VARLIST_NUMERIC_RANGE:
    case VARLIST_CHARACTER_RANGE: {
        int a = 0, b = 0;
        if (names.size() != 2) return range_error("two names are needed");
        if (!find(names[0], a) || !find(names[1], b)) return false;
        // a and b are the variables' numbers in the data set, so a > b means the first variable
        // comes after the second.
        if (a > b) return range_error("the first variable must come before the second in the data set");
        add_variables_of_form(data, a, b, form, found);
        break;
    }
    case VARLIST_PREFIX: {
        if (names.size() != 1) return range_error("one prefix is needed");
        // The match ignores case and requires each name to begin with the whole prefix, so a name
        // shorter than the prefix never matches.
        std::string prefix = upper_text(names[0]);
        for (int i = 1; i <= count; ++i)
            if (upper_text(variable_name(data, i)).compare(0, prefix.size(), prefix) == 0) found.push_back(i);
        if (found.empty()) return range_error("no variable of " + data_name + " begins with " + names[0]);
        break;
    }
    case VARLIST_ALL_NUMERIC:
    case VARLIST_ALL_CHARACTER:
    case VARLIST_ALL:
        // The all-variables forms cover 1..count, filtered by type for the numeric and character
        // forms.
        add_variables_of_form(data, 1, count, form, found);
        break;
    default:
        message(MSG_BAD_GRAMMAR, "a variable-list item has an unknown form");
        return false;
    }
    // The list keeps the entries of earlier items of the same option. Because insert may
    // reallocate, the slot's count and data pointer are refreshed after every append.
    auto& list = ctx_.parser.variable_list(o);
    list.insert(list.end(), found.begin(), found.end());
    o->reserved_00 = SLOT_VARIABLES;
    o->kind = OPTION_NAME;
    o->value.count = static_cast<int32_t>(list.size());
    o->data = list.empty() ? nullptr : list.data();
    return true;
}

}  // namespace mh
