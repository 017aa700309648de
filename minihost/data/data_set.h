// The inside of minihost's data sets: tables held in memory in record
// layout, the open data sets that the module's DataHandles point at, and
// the service that owns them.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/guarded_call.h"
#include "core/large_memory.h"
#include "data/data_library.h"
#include "data_records.h"

namespace mh {

class Host;
struct Step;

// Statuses of the data services; negative is failure.
constexpr int32_t DATA_OK = 0;
constexpr int32_t DATA_BAD_HANDLE = static_cast<int32_t>(0x80003001u);
constexpr int32_t DATA_BAD_ARGUMENT = static_cast<int32_t>(0x80003002u);
constexpr int32_t DATA_NOT_FOUND = static_cast<int32_t>(0x80003003u);
constexpr int32_t DATA_NOT_OPEN = static_cast<int32_t>(0x80003004u);
constexpr int32_t DATA_NO_RECORD = static_cast<int32_t>(0x80003005u);
constexpr int32_t DATA_BAD_WHERE = static_cast<int32_t>(0x80003006u);
constexpr int32_t DATA_BY_VARIABLE = static_cast<int32_t>(0x80003007u);
constexpr int32_t DATA_NOT_SORTED = static_cast<int32_t>(0x80003009u);
// Out of memory, an operation answers HOST_NO_MEMORY (core/host.h).

struct Variable {
    std::string name;             // as stored
    std::string upper;            // for lookups without regard to case
    int32_t type = VARIABLE_NUMERIC;
    int32_t length = 8;           // bytes in the record
    int32_t offset = 0;           // in the record
    int32_t stored_at = 0;        // in a stored row
    bool held_apart = false;      // a character value kept in the table's value bytes (see Table)
    std::string label;
    std::string format;           // format name, upper case, "" when none
    int32_t format_width = 0;
    int32_t format_decimals = 0;
    VariableInfo info{};          // what get_variable_info hands out
};

using ByteBuffer = std::vector<unsigned char, LargeAllocator<unsigned char>>;

// Rows as stored. A number stored in L bytes keeps the L most significant
// bytes of its double (the double's bytes 8-L to 7, in their own order), so
// that 8 bytes hold it exactly. A character value is blank-padded to its
// length in the row, unless its variable is held apart: a declared length
// that is mostly padding would cost that length in every row, so the row
// keeps where the value's bytes lie in `values` (trailing blanks left out),
// and a read pads it to its length in the record the module sees. The
// record has every variable at its `offset`, in `record_length` bytes.
struct Table {
    std::vector<Variable> vars;
    int32_t record_length = 0;
    int32_t row_length = 0;              // of a stored row
    int64_t count = 0;
    ByteBuffer rows;
    std::shared_ptr<const ByteBuffer> values;   // shared by the tables made of these rows
    std::vector<std::string> warnings;   // WARNING lines, logged whenever the table is opened
    std::string file;                    // the CSV file the rows come from

    const unsigned char* row(int64_t i) const { return rows.data() + i * row_length; }
    double number(const unsigned char* row, const Variable& v) const;
    // A character value: the padded field, or the bytes held apart.
    std::string_view text(const unsigned char* row, const Variable& v) const;
    // Offsets, lengths and VariableInfo, from each variable's length and
    // whether it is held apart.
    void finish_layout();
    int find(const std::string& name) const;   // index, or -1; case ignored
    size_t held_apart_count() const { return apart_.size(); }
    // Writes a stored row into the record layout. `shown` holds, for each
    // variable held apart, how many bytes of its field in `record` may not
    // be blank; only those are blanked again, so a value much shorter than
    // its length costs its own bytes, not its length.
    void to_record(const unsigned char* row, unsigned char* record, int32_t* shown) const;
    // The bytes the rows and values take.
    size_t held_bytes() const { return rows.size() + (values ? values->size() : 0); }

private:
    struct Run {
        int32_t stored_at, offset, length;
    };
    std::vector<Run> inline_runs_;   // variables kept in the row, adjacent ones joined
    std::vector<int> apart_;         // the variables held apart
    // Each upper-cased name's first variable, as the layout was finished: a
    // step may look up every one of thousands of columns.
    std::unordered_map<std::string, int> by_name_;
};

// The longest character value a variable may hold, in bytes.
constexpr int kMaxCharLength = 32767;

// Where a value held apart lies: its first byte in the table's values and
// its length, in the row's 8 bytes.
constexpr int kHeldLengthBits = 16;
static_assert(kMaxCharLength < (1 << kHeldLengthBits), "a held value's length field must hold the longest length");
inline uint64_t held_reference(uint64_t at, uint64_t length) { return at << kHeldLengthBits | length; }

// Blank-padded comparison: trailing blanks do not count.
inline int compare_padded(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n > 0)
        if (int c = std::memcmp(a.data(), b.data(), n)) return c < 0 ? -1 : 1;
    const bool a_longer = a.size() > n;
    for (unsigned char ch : a_longer ? a.substr(n) : b.substr(n))
        if (ch != ' ') return (ch < ' ') == a_longer ? -1 : 1;
    return 0;
}

// Reads a stored number of `length` bytes as a double.
double widen_short_value(const unsigned char* value, int32_t length);
inline double widen_value(const unsigned char* value, int32_t length) {
    if (length != 8 || !value) return widen_short_value(value, length);
    double d;
    std::memcpy(&d, value, sizeof d);
    return d;
}
// Stores a double in `length` bytes.
void store_short_value(double value, unsigned char* out, int32_t length);
inline void store_value(double value, unsigned char* out, int32_t length) {
    if (length < 8) store_short_value(value, out, length);
    else std::memcpy(out, &value, sizeof value);
}

struct WhereNode;
// A compiled WHERE text, tied to the variables of one table.
struct WhereFilter {
    std::string text;
    std::shared_ptr<const Table> table;
    std::unique_ptr<WhereNode> root;
    ~WhereFilter();
    bool matches(const unsigned char* row) const;   // a stored row of `table`
};

// How deeply parentheses and NOT may nest in a WHERE text.
constexpr int kMaxWhereDepth = 200;

// Compiles `text` against `table`. On failure returns null and sets the
// 1-based byte column of the fault and what is wrong.
std::unique_ptr<WhereFilter> compile_where_text(const std::string& text, std::shared_ptr<const Table> table,
                                                size_t& column, std::string& why);

struct Binding;

// Row numbers of a table, in some order.
using RowList = std::vector<int64_t, LargeAllocator<int64_t>>;

enum class DataKind { Member, View, Work };

struct DataSet {
    DataSetRecord head{};         // first: a DataHandle points here
    uint32_t serial = 0;          // names the data set in its variables' descriptions
    DataKind kind = DataKind::Member;
    std::string display_name;     // LIB.MEMBER or the path, for messages
    std::string path;             // the resolved file of a data set opened by its path
    std::vector<std::string> files;   // every file it was read from: member, sidecar, views
    TableDescriptor descriptor{};
    std::shared_ptr<const Table> table;
    std::unique_ptr<WhereFilter> option_filter;   // where= of the data-set options
    const WhereFilter* applied_filter = nullptr;  // apply_where; owned by the service
    int32_t where_mode = 0;
    int64_t obs_cap = -1;

    int64_t stored_count() const { return table ? table->count : 0; }

    // Rows that pass the filters, in stored order (all rows when `all_pass`).
    bool all_pass = true;
    std::vector<int64_t> passing;
    int64_t passing_count() const { return all_pass ? stored_count() : static_cast<int64_t>(passing.size()); }
    int64_t readable_count() const {     // under the OBS= cap
        const int64_t n = passing_count();
        return obs_cap >= 0 && obs_cap < n ? obs_cap : n;
    }
    int64_t row_at(int64_t k) const { return all_pass ? k : passing[static_cast<size_t>(k)]; }
    void refilter();

    // The last sort of the readable rows, so that a second sort by the same
    // keys costs nothing; refilter() drops it.
    std::vector<int32_t> sorted_keys;
    std::shared_ptr<const RowList> sorted_rows;

    // Read position and BY-group state.
    int64_t position = 0;
    bool has_record = false;
    bool in_groups = false;
    std::vector<int> group_vars;          // variables (indices) the BY groups follow
    int64_t group_row = -1;               // the stored row that began the group being read
    std::vector<unsigned char> current;   // the record just read; its address never changes
    std::vector<int32_t> shown;           // of `current`, as Table::to_record keeps it
    // Reads `table` from now on, with a blank record; unchanged when there
    // is no memory for the record.
    void set_table(std::shared_ptr<const Table> rows);
    bool work_open = false;               // work tables: open_work_table was called

    std::vector<std::unique_ptr<Binding>> bindings;
    ~DataSet();
};

struct Bound {
    int var = 0;                  // index into the table's variables
    unsigned char* address = nullptr;
    int32_t length = 0;
};

struct Binding {
    ReadBinding record{};         // first: the module's ReadBinding points here
    DataSet* owner = nullptr;
    bool finished = false;
    std::vector<Bound> bound;
};

// Per-host state of the data services.
class DataService {
public:
    explicit DataService(Host& host);
    ~DataService();

    Host& host;
    std::map<std::string, std::string> libraries;   // upper-case name -> folder
    // Every (name, folder) that a LIBRARY statement of the program assigns,
    // known before its first step: their files are read as data.
    std::vector<std::pair<std::string, std::string>> program_libraries;
    std::string program_folder;

    DataSet* lookup(const void* handle) const;       // null when not an open data set
    std::vector<const DataSet*> opened() const;      // the open data sets, in the order they were opened
    DataSet* by_serial(uint32_t serial) const;       // null when no open data set has it
    DataSet* adopt(std::unique_ptr<DataSet> data);
    void close(DataSet* data);
    void close_all();
    WhereFilter* keep(std::unique_ptr<WhereFilter> filter);
    bool is_kept(const void* filter) const;
    // The live ReadBindings.
    void add_binding(const void* binding) { bindings_.insert(binding); }
    bool is_binding(const void* binding) const;
    void drop_binding(const void* binding);

    std::string work_folder();
    bool assign(const std::string& name, const std::string& folder, std::string& error);

    // BY variables of each step, from the BY statement.
    std::map<const Step*, std::vector<std::string>> by_variables;
    std::vector<std::string> running_by_variables();

    // A data error (BY groups that the data does not follow) stops the
    // step: the graph is not drawn.
    bool step_stopped = false;

private:
    uint32_t next_serial_ = 1;
    void apply_settings();
    void list_data_files(std::vector<std::pair<std::string, std::string>>& files);
    bool settings_applied_ = false;
    std::unordered_map<const void*, std::unique_ptr<DataSet>> open_;
    std::unordered_set<const void*> bindings_;
    // The read loop asks for one data set and one binding row after row, so
    // the last ones found are kept; closing or dropping forgets them.
    mutable const void* last_handle_ = nullptr;
    mutable DataSet* last_set_ = nullptr;
    mutable const void* last_binding_ = nullptr;
    std::vector<std::unique_ptr<WhereFilter>> filters_;
};

DataService& data_service();   // of the current host

// A name of letters, digits and underscores of at most `max` bytes that
// does not begin with a digit.
bool valid_name(const std::string& name, size_t max);
// `path` taken from the folder `base` when it is relative.
std::string resolve(const std::string& base, const std::string& path);

// Runs `f` on the data set named `shown` ("holding", "putting in order"):
// when memory runs out, the ERROR names the data set (see guarded_call.h).
template <class R, class F>
R guarded_for_data_set(const char* doing, const std::string& shown, F&& f) {
    return guarded_call<R>([&] { return std::string("data library (") + doing + " the data set " + shown + ")"; },
                           f, HOST_NO_MEMORY, DATA_BAD_ARGUMENT);
}

// Reading, shared by the operations and minihost's own readers.
const unsigned char* read_record(DataSet& data, int32_t* status);
// The next record of the data set behind a handle, for the module: null at
// the end with DATA_OK, null on any failure with the failure's status.
const void* read_from_handle(void* data, int32_t* status);
void rewind(DataSet& data);
int32_t transfer_bound_values(Binding& binding);

// Loads a CSV member (with its sidecar when one exists). On failure returns
// null and sets `error` to the ERROR line.
std::shared_ptr<Table> load_csv_member(const std::string& csv_path, const std::string& sidecar_path,
                                       std::string& error);

// Whether minihost has the output format NAME (upper case). A sidecar may
// name another: the variable keeps it, but find_format fails for it.
bool format_known(const std::string& name);
// What is wrong with the width of a sidecar's format that minihost has, or
// "" when it can be used (or minihost does not have the format).
std::string format_problem(const std::string& name, int32_t width);

// Fills the descriptor of a data set.
void fill_descriptor(TableDescriptor& d, const std::string& library, const std::string& member,
                     const char* member_type, int64_t count);

}  // namespace mh
