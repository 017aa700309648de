// Loads a CSV member and its sidecar of variable attributes into a table,
// in one pass over the member's text.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "data/csv_reader.h"
#include "data/data_set.h"
#include "data/variable_names.h"

namespace mh {

namespace {

constexpr int kMaxCharLength = 32767;

std::string upper_text(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// While every cell of a column is a number only the values are kept; the
// texts are kept from the first cell that is not, and the earlier ones are
// read again then.
struct Column {
    std::vector<std::string_view> cells;
    std::vector<double> values;
    bool numeric = true;
    size_t max_length = 0;
    int bad_line = 0, bad_column = 0;   // first cell that is not a number
};

struct SidecarEntry {
    int column = -1;                    // index of the member's variable
    std::optional<int32_t> type;
    std::optional<int32_t> length;
    std::optional<std::string> label;
    std::optional<std::string> format;
    int32_t format_width = 0, format_decimals = 0;
    int line = 0;
    int type_column = 0, length_column = 0, format_column = 0;
};

bool is_name_char(char c, bool first) {
    return (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
}

// "comma10.2" -> COMMA, 10, 2; "8.2" -> F, 8, 2; "$char20." -> $CHAR, 20, 0.
bool parse_format_text(const std::string& text, std::string& name, int32_t& width, int32_t& decimals) {
    std::string s = upper_text(text);
    size_t dot = s.rfind('.');
    if (dot == std::string::npos) return false;
    std::string before = s.substr(0, dot), after = s.substr(dot + 1);
    if (!std::all_of(after.begin(), after.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    size_t d = before.size();
    while (d > 0 && before[d - 1] >= '0' && before[d - 1] <= '9') --d;
    std::string digits = before.substr(d);
    name = before.substr(0, d);
    if (digits.size() > 5 || after.size() > 2) return false;
    width = digits.empty() ? 0 : std::stoi(digits);
    decimals = after.empty() ? 0 : std::stoi(after);
    if (width > kMaxCharLength) return false;
    size_t i = 0;
    if (!name.empty() && name[0] == '$') i = 1;
    for (size_t k = i; k < name.size(); ++k)
        if (!is_name_char(name[k], k == i)) return false;
    if (name.empty()) {
        if (width == 0) return false;
        name = "F";   // the plain w.d format
    }
    if (name[0] == '$' && !after.empty()) return false;
    return true;
}

bool load_sidecar(const std::string& path, const Table& table, std::vector<SidecarEntry>& entries,
                  std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    int bl, bc;
    std::string what;
    if (!check_text_bytes(text, bl, bc, what)) {
        error = "ERROR: " + path + ", line " + std::to_string(bl) + ", column " + std::to_string(bc) + ": " + what;
        return false;
    }
    CsvReader r(path, text);
    std::vector<CsvCell> cells;
    if (!r.next(cells)) {
        error = r.error();
        return error.empty();   // an empty sidecar changes nothing
    }
    enum Field { Name, Type, Length, Label, Format };
    std::vector<Field> fields;
    std::set<Field> seen;
    for (const CsvCell& c : cells) {
        std::string h = upper_text(trim(c.text));
        Field f;
        if (h == "NAME") f = Name;
        else if (h == "TYPE") f = Type;
        else if (h == "LENGTH") f = Length;
        else if (h == "LABEL") f = Label;
        else if (h == "FORMAT") f = Format;
        else {
            error = r.error_at(c.line, c.column,
                               "the column \"" + trim(c.text) +
                                   "\" is not known. A sidecar's columns are name, type, length, label and format.");
            return false;
        }
        if (!seen.insert(f).second) {
            error = r.error_at(c.line, c.column, "the column \"" + trim(c.text) + "\" is named twice.");
            return false;
        }
        fields.push_back(f);
    }
    if (!seen.count(Name)) {
        error = r.error_at(cells[0].line, cells[0].column, "the first row must name the column \"name\".");
        return false;
    }
    std::set<int> described;
    while (r.next(cells)) {
        if (cells.size() != fields.size()) {
            const CsvCell& at = cells.size() > fields.size() ? cells[fields.size()] : cells.back();
            error = r.error_at(at.line, at.column,
                               "this row has " + std::to_string(cells.size()) + " values, but the first row names " +
                                   std::to_string(fields.size()) + " columns. Give every row " +
                                   std::to_string(fields.size()) + " values.");
            return false;
        }
        SidecarEntry e;
        e.line = r.record_line();
        for (size_t k = 0; k < cells.size(); ++k) {
            const CsvCell& c = cells[k];
            std::string v = trim(c.text);
            switch (fields[k]) {
            case Name: {
                e.column = v.empty() ? -2 : table.find(v);
                if (e.column == -2) {
                    error = r.error_at(c.line, c.column, "the name is empty. Name a variable of the member.");
                    return false;
                }
                if (std::string why; !check_variable_name(v, why)) {
                    error = r.error_at(c.line, c.column, why);
                    return false;
                }
                if (e.column < 0) {
                    error = r.error_at(c.line, c.column,
                                       "the member has no variable \"" + v +
                                           "\". Name one of the variables of its first row.");
                    return false;
                }
                if (!described.insert(e.column).second) {
                    error = r.error_at(c.line, c.column, "the variable \"" + v + "\" is described twice.");
                    return false;
                }
                break;
            }
            case Type: {
                e.type_column = c.column;
                std::string u = upper_text(v);
                if (u.empty()) break;
                if (u == "NUM" || u == "NUMERIC" || u == "N") e.type = VARIABLE_NUMERIC;
                else if (u == "CHAR" || u == "CHARACTER" || u == "C") e.type = VARIABLE_CHARACTER;
                else {
                    error = r.error_at(c.line, c.column,
                                       "the type \"" + v + "\" is not known. Write numeric or character.");
                    return false;
                }
                break;
            }
            case Length: {
                e.length_column = c.column;
                if (v.empty()) break;
                if (v.size() > 5 || !std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                    error = r.error_at(c.line, c.column, "the length \"" + v + "\" is not a whole number.");
                    return false;
                }
                e.length = std::stoi(v);
                break;
            }
            case Label:
                if (!c.text.empty()) e.label = std::string(c.text);
                break;
            case Format: {
                e.format_column = c.column;
                if (v.empty()) break;
                std::string name;
                if (!parse_format_text(v, name, e.format_width, e.format_decimals)) {
                    error = r.error_at(c.line, c.column,
                                       "the format \"" + v +
                                           "\" is not a format text. Write a name, an optional width and a period, "
                                           "with decimals after it for numbers: best12. comma10.2 8.2 $char20.");
                    return false;
                }
                if (std::string why = format_problem(name, e.format_width); !why.empty()) {
                    error = r.error_at(c.line, c.column, why);
                    return false;
                }
                e.format = name;
                break;
            }
            }
        }
        entries.push_back(std::move(e));
    }
    if (!r.error().empty()) {
        error = r.error();
        return false;
    }
    return true;
}

std::string fault(const std::string& path, int line, int column, const std::string& what) {
    return "ERROR: " + path + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

// The longest prefix of at most n bytes that does not split a UTF-8 character.
size_t utf8_prefix(std::string_view s, size_t n) {
    if (n >= s.size()) return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

std::shared_ptr<Table> load_csv_member(const std::string& csv_path, const std::string& sidecar_path,
                                       std::string& error) {
    std::string text;
    if (!read_text_file(csv_path, text, error)) return nullptr;
    {
        int l, c;
        std::string what;
        if (!check_text_bytes(text, l, c, what)) {
            error = fault(csv_path, l, c, what);
            return nullptr;
        }
    }
    auto table = std::make_shared<Table>();
    CsvReader r(csv_path, text);
    std::vector<CsvCell> cells;
    std::vector<Column> columns;
    std::function<void(size_t)> recover = [](size_t) {};   // the texts of a column read so far
    std::vector<size_t> record_offsets;
    CsvReader again(csv_path, text);
    std::vector<CsvCell> old_cells;
    // Room for about as many rows as the text has lines.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (r.next(cells)) {
        std::set<std::string> names;
        for (size_t k = 0; k < cells.size(); ++k) {
            const CsvCell& c = cells[k];
            std::string name = trim(c.text);
            if (name.empty()) {
                error = fault(csv_path, c.line, c.column,
                              "column " + std::to_string(k + 1) + " of the first row has no variable name. Name "
                              "every column.");
                return nullptr;
            }
            if (std::string why; !check_variable_name(name, why)) {
                error = fault(csv_path, c.line, c.column, why);
                return nullptr;
            }
            if (!names.insert(upper_text(name)).second) {
                error = fault(csv_path, c.line, c.column,
                              "the variable name \"" + name + "\" is used twice (case does not count). Rename one.");
                return nullptr;
            }
            Variable v;
            v.name = name;
            v.upper = upper_text(name);
            table->vars.push_back(std::move(v));
        }
        columns.resize(cells.size());
        const size_t ncols = cells.size();
        for (Column& col : columns) col.values.reserve(lines);
        record_offsets.reserve(lines);
        recover = [&](size_t k) {
            Column& col = columns[k];
            if (col.cells.size() == static_cast<size_t>(table->count)) return;
            col.cells.clear();
            col.cells.reserve(lines);
            for (int64_t r = 0; r < table->count; ++r) {
                again.seek(record_offsets[static_cast<size_t>(r)]);
                again.next(old_cells);
                col.cells.push_back(old_cells[k].text);
            }
        };
        while (r.next(cells)) {
            if (cells.size() != ncols) {
                int line, column;
                if (cells.size() > ncols) {
                    line = cells[ncols].line;
                    column = cells[ncols].column;
                } else {
                    const CsvCell& last = cells.back();
                    line = last.line;
                    column = last.column + static_cast<int>(last.text.size()) + (last.quoted ? 2 : 0);
                }
                error = fault(csv_path, line, column,
                              "this row has " + std::to_string(cells.size()) + " values, but the first row names " +
                                  std::to_string(ncols) + " variables. Give every row " + std::to_string(ncols) +
                                  " values.");
                return nullptr;
            }
            for (size_t k = 0; k < ncols; ++k) {
                Column& col = columns[k];
                const CsvCell& c = cells[k];
                if (c.text.size() > col.max_length) col.max_length = c.text.size();
                if (!col.numeric) {
                    col.cells.push_back(c.text);
                    continue;
                }
                double v = 0;
                switch (parse_number(c.text, v)) {
                case NumberText::Number:
                    col.values.push_back(v);
                    break;
                case NumberText::Missing:
                    col.values.push_back(missing_value());
                    break;
                case NumberText::NotNumber:
                    col.numeric = false;
                    col.bad_line = c.line;
                    col.bad_column = c.column;
                    std::vector<double>().swap(col.values);
                    recover(k);
                    col.cells.push_back(c.text);
                    break;
                }
            }
            record_offsets.push_back(r.record_offset());
            ++table->count;
        }
        if (!r.error().empty()) {
            error = r.error();
            return nullptr;
        }
    } else if (!r.error().empty()) {
        error = r.error();
        return nullptr;
    }

    // Inferred attributes, then what the sidecar fixes.
    for (size_t k = 0; k < table->vars.size(); ++k) {
        Variable& v = table->vars[k];
        v.type = columns[k].numeric ? VARIABLE_NUMERIC : VARIABLE_CHARACTER;
        v.length = columns[k].numeric ? 8 : static_cast<int32_t>(std::max<size_t>(1, columns[k].max_length));
    }
    std::vector<SidecarEntry> entries;
    if (!sidecar_path.empty() && !load_sidecar(sidecar_path, *table, entries, error)) return nullptr;
    for (const SidecarEntry& e : entries) {
        Variable& v = table->vars[static_cast<size_t>(e.column)];
        Column& col = columns[static_cast<size_t>(e.column)];
        if (e.type) {
            if (*e.type == VARIABLE_NUMERIC && !col.numeric) {
                error = fault(csv_path, col.bad_line, col.bad_column,
                              "the value of " + v.name + " is not a number, but " + file_name(sidecar_path) +
                                  " declares " + v.name + " numeric. Correct the value, or declare " + v.name +
                                  " character.");
                return nullptr;
            }
            if (*e.type != v.type) {
                recover(static_cast<size_t>(e.column));
                v.type = *e.type;
                v.length = v.type == VARIABLE_NUMERIC ? 8 : static_cast<int32_t>(std::max<size_t>(1, col.max_length));
            }
        }
        if (e.length) {
            bool numeric = v.type == VARIABLE_NUMERIC;
            int lo = numeric ? 2 : 1, hi = numeric ? 8 : kMaxCharLength;
            if (*e.length < lo || *e.length > hi) {
                error = fault(sidecar_path, e.line, e.length_column,
                              "the length of the " + std::string(numeric ? "numeric" : "character") + " variable " +
                                  v.name + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
                                  ", not " + std::to_string(*e.length) + ".");
                return nullptr;
            }
            v.length = *e.length;
        }
        if (e.label) v.label = *e.label;
        if (e.format) {
            bool char_format = (*e.format)[0] == '$';
            if (char_format != (v.type == VARIABLE_CHARACTER)) {
                error = fault(sidecar_path, e.line, e.format_column,
                              "the format " + *e.format + " is for " + (char_format ? "character" : "numeric") +
                                  " values, but " + v.name + " is " +
                                  (v.type == VARIABLE_CHARACTER ? "character" : "numeric") +
                                  ". Give it a format of its type.");
                return nullptr;
            }
            v.format = *e.format;
            v.format_width = e.format_width;
            v.format_decimals = e.format_decimals;
        }
    }
    for (const Variable& v : table->vars) {
        if (v.type == VARIABLE_CHARACTER && v.length > kMaxCharLength) {
            error = "ERROR: " + csv_path + ": the values of " + v.name +
                    " are longer than 32767 bytes. Shorten them, or give " + v.name + " a length in the sidecar.";
            return nullptr;
        }
    }

    table->finish_layout();
    const int64_t reclen = table->record_length;
    table->rows.resize(static_cast<size_t>(table->count * reclen));
    unsigned char* out = table->rows.data();
    const size_t nvars = table->vars.size();
    for (int64_t i = 0; i < table->count; ++i, out += reclen) {
        for (size_t k = 0; k < nvars; ++k) {
            const Variable& v = table->vars[k];
            const Column& col = columns[k];
            if (v.type == VARIABLE_NUMERIC) {
                store_value(col.values[static_cast<size_t>(i)], out + v.offset, v.length);
            } else {
                std::string_view s = col.cells[static_cast<size_t>(i)];
                size_t n = utf8_prefix(s, static_cast<size_t>(v.length));
                std::memcpy(out + v.offset, s.data(), n);
                std::memset(out + v.offset + n, ' ', static_cast<size_t>(v.length) - n);
            }
        }
    }
    return table;
}

}  // namespace mh
