// Views: a text file "from OTHER [where CONDITION]", read like a data set
// whose rows are those of the other member that the condition keeps.
#include <cctype>

#include "core/text.h"
#include "data/csv_reader.h"
#include "data/data_set.h"
#include "data/member_loading.h"

namespace mh {

namespace {

constexpr int kMaxViewDepth = 16;

// The ERROR line of a fault at a byte offset of a file's text.
std::string error_at_offset(const std::string& path, std::string_view text, size_t offset, const std::string& why) {
    int line, column;
    text_place(text, offset, line, column);
    return located_error(path, line, column, why);
}

// What a view's text says: "from MEMBER [where CONDITION]" or
// "from LIB.MEMBER ...", with an optional ";" at the end.
struct ViewText {
    std::string source_lib, source;
    bool two_level = false;
    std::string condition;   // "" when the view takes every row
    size_t name_at = 0, condition_at = 0;
};

bool parse_view(const std::string& path, const std::string& text, ViewText& view, std::string& error) {
    auto fault = [&](size_t offset, const std::string& why) {
        error = error_at_offset(path, text, offset, why);
        return false;
    };
    size_t i = byte_order_mark_length(text);
    auto skip_blanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    auto word = [&] {
        size_t k = i;
        while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_')) ++k;
        std::string w = text.substr(i, k - i);
        i = k;
        return w;
    };
    skip_blanks();
    size_t from_at = i;
    if (upper_text(word()) != "FROM") return fault(from_at, "a view begins with \"from MEMBER\".");
    skip_blanks();
    view.name_at = i;
    view.source = word();
    view.two_level = i < text.size() && text[i] == '.';
    if (view.two_level) {
        ++i;
        view.source_lib = view.source;
        view.source = word();
    }
    if (view.source.empty() || (view.two_level && view.source_lib.empty()))
        return fault(view.name_at, "a member name must follow \"from\".");
    skip_blanks();
    size_t end = text.size();
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (end > i && text[end - 1] == ';') --end;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    if (i < end) {
        size_t word_at = i;
        if (upper_text(word()) != "WHERE")
            return fault(word_at, "only \"where CONDITION\" may follow the member name of a view.");
        skip_blanks();
        view.condition_at = i;
        view.condition = i < end ? text.substr(i, end - i) : "";
        if (view.condition.empty()) return fault(i, "a condition must follow \"where\".");
    }
    return true;
}

// The rows of a table that a condition keeps.
std::shared_ptr<const Table> filtered_table(const Table& base, const WhereFilter& filter) {
    auto table = std::make_shared<Table>();
    table->vars = base.vars;
    table->warnings = base.warnings;
    table->file = base.file;
    table->values = base.values;
    table->finish_layout();
    for (int64_t r = 0; r < base.count; ++r) {
        const unsigned char* row = base.row(r);
        if (!filter.matches(row)) continue;
        table->rows.insert(table->rows.end(), row, row + base.row_length);
        ++table->count;
    }
    return table;
}

}  // namespace

// A view's rows are read from the other member when the view is opened.
std::shared_ptr<const Table> load_view(DataService& svc, const std::string& library, const std::string& folder,
                                       const std::string& path, int depth, std::vector<std::string>& read,
                                       std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return nullptr;
    error = text_fault(path, text);
    if (!error.empty()) return nullptr;
    ViewText view;
    if (!parse_view(path, text, view, error)) return nullptr;
    auto fault = [&](size_t offset, const std::string& why) {
        error = error_at_offset(path, text, offset, why);
        return nullptr;
    };
    if (depth >= kMaxViewDepth) return fault(view.name_at, "views read each other in a loop, or nest too deeply.");

    // A one-level name is a member of the view's own library (its folder,
    // for a view opened by path).
    const std::string& source = view.source;
    const bool own_folder = !view.two_level && library.empty();
    std::string source_folder, why;
    MemberFiles files;
    std::string lib_for_lookup = view.two_level ? upper_text(view.source_lib) : library;
    bool found = own_folder ? check_member_name(source, why) &&
                                  locate_in_folder(folder, upper_text(source), source, files, why)
                            : locate_member(svc, lib_for_lookup, source, source_folder, files, why);
    if (own_folder) source_folder = folder;
    if (!found)
        return fault(view.name_at, "the view reads " +
                                       (lib_for_lookup.empty() ? upper_text(source) : display(lib_for_lookup, source)) +
                                       ", which cannot be opened. " + error_reason(why));
    auto base = load_table(svc, lib_for_lookup, source_folder, files, depth + 1, read, error);
    if (!base) return nullptr;
    if (view.condition.empty()) return base;
    size_t column = 0;
    auto filter = compile_where_text(view.condition, base, column, why);
    if (!filter) return fault(view.condition_at + (column ? column - 1 : 0), "the condition is not valid: " + why);
    return filtered_table(*base, *filter);
}

}  // namespace mh
