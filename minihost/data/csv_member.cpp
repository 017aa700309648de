// Loads a CSV member and its sidecar of variable attributes into a table,
// in one pass over the member's text.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "core/text.h"
#include "data/csv_reader.h"
#include "data/data_set.h"
#include "data/variable_names.h"

namespace mh {

namespace {

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// A cell's value until the layout is known, in 8 bytes: a number's bits,
// or where its text is: offset and length, in the member's text or, for a
// value that held doubled quotes, in the loader's own buffer.
constexpr uint64_t kOwnText = uint64_t{1} << 63;
constexpr int kLengthBits = 24;
constexpr uint64_t kLengthMask = (uint64_t{1} << kLengthBits) - 1;   // longer values are refused or cut

uint64_t number_slot(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

double slot_number(uint64_t slot) {
    double v;
    std::memcpy(&v, &slot, sizeof v);
    return v;
}

uint64_t text_slot(std::string_view cell, std::string_view text, std::string& own) {
    const uint64_t n = std::min<uint64_t>(cell.size(), kLengthMask);
    const auto at = reinterpret_cast<uintptr_t>(cell.data()), base = reinterpret_cast<uintptr_t>(text.data());
    if (at >= base && at + cell.size() <= base + text.size()) return (uint64_t{at - base} << kLengthBits) | n;
    uint64_t offset = own.size();
    own.append(cell.substr(0, n));
    return kOwnText | (offset << kLengthBits) | n;
}

std::string_view slot_text(uint64_t slot, std::string_view text, const std::string& own) {
    std::string_view from = slot & kOwnText ? std::string_view(own) : text;
    return from.substr((slot & ~kOwnText) >> kLengthBits, slot & kLengthMask);
}

// While every cell of a column is a number only the values are kept; the
// texts are kept from the first cell that is not, and the earlier ones are
// read again then.
struct Column {
    std::vector<uint64_t, LargeAllocator<uint64_t>> slots;   // one a row
    bool numeric = true;
    size_t max_length = 0;
    size_t bytes = 0;   // of all its cells: at least what its values hold
    CsvPlace bad;   // first cell that is not a number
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
    return name.size() <= sizeof(NameField::text);   // the format field of a VariableInfo
}

enum class SidecarField { Name, Type, Length, Label, Format };

// The sidecar's first row: the attribute each of its columns holds.
bool read_sidecar_fields(const CsvReader& r, const std::vector<CsvCell>& cells, std::vector<SidecarField>& fields,
                         std::string& error) {
    std::set<SidecarField> seen;
    for (const CsvCell& c : cells) {
        std::string h = upper_text(trim(c.text));
        SidecarField f;
        if (h == "NAME") f = SidecarField::Name;
        else if (h == "TYPE") f = SidecarField::Type;
        else if (h == "LENGTH") f = SidecarField::Length;
        else if (h == "LABEL") f = SidecarField::Label;
        else if (h == "FORMAT") f = SidecarField::Format;
        else {
            error = r.error_at(c,
                               "the column \"" + trim(c.text) +
                                   "\" is not known. A sidecar's columns are name, type, length, label and format.");
            return false;
        }
        if (!seen.insert(f).second) {
            error = r.error_at(c, "the column \"" + trim(c.text) + "\" is named twice.");
            return false;
        }
        fields.push_back(f);
    }
    if (!seen.count(SidecarField::Name)) {
        error = r.error_at(cells[0], "the first row must name the column \"name\".");
        return false;
    }
    return true;
}

// One value of a sidecar row, into the row's entry. `described` holds the
// variables that earlier rows named.
bool read_sidecar_value(const CsvReader& r, const CsvCell& c, SidecarField field, const Table& table,
                        std::set<int>& described, SidecarEntry& e, std::string& error) {
    std::string v = trim(c.text);
    switch (field) {
    case SidecarField::Name: {
        e.column = v.empty() ? -2 : table.find(v);
        if (e.column == -2) {
            error = r.error_at(c, "the name is empty. Name a variable of the member.");
            return false;
        }
        if (std::string why; !check_variable_name(v, why)) {
            error = r.error_at(c, why);
            return false;
        }
        if (e.column < 0) {
            error = r.error_at(c,
                               "the member has no variable \"" + v + "\". Name one of the variables of its first row.");
            return false;
        }
        if (!described.insert(e.column).second) {
            error = r.error_at(c, "the variable \"" + v + "\" is described twice.");
            return false;
        }
        break;
    }
    case SidecarField::Type: {
        e.type_column = r.column_of(c);
        std::string u = upper_text(v);
        if (u.empty()) break;
        if (u == "NUM" || u == "NUMERIC" || u == "N") e.type = VARIABLE_NUMERIC;
        else if (u == "CHAR" || u == "CHARACTER" || u == "C") e.type = VARIABLE_CHARACTER;
        else {
            error = r.error_at(c, "the type \"" + v + "\" is not known. Write numeric or character.");
            return false;
        }
        break;
    }
    case SidecarField::Length: {
        e.length_column = r.column_of(c);
        if (v.empty()) break;
        if (v.size() > 5 || !std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            error = r.error_at(c, "the length \"" + v + "\" is not a whole number.");
            return false;
        }
        e.length = std::stoi(v);
        break;
    }
    case SidecarField::Label:
        if (!c.text.empty()) e.label = std::string(c.text);
        break;
    case SidecarField::Format: {
        e.format_column = r.column_of(c);
        if (v.empty()) break;
        std::string name;
        if (!parse_format_text(v, name, e.format_width, e.format_decimals)) {
            error = r.error_at(c, "the format \"" + v +
                                      "\" is not a format text. Write a name of at most 32 characters, an "
                                      "optional width and a period, with decimals after it for numbers: best12. "
                                      "comma10.2 8.2 $char20.");
            return false;
        }
        if (std::string why = format_problem(name, e.format_width); !why.empty()) {
            error = r.error_at(c, why);
            return false;
        }
        e.format = name;
        break;
    }
    }
    return true;
}

bool load_sidecar(const std::string& path, const Table& table, std::vector<SidecarEntry>& entries,
                  std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error)) return false;
    error = text_fault(path, text);
    if (!error.empty()) return false;
    CsvReader r(path, text);
    std::vector<CsvCell> cells;
    if (!r.next(cells)) {
        error = r.error();
        return error.empty();   // an empty sidecar changes nothing
    }
    std::vector<SidecarField> fields;
    if (!read_sidecar_fields(r, cells, fields, error)) return false;
    std::set<int> described;
    while (r.next(cells)) {
        if (cells.size() != fields.size()) {
            const CsvCell& at = cells.size() > fields.size() ? cells[fields.size()] : cells.back();
            error = r.error_at(at,
                               "this row has " + std::to_string(cells.size()) + " values, but the first row names " +
                                   std::to_string(fields.size()) + " columns. Give every row " +
                                   std::to_string(fields.size()) + " values.");
            return false;
        }
        SidecarEntry e;
        e.line = r.record_line();
        for (size_t k = 0; k < cells.size(); ++k)
            if (!read_sidecar_value(r, cells[k], fields[k], table, described, e, error)) return false;
        entries.push_back(std::move(e));
    }
    if (!r.error().empty()) {
        error = r.error();
        return false;
    }
    return true;
}

// The variables that the first row names.
bool read_header(const CsvReader& r, const std::vector<CsvCell>& cells, Table& table, std::string& error) {
    std::set<std::string> names;
    for (size_t k = 0; k < cells.size(); ++k) {
        const CsvCell& c = cells[k];
        std::string name = trim(c.text);
        if (name.empty()) {
            error = r.error_at(c, "column " + std::to_string(k + 1) + " of the first row has no variable name. Name "
                                  "every column.");
            return false;
        }
        if (std::string why; !check_variable_name(name, why)) {
            error = r.error_at(c, why);
            return false;
        }
        if (!names.insert(upper_text(name)).second) {
            error = r.error_at(c, "the variable name \"" + name + "\" is used twice (case does not count). Rename one.");
            return false;
        }
        Variable v;
        v.name = name;
        v.upper = upper_text(name);
        table.vars.push_back(std::move(v));
    }
    return true;
}

// A row with another number of values than the first row names.
std::string ragged_row(const CsvReader& r, const std::vector<CsvCell>& cells, size_t ncols) {
    int line, column;
    if (cells.size() > ncols) {
        line = r.line_of(cells[ncols]);
        column = r.column_of(cells[ncols]);
    } else {
        const CsvCell& last = cells.back();
        line = r.line_of(last);
        column = r.column_of(last) + static_cast<int>(last.text.size()) + (last.quoted ? 2 : 0);
    }
    return r.error_at(line, column,
                      "this row has " + std::to_string(cells.size()) + " values, but the first row names " +
                          std::to_string(ncols) + " variables. Give every row " + std::to_string(ncols) + " values.");
}

// A member being loaded: the columns read so far and the texts their
// slots point into.
struct MemberLoad {
    const std::string& path;
    std::string_view text;
    Table& table;
    std::vector<Column> columns;
    std::string own;   // values that held doubled quotes
    std::vector<size_t> turned;   // the columns of a row that stopped being numeric

    // The texts of the columns that were numeric up to the row being read,
    // in one more pass over the rows before it.
    void recover(const std::vector<size_t>& ks) {
        if (ks.empty() || table.count == 0) return;
        CsvReader again(path, text);
        std::vector<CsvCell> old_cells;
        again.next(old_cells);   // the names
        for (int64_t i = 0; i < table.count && again.next(old_cells); ++i)
            for (size_t k : ks) columns[k].slots[static_cast<size_t>(i)] = text_slot(old_cells[k].text, text, own);
    }
};

// One row's values, each into the slots of its column (sized for every row
// the text can hold).
void read_row(MemberLoad& m, const CsvReader& r, const std::vector<CsvCell>& cells) {
    const auto row = static_cast<size_t>(m.table.count);
    if (row == m.columns[0].slots.size())   // cannot happen while the bound holds; never write past it
        for (Column& col : m.columns) col.slots.resize(2 * row + 1);
    std::vector<size_t>& turned = m.turned;
    turned.clear();
    for (size_t k = 0; k < cells.size(); ++k) {
        Column& col = m.columns[k];
        const CsvCell& c = cells[k];
        if (c.text.size() > col.max_length) col.max_length = c.text.size();
        col.bytes += c.text.size();
        if (!col.numeric) {
            col.slots[row] = text_slot(c.text, m.text, m.own);
            continue;
        }
        double v = 0;
        switch (parse_number(c.text, v)) {
        case NumberText::Number:
            col.slots[row] = number_slot(v);
            break;
        case NumberText::Missing:
            col.slots[row] = number_slot(missing_value());
            break;
        case NumberText::NotNumber:
            col.numeric = false;
            col.bad = r.place_of(c);
            turned.push_back(k);
            col.slots[row] = text_slot(c.text, m.text, m.own);
            break;
        }
    }
    m.recover(turned);
    ++m.table.count;
}

// The names, the sidecar's entries and every row's values. The sidecar is
// read once the names are known, so that it can set the types before the
// rows are read; its faults come after the member's.
bool read_member(MemberLoad& m, const std::string& sidecar_path, std::vector<SidecarEntry>& entries,
                 std::string& error) {
    CsvReader r(m.path, m.text);
    std::vector<CsvCell> cells;
    std::string sidecar_error;
    auto read_sidecar = [&] {
        if (!sidecar_path.empty() && !load_sidecar(sidecar_path, m.table, entries, sidecar_error)) entries.clear();
        else sidecar_error.clear();
    };
    // The reader checks every byte it passes; a fault of the text's bytes
    // anywhere is reported before any other fault.
    auto failed = [&](const std::string& why) {
        std::string bytes = r.text_fault();
        error = bytes.empty() ? why : bytes;
        return false;
    };
    if (r.next(cells)) {
        if (!read_header(r, cells, m.table, error)) return failed(error);
        const size_t ncols = cells.size();
        m.columns.resize(ncols);
        read_sidecar();
        for (const SidecarEntry& e : entries)
            if (e.type && *e.type == VARIABLE_CHARACTER) m.columns[static_cast<size_t>(e.column)].numeric = false;
        // A row takes at least one byte a value: room for every row, of
        // which only the pages used are ever touched (the slots are not
        // filled when they are made).
        for (Column& col : m.columns) col.slots.resize(m.text.size() / ncols + 1);
        while (r.next(cells)) {
            if (cells.size() != ncols) return failed(ragged_row(r, cells, ncols));
            read_row(m, r, cells);
        }
        if (!r.error().empty()) return failed(r.error());
        for (Column& col : m.columns) col.slots.resize(static_cast<size_t>(m.table.count));
    } else {
        error = r.error();
        if (!error.empty()) return false;
        read_sidecar();
    }
    error = sidecar_error;
    return error.empty();
}

size_t without_trailing_blanks(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

// The ERROR line of the first value of character column k that its
// declared length cannot hold (trailing blanks are padding), or "".
std::string value_too_long(MemberLoad& m, size_t k, const std::string& sidecar_path) {
    const Variable& v = m.table.vars[k];
    const Column& col = m.columns[k];
    const auto limit = static_cast<size_t>(v.length);
    int64_t first = -1;
    size_t longest = 0;
    for (int64_t i = 0; i < m.table.count; ++i) {
        size_t n = without_trailing_blanks(slot_text(col.slots[static_cast<size_t>(i)], m.text, m.own));
        if (n > limit && first < 0) first = i;
        longest = std::max(longest, n);
    }
    if (first < 0) return "";
    CsvReader r(m.path, m.text);
    std::vector<CsvCell> cells;
    for (int64_t i = 0; i <= first + 1; ++i) r.next(cells);   // the names, then the rows up to the value's
    const CsvCell& c = cells[k];
    return r.error_at(c, "the value of " + v.name + " is " +
                             std::to_string(without_trailing_blanks(c.text)) + " bytes long, but " +
                             file_name(sidecar_path) + " declares " + v.name + " with length " +
                             std::to_string(v.length) + ". Shorten the value, or declare a length of at least " +
                             std::to_string(longest) + ".");
}

// The attributes the values imply, then what the sidecar fixes; no
// character variable may be longer than a value can be.
bool set_attributes(MemberLoad& m, const std::vector<SidecarEntry>& entries, const std::string& sidecar_path,
                    std::string& error) {
    const std::string& csv_path = m.path;
    std::vector<Column>& columns = m.columns;
    std::vector<Variable>& vars = m.table.vars;
    for (size_t k = 0; k < vars.size(); ++k) {
        Variable& v = vars[k];
        v.type = columns[k].numeric ? VARIABLE_NUMERIC : VARIABLE_CHARACTER;
        v.length = columns[k].numeric ? 8 : static_cast<int32_t>(std::max<size_t>(1, columns[k].max_length));
    }
    for (const SidecarEntry& e : entries) {
        Variable& v = vars[static_cast<size_t>(e.column)];
        Column& col = columns[static_cast<size_t>(e.column)];
        if (e.type) {
            if (*e.type == VARIABLE_NUMERIC && !col.numeric) {
                int line, column;
                CsvReader(csv_path, m.text).locate(col.bad, line, column);
                error = located_error(csv_path, line, column,
                                      "the value of " + v.name + " is not a number, but " + file_name(sidecar_path) +
                                          " declares " + v.name + " numeric. Correct the value, or declare " + v.name +
                                          " character.");
                return false;
            }
            if (*e.type != v.type) {
                m.recover({static_cast<size_t>(e.column)});
                v.type = *e.type;
                v.length = v.type == VARIABLE_NUMERIC ? 8 : static_cast<int32_t>(std::max<size_t>(1, col.max_length));
            }
        }
        if (e.length) {
            bool numeric = v.type == VARIABLE_NUMERIC;
            int lo = numeric ? 2 : 1, hi = numeric ? 8 : kMaxCharLength;
            if (*e.length < lo || *e.length > hi) {
                error = located_error(sidecar_path, e.line, e.length_column,
                                      "the length of the " + std::string(numeric ? "numeric" : "character") +
                                          " variable " + v.name + " must be from " + std::to_string(lo) + " to " +
                                          std::to_string(hi) + ", not " + std::to_string(*e.length) + ".");
                return false;
            }
            v.length = *e.length;
        }
        if (e.length && v.type == VARIABLE_CHARACTER && col.max_length > static_cast<size_t>(v.length)) {
            error = value_too_long(m, static_cast<size_t>(e.column), sidecar_path);
            if (!error.empty()) return false;
        }
        if (e.label) v.label = *e.label;
        if (e.format) {
            bool char_format = (*e.format)[0] == '$';
            if (char_format != (v.type == VARIABLE_CHARACTER)) {
                error = located_error(sidecar_path, e.line, e.format_column,
                                      "the format " + *e.format + " is for " + (char_format ? "character" : "numeric") +
                                          " values, but " + v.name + " is " +
                                          (v.type == VARIABLE_CHARACTER ? "character" : "numeric") +
                                          ". Give it a format of its type.");
                return false;
            }
            v.format = *e.format;
            v.format_width = e.format_width;
            v.format_decimals = e.format_decimals;
            // A stored data set may name a format this host lacks: it is opened,
            // and whoever formats the values learns that find_format fails.
            if (!format_known(v.format))
                m.table.warnings.push_back(located_warning(
                    sidecar_path, e.line, e.format_column,
                    "the format " + v.format + " of " + v.name +
                        " is not known, so its values cannot be shown in it. The known formats are BEST, w.d, "
                        "COMMA, DOLLAR, PERCENT and E for numbers and $, $CHAR and $UPCASE for characters."));
        }
    }
    for (const Variable& v : vars) {
        if (v.type == VARIABLE_CHARACTER && v.length > kMaxCharLength) {
            error = "ERROR: " + csv_path + ": the values of " + v.name + " are longer than " +
                    std::to_string(kMaxCharLength) + " bytes: the longest has " + std::to_string(v.length) +
                    ". Shorten them, or give " + v.name + " a length in the sidecar.";
            return false;
        }
    }
    return true;
}

// A character value as its row stores it: cut to the variable's length at a
// character boundary (a longer value is refused unless what is cut is blanks).
std::string_view stored_text(const MemberLoad& m, size_t k, int64_t i) {
    std::string_view s = slot_text(m.columns[k].slots[static_cast<size_t>(i)], m.text, m.own);
    return s.substr(0, utf8_prefix(s, static_cast<size_t>(m.table.vars[k].length)));
}

// Which character variables are held apart, and at most how many bytes
// their values take: a variable is, when a reference and the bytes of its
// cells cost less than its length in every row.
size_t hold_values_apart(MemberLoad& m) {
    Table& table = m.table;
    size_t total = 0;
    for (size_t k = 0; k < table.vars.size(); ++k) {
        Variable& v = table.vars[k];
        if (v.type != VARIABLE_CHARACTER || v.length <= static_cast<int32_t>(sizeof(uint64_t))) continue;
        const size_t bytes = m.columns[k].bytes;
        const auto rows = static_cast<size_t>(table.count);
        v.held_apart = bytes + rows * sizeof(uint64_t) < rows * static_cast<size_t>(v.length);
        if (v.held_apart) total += bytes;
    }
    return total;
}

// The rows, from the columns' slots.
void write_records(MemberLoad& m) {
    Table& table = m.table;
    auto values = std::make_shared<ByteBuffer>();
    values->reserve(hold_values_apart(m));
    table.finish_layout();
    const int64_t row_length = table.row_length;
    table.rows.resize(static_cast<size_t>(table.count * row_length));
    unsigned char* out = table.rows.data();
    const size_t nvars = table.vars.size();
    for (int64_t i = 0; i < table.count; ++i, out += row_length) {
        for (size_t k = 0; k < nvars; ++k) {
            const Variable& v = table.vars[k];
            unsigned char* at = out + v.stored_at;
            if (v.type == VARIABLE_NUMERIC) {
                store_value(slot_number(m.columns[k].slots[static_cast<size_t>(i)]), at, v.length);
                continue;
            }
            std::string_view s = stored_text(m, k, i);
            if (v.held_apart) {
                s = s.substr(0, without_trailing_blanks(s));
                const size_t from = values->size();
                const uint64_t reference = held_reference(from, s.size());
                values->resize(from + s.size());   // LargeAllocator leaves the new bytes unfilled
                if (!s.empty()) std::memcpy(values->data() + from, s.data(), s.size());
                std::memcpy(at, &reference, sizeof reference);
            } else {
                std::memcpy(at, s.data(), s.size());
                std::memset(at + s.size(), ' ', static_cast<size_t>(v.length) - s.size());
            }
        }
    }
    table.values = std::move(values);
}

}  // namespace

std::shared_ptr<Table> load_csv_member(const std::string& csv_path, const std::string& sidecar_path,
                                       std::string& error) {
    MappedFile file;
    if (!file.open(csv_path, error)) return nullptr;
    auto table = std::make_shared<Table>();
    table->file = csv_path;
    MemberLoad m{csv_path, file.text(), *table, {}, {}};
    std::vector<SidecarEntry> entries;
    if (!read_member(m, sidecar_path, entries, error) || !set_attributes(m, entries, sidecar_path, error))
        return nullptr;
    write_records(m);
    return table;
}

}  // namespace mh
