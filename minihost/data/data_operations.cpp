// The data-set operations the module calls: attributes, variables, read
// bindings, the read loop, BY groups and WHERE filters.
#include <cstring>
#include <string>
#include <vector>

#include "core/guarded_call.h"
#include "core/host.h"
#include "core/operations.h"
#include "data/data_set.h"

namespace mh {

namespace {

// Known statuses get a phrase for the ERROR line; any other status is shown in hex, so
// DATA_BAD_ARGUMENT (not listed here) gives "status 0x80003002".
std::string status_reason(int32_t status) {
    switch (status) {
    case DATA_BAD_HANDLE: return "the handle is not an open data set";
    case DATA_NOT_OPEN: return "the work table is not open";
    case DATA_NO_RECORD: return "no record has been read";
    case DATA_BY_VARIABLE: return "a BY variable is missing";
    case DATA_NOT_SORTED: return "the data is not sorted by the BY variables";
    default: break;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "status 0x%08X", static_cast<uint32_t>(status));
    return buf;
}

// Whether two stored rows hold the same value of `var`: numbers byte for
// byte, characters without regard to trailing blanks.
bool same_value(const Table& table, const Variable& var, const unsigned char* a, const unsigned char* b) {
    // Numbers compare on the bytes stored in the row at `stored_at`, so two values are equal only
    // when their stored bytes match exactly.
    if (var.type == VARIABLE_NUMERIC)
        return std::memcmp(a + var.stored_at, b + var.stored_at, static_cast<size_t>(var.length)) == 0;
    // Character values compare with trailing blanks ignored, so "AB" and "AB  " fall in the same
    // group.
    return compare_padded(table.text(a, var), table.text(b, var)) == 0;
}

// Whether `row` belongs to the BY group being read.
bool same_key(const DataSet& ds, const unsigned char* row) {
    // A group_row of -1 means no group has begun, so no row counts as belonging to one and
    // read_record returns nothing until mh_next_by_group sets the first group's row.
    if (ds.group_row < 0) return false;
    const Table& table = *ds.table;
    const unsigned char* first = table.row(ds.group_row);
    // Every BY variable must match the group's first row; with no BY variables the loop is empty
    // and every row matches.
    for (int v : ds.group_vars)
        if (!same_value(table, table.vars[static_cast<size_t>(v)], row, first)) return false;
    return true;
}

// The first of the BY variables `vars` on which `row` has the lower value
// than `before` (numbers by value, a missing value lowest; characters byte
// by byte), or -1 when `row` does not come before `before`.
int lower_key_variable(const Table& table, const std::vector<int>& vars, const unsigned char* row,
                       const unsigned char* before) {
    // Variables are taken in BY order and the first one that differs decides; rows equal on all of
    // them count as in order, so duplicate keys are never reported.
    for (int v : vars) {
        const Variable& var = table.vars[static_cast<size_t>(v)];
        int order = 0;
        if (var.type == VARIABLE_NUMERIC) {
            double a = table.number(row, var), b = table.number(before, var);
            bool ma = is_missing_value(a), mb = is_missing_value(b);
            // Missing is lower than any number and two missing values are equal: row missing
            // against before 3 gives -1, row 3 against before missing gives 1.
            order = ma || mb ? (ma && !mb ? -1 : (!ma && mb ? 1 : 0)) : (a < b ? -1 : (a > b ? 1 : 0));
        } else {
            // Characters order byte by byte through compare_padded: "AB" against "AC" gives -1,
            // and "AB" against "AB " gives 0.
            order = compare_padded(table.text(row, var), table.text(before, var));
        }
        // The row is lower on this variable while equal on all earlier ones, so this variable is
        // the one to report.
        if (order < 0) return v;
        // Higher on an earlier variable means the row is in order whatever the later variables
        // hold.
        if (order > 0) return -1;
    }
    return -1;
}

// A value as the ERROR lines show it: characters quoted without trailing blanks, numbers with %g,
// a missing number as ".".
std::string value_text(const Table& table, const Variable& var, const unsigned char* row) {
    if (var.type != VARIABLE_NUMERIC) {
        std::string s(table.text(row, var));
        // For an all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so the text
        // is "" rather than a run of blanks.
        return "\"" + s.substr(0, s.find_last_not_of(' ') + 1) + "\"";
    }
    double v = table.number(row, var);
    if (is_missing_value(v)) return ".";
    char buf[32];
    // %g keeps six significant digits, so 1234567 shows as 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The indices of the running step's BY variables in `ds`; false after the
// ERROR that names one it lacks, which stops the step.
bool by_variable_indices(DataSet& ds, std::vector<int>& vars) {
    // Cleared first so that on success `vars` holds only this step's indices, in the order of the
    // BY statement.
    vars.clear();
    for (const std::string& name : data_service().running_by_variables()) {
        // find ignores case and answers -1 for a name the table lacks.
        int k = ds.table->find(name);
        if (k < 0) {
            Host::current().log().line("ERROR: The BY variable " + name + " is not in data set " + ds.display_name +
                                       ". Name variables of " + ds.display_name + " in the BY statement.");
            // Besides the ERROR, the flag stops the whole step, not only this read.
            data_service().step_stopped = true;
            return false;
        }
        vars.push_back(k);
    }
    return true;
}

// The ERROR for the readable row k that comes before the row above it on
// the BY variable `var`; it stops the step.
void report_unsorted(const DataSet& ds, int64_t k, int var_index) {
    const Variable& var = ds.table->vars[static_cast<size_t>(var_index)];
    const int64_t stored_row = ds.row_at(k);
    const Table& table = *ds.table;
    const unsigned char* now = table.row(stored_row);
    const unsigned char* before = table.row(ds.row_at(k - 1));
    // The row number shown is the stored row plus one, not the readable index: if a filter passes
    // stored rows 2 and 5, then k = 1 reports "row 6".
    Host::current().log().line("ERROR: Data set " + ds.display_name + " is not sorted by the BY variables: row " +
                               std::to_string(stored_row + 1) + " has " + var.name + "=" +
                               value_text(table, var, now) + " after " + var.name + "=" +
                               value_text(table, var, before) +
                               ". Sort the data by the BY variables, in ascending order, before the step.");
    data_service().step_stopped = true;
}

// Only handles the service registered in mh_create_read_binding are cast back; the cast relies on
// `record` being Binding's first member.
Binding* find_binding(ReadBinding* binding) {
    if (!data_service().is_binding(binding)) return nullptr;
    return reinterpret_cast<Binding*>(binding);
}

// The transfer that work-table bindings carry; the second argument is ignored, and the first
// lambda names the operation for an ERROR raised inside guarded_call.
int32_t binding_transfer(ReadBinding* binding, int32_t) {
    return guarded_call<int32_t>([] { return std::string("the transfer of a work table's binding"); }, [&] {
        Binding* b = find_binding(binding);
        return b ? transfer_bound_values(*b) : DATA_BAD_HANDLE;
    });
}

}  // namespace

const unsigned char* read_record(DataSet& ds, int32_t* status) {
    *status = DATA_OK;
    // An unopened work table is a failure; the checks below it end the data with DATA_OK instead.
    if (ds.kind == DataKind::Work && !ds.work_open) {
        *status = DATA_NOT_OPEN;
        return nullptr;
    }
    // No table, or a position at or past the readable count (filters and OBS= applied), is the end
    // of the data: null with DATA_OK.
    if (!ds.table || ds.position >= ds.readable_count()) {
        ds.has_record = false;
        return nullptr;
    }
    const unsigned char* row = ds.table->row(ds.row_at(ds.position));
    // A row of another BY group ends this group's reads without advancing the position, so the
    // next mh_next_by_group starts from that row.
    if (ds.in_groups && !same_key(ds, row)) {
        ds.has_record = false;
        return nullptr;
    }
    // The row is copied into `current`, whose address stays the same, so the pointer returned here
    // stays valid for the next read.
    ds.table->to_record(row, ds.current.data(), ds.shown.data());
    // The position advances only after the record is filled, so a rejected row is offered again.
    ++ds.position;
    ds.has_record = true;
    return ds.current.data();
}

const void* read_from_handle(void* data, int32_t* status) {
    int32_t local = DATA_OK;
    // A caller may pass no status; it is then written to a local that is thrown away.
    if (!status) status = &local;
    const void* record = nullptr;
    // Only a handle that is not an open data set fails inside the call; a status that read_record
    // sets, such as DATA_NOT_OPEN, reaches the caller through `status` while `failed` stays
    // DATA_OK.
    const int32_t failed = guarded_call<int32_t>([] { return std::string("the read of a data set"); }, [&] {
        DataSet* ds = data_service().lookup(data);
        if (!ds) return DATA_BAD_HANDLE;
        record = read_record(*ds, status);
        return DATA_OK;
    });
    // A null record with DATA_OK is the end of the data: a read that failed
    // must not pass for one.
    if (failed != DATA_OK) {
        *status = failed;
        return nullptr;
    }
    return record;
}

// BY-group mode is left as well, so the next mh_next_by_group looks up the step's BY variables
// again and starts from the first row.
void rewind(DataSet& ds) {
    ds.position = 0;
    ds.has_record = false;
    ds.in_groups = false;
}

bool check_by_order(Host& host, const void* handle) {
    DataService& svc = host.service<DataService>();
    DataSet* ds = svc.lookup(handle);
    // With no open data set, no table or no BY variables there is nothing to check, and the step
    // goes on.
    if (!ds || !ds->table || svc.running_by_variables().empty()) return true;
    std::vector<int> vars;
    // by_variable_indices has already logged the ERROR and stopped the step.
    if (!by_variable_indices(*ds, vars)) return false;
    const int64_t n = ds->readable_count();
    // Rows are checked in read order, after filters and the OBS= cap; with 0 or 1 readable rows
    // the loop does not run.
    for (int64_t k = 1; k < n; ++k) {
        int v = lower_key_variable(*ds->table, vars, ds->table->row(ds->row_at(k)), ds->table->row(ds->row_at(k - 1)));
        if (v >= 0) {
            // Only the first out-of-order pair is reported, since the step stops there.
            report_unsorted(*ds, k, v);
            return false;
        }
    }
    return true;
}

int32_t transfer_bound_values(Binding& b) {
    // Values can move only after mh_finish_binding, and only once a read has filled `current`.
    if (!b.finished) return DATA_NOT_OPEN;
    DataSet& ds = *b.owner;
    if (!ds.has_record) return DATA_NO_RECORD;
    for (const Bound& x : b.bound) {
        const Variable& var = ds.table->vars[static_cast<size_t>(x.var)];
        const unsigned char* value = ds.current.data() + var.offset;
        if (var.type == VARIABLE_NUMERIC) {
            // Numbers are widened from the variable's length and stored in the bound length, which
            // mh_bind_variable keeps at 8 or less.
            store_value(widen_value(value, var.length), x.address, x.length);
        } else {
            // Characters copy the shorter of the two lengths and blank the rest: a variable of 10
            // bytes into 4 bytes copies 4, and into 12 bytes copies 10 and adds 2 blanks.
            size_t n = static_cast<size_t>(x.length < var.length ? x.length : var.length);
            std::memcpy(x.address, value, n);
            std::memset(x.address + n, ' ', static_cast<size_t>(x.length) - n);
        }
    }
    return DATA_OK;
}

}  // namespace mh

using mh::data_service;
using mh::DataSet;

namespace {

DataSet* open_set(void* data) { return data_service().lookup(data); }

}  // namespace

// ---------------------------------------------------------------- variables

extern "C" int32_t mh_get_variable_info(void* data, int32_t number, VariableInfo* info) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    const VariableInfo* v = mh::variable_info(ds, number);
    // No variable for `number` gives DATA_NOT_FOUND; a variable with no `info` to fill gives
    // DATA_BAD_ARGUMENT.
    if (!v || !info) return v ? mh::DATA_BAD_ARGUMENT : mh::DATA_NOT_FOUND;
    *info = *v;
    // Set after the copy, so the handed-out description carries this open data set's serial, not
    // the stored one.
    info->host_data_id = ds->serial;
    return mh::DATA_OK;
}

extern "C" int32_t mh_get_variable_count(void* data) {
    DataSet* ds = open_set(data);
    return ds ? mh::variable_count(ds) : mh::DATA_BAD_HANDLE;
}

extern "C" double mh_widen_numeric(const void* value, int32_t length) {
    return mh::widen_value(static_cast<const unsigned char*>(value), length);
}

extern "C" int32_t mh_find_variable(void* data, const char* name, int64_t length, int32_t* number, int32_t) {
    // Zeroed first so that every failure leaves 0 in `number`.
    if (number) *number = 0;
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    if (!name) return mh::DATA_BAD_ARGUMENT;
    // A negative length means the name ends at its NUL byte.
    std::string n = length < 0 ? std::string(name) : std::string(name, static_cast<size_t>(length));
    int k = mh::find_variable_number(ds, n);
    // find_variable_number answers 0 for a name it does not find.
    if (k == 0) return mh::DATA_NOT_FOUND;
    if (number) *number = k;
    return mh::DATA_OK;
}

// ---------------------------------------------------------------- attributes

extern "C" int32_t mh_get_table_attribute(void* data, int32_t code, void* value) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    // The descriptor is written whole, and every other attribute as 8 bytes, so `value` must hold
    // as many.
    if (!value) return mh::DATA_BAD_ARGUMENT;
    const bool view = ds->kind == mh::DataKind::View;
    int64_t v = 0;
    switch (code) {
    case TABLE_DESCRIPTOR: {
        TableDescriptor d = ds->descriptor;
        // A view does not know its count, so it reports -1 here and in TABLE_STORED_COUNT, and 0
        // for TABLE_COUNT_EXACT.
        d.observation_count = view ? -1 : ds->stored_count();
        std::memcpy(value, &d, sizeof d);
        return mh::DATA_OK;
    }
    case TABLE_STORED_COUNT: v = view ? -1 : ds->stored_count(); break;
    case TABLE_RECORD_LENGTH: v = ds->table->record_length; break;
    // The rows that pass the filters, without the OBS= cap; TABLE_OBS_CAP is -1 when no OBS= was
    // given.
    case TABLE_FILTERED_COUNT: v = ds->passing_count(); break;
    case TABLE_COUNT_EXACT: v = view ? 0 : 1; break;
    case TABLE_WHERE_ACTIVE: v = ds->option_filter || ds->applied_filter ? 1 : 0; break;
    case TABLE_OBS_CAP: v = ds->obs_cap; break;
    case TABLE_HAS_VARIABLES: v = ds->table->vars.empty() ? 0 : 1; break;
    case TABLE_IS_VIEW: v = view ? 1 : 0; break;
    default:
        mh::Host::current().log().line("ERROR: Table attribute " + std::to_string(code) +
                                       " is not offered by minihost.");
        return mh::DATA_BAD_ARGUMENT;
    }
    std::memcpy(value, &v, sizeof v);
    return mh::DATA_OK;
}

// ---------------------------------------------------------------- reading

extern "C" int32_t mh_prepare_read(void* data) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    mh::rewind(*ds);
    return mh::DATA_OK;
}

extern "C" ReadBinding* mh_create_read_binding(void* data, int32_t count) {
    DataSet* ds = open_set(data);
    // `count` caps how many variables mh_bind_variable accepts.
    if (!ds || count < 0) return nullptr;
    auto b = std::make_unique<mh::Binding>();
    b->owner = ds;
    b->record.data = ds;
    b->record.capacity = count;
    // Work tables hand their bindings a transfer of their own; the module
    // then calls it instead of fetch_bound_values.
    b->record.transfer = ds->kind == mh::DataKind::Work ? &mh::binding_transfer : nullptr;
    // The module's pointer is to the record inside the heap Binding, so moving the unique_ptr into
    // `bindings` does not move it.
    ReadBinding* r = &b->record;
    // Registering is what lets find_binding accept the pointer; mh_end_read unregisters it.
    data_service().add_binding(r);
    ds->bindings.push_back(std::move(b));
    return r;
}

extern "C" int32_t mh_bind_variable(ReadBinding* binding, int32_t number, int32_t, void* address, int32_t length,
                                    int32_t, int32_t, int32_t) {
    mh::Binding* b = mh::find_binding(binding);
    if (!b) return mh::DATA_BAD_HANDLE;
    const auto& vars = b->owner->table->vars;
    // `number` is 1-based and rejected after the binding is finished, outside the variables, with
    // no address, with a length below 1, or once the capacity is reached.
    if (b->finished || number < 1 || number > static_cast<int32_t>(vars.size()) || !address || length < 1 ||
        b->record.bound >= b->record.capacity)
        return mh::DATA_BAD_ARGUMENT;
    if (vars[static_cast<size_t>(number - 1)].type == VARIABLE_NUMERIC && length > 8) return mh::DATA_BAD_ARGUMENT;
    // Stored as a 0-based index into the table's variables.
    b->bound.push_back({number - 1, static_cast<unsigned char*>(address), length});
    ++b->record.bound;
    return mh::DATA_OK;
}

extern "C" int32_t mh_finish_binding(ReadBinding* binding) {
    mh::Binding* b = mh::find_binding(binding);
    if (!b) return mh::DATA_BAD_HANDLE;
    // From here on binding is refused and transfers are allowed.
    b->finished = true;
    return mh::DATA_OK;
}

extern "C" const void* mh_read_next_generic(void* data, int32_t* status) {
    return mh::read_from_handle(data, status);
}

extern "C" int32_t mh_handle_read_status(void* reader, int32_t status, int32_t mode) {
    // Successes and any mode other than READ_STATUS_REPORT pass through untouched; a reported
    // failure is logged and still returned.
    if (status >= 0 || mode != READ_STATUS_REPORT) return status;
    DataSet* ds = open_set(reader);
    mh::Host::current().log().line("ERROR: Reading " + (ds ? "data set " + ds->display_name : std::string("a data set")) +
                                   " failed: " + mh::status_reason(status) + ".");
    return status;
}

extern "C" int32_t mh_fetch_bound_values(ReadBinding* binding, int32_t) {
    mh::Binding* b = mh::find_binding(binding);
    return b ? mh::transfer_bound_values(*b) : mh::DATA_BAD_HANDLE;
}

extern "C" int32_t mh_end_read(void* data) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    mh::rewind(*ds);
    // Each binding is unregistered before it is destroyed, so later calls with its pointer get
    // DATA_BAD_HANDLE.
    for (auto& b : ds->bindings) data_service().drop_binding(&b->record);
    ds->bindings.clear();
    return mh::DATA_OK;
}

// Back to the first observation: the read is prepared anew.
extern "C" int32_t mh_rewind_table(void* data, int32_t) { return mh_prepare_read(data); }

// 1 when the read is positioned at the next BY group, 0 when no group is
// left, negative on failure. Without BY variables the data is one group.
extern "C" int32_t mh_next_by_group(void* data) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    // The first call fixes the BY variables and leaves the position alone, so the first group
    // starts where the read stands, row 0 after mh_prepare_read.
    if (!ds->in_groups) {
        std::vector<int> vars;
        if (!mh::by_variable_indices(*ds, vars)) return mh::DATA_BY_VARIABLE;
        ds->group_vars = vars;
        ds->group_row = -1;
        ds->in_groups = true;
    } else {
        // Later calls skip whatever the module left unread of the current group; with no BY
        // variables every row matches, so this reaches the end and the next return is 0.
        const int64_t n = ds->readable_count();
        while (ds->position < n && mh::same_key(*ds, ds->table->row(ds->row_at(ds->position)))) ++ds->position;
    }
    if (ds->position >= ds->readable_count()) return 0;
    const int64_t stored_row = ds->row_at(ds->position);
    const unsigned char* row = ds->table->row(stored_row);
    // The first group has no group before it to compare with.
    if (ds->group_row >= 0) {
        // The row before this one belongs to the group just read.
        int k = mh::lower_key_variable(*ds->table, ds->group_vars, row,
                                       ds->table->row(ds->row_at(ds->position - 1)));
        if (k >= 0) {
            mh::report_unsorted(*ds, ds->position, k);
            return mh::DATA_NOT_SORTED;
        }
    }
    // read_record compares each row with this one to tell where the group ends.
    ds->group_row = stored_row;
    return 1;
}

// ---------------------------------------------------------------- WHERE

extern "C" int32_t mh_compile_where(void* data, const char* text, int64_t length, void** filter) {
    // Cleared first so that every failure leaves no filter.
    if (filter) *filter = nullptr;
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    if (!text || !filter) return mh::DATA_BAD_ARGUMENT;
    std::string t = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    size_t column = 0;
    std::string why;
    // The column and reason of a compile failure are not passed on; the caller gets only
    // DATA_BAD_WHERE.
    auto f = mh::compile_where_text(t, ds->table, column, why);
    if (!f) return mh::DATA_BAD_WHERE;
    *filter = data_service().keep(std::move(f));
    return mh::DATA_OK;
}

extern "C" int32_t mh_set_where_mode(void* data, int32_t mode) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    ds->where_mode = mode;
    return mh::DATA_OK;
}

// The filter joins the data-set option's WHERE= (both must hold) and takes
// the place of a filter applied before.
extern "C" int32_t mh_apply_where(void* data, void* filter, int32_t) {
    DataSet* ds = open_set(data);
    if (!ds) return mh::DATA_BAD_HANDLE;
    if (!filter || !data_service().is_kept(filter)) return mh::DATA_BAD_ARGUMENT;
    auto* f = static_cast<const mh::WhereFilter*>(filter);
    // The filter must have been compiled against this very table, so one compiled before the data
    // set took another table is refused.
    if (f->table != ds->table) return mh::DATA_BAD_ARGUMENT;
    // The passing rows are computed again under the guard, so running out of memory gives
    // HOST_NO_MEMORY with an ERROR naming the data set.
    return mh::guarded_for_data_set<int32_t>("filtering", ds->display_name, [&] {
        ds->applied_filter = f;
        ds->refilter();
        return mh::DATA_OK;
    });
}
