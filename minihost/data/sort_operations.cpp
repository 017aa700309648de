// Work tables and sorting a data set into one.
#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "core/host.h"
#include "core/operations.h"
#include "data/data_set.h"

using mh::data_service;
using mh::DataSet;

namespace {

std::string member_text(const TableDescriptor& d) {
    int n = d.member_length;
    if (n < 0) n = 0;
    if (n > 32) n = 32;
    std::string s(d.member, static_cast<size_t>(n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

DataSet* work_table(void* table) {
    DataSet* ds = data_service().lookup(table);
    return ds && ds->kind == mh::DataKind::Work ? ds : nullptr;
}

// One sort key, widened once for the whole sort.
struct Key {
    const mh::Variable* var = nullptr;
    bool numeric = true;
    std::vector<double> numbers;          // per source row
};

int compare_numbers(double a, double b) {
    bool ma = is_missing_value(a), mb = is_missing_value(b);
    if (ma || mb) return ma == mb ? 0 : (ma ? -1 : 1);   // missing values first
    return a < b ? -1 : (a > b ? 1 : 0);
}

// An unsigned key whose order is that of compare_numbers: missing values
// all 0, -0 as 0, and the sign bit turned so that negatives come first.
uint64_t order_key(double v) {
    if (is_missing_value(v)) return 0;
    if (v == 0) v = 0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> 63 ? ~bits : bits | (uint64_t{1} << 63);
}

struct KeyedRow {
    uint64_t key;
    int64_t row;
};

// Stable LSD radix sort by key, 11 bits a pass; a pass in which every key
// has the same digit is skipped.
void radix_sort(std::vector<KeyedRow, mh::LargeAllocator<KeyedRow>>& items) {
    constexpr int kBits = 11, kPasses = 6;
    constexpr size_t kBuckets = size_t{1} << kBits;
    const size_t n = items.size();
    if (n < 2) return;
    std::vector<size_t> counts(kPasses * kBuckets);
    for (const KeyedRow& it : items)
        for (int p = 0; p < kPasses; ++p) ++counts[p * kBuckets + ((it.key >> (p * kBits)) & (kBuckets - 1))];
    std::vector<KeyedRow, mh::LargeAllocator<KeyedRow>> spare(n);   // not filled: every slot is written
    KeyedRow* from = items.data();
    KeyedRow* to = spare.data();
    for (int p = 0; p < kPasses; ++p) {
        size_t* c = &counts[p * kBuckets];
        const int shift = p * kBits;
        if (c[(from[0].key >> shift) & (kBuckets - 1)] == n) continue;
        size_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            size_t k = c[b];
            c[b] = sum;
            sum += k;
        }
        for (size_t i = 0; i < n; ++i) to[c[(from[i].key >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items.data()) std::copy(from, from + n, items.data());
}

// The readable rows of `source` in the order of `numbers` (variable numbers,
// from 1), ascending and stable; with `first` also the first row of each key.
void sort_rows(const DataSet& source, const std::vector<int32_t>& numbers, mh::RowList& all, mh::RowList* first) {
    const mh::Table& in = *source.table;
    const size_t n = static_cast<size_t>(source.readable_count());
    all.resize(n);
    if (numbers.size() == 1 && in.vars[static_cast<size_t>(numbers[0] - 1)].type == VARIABLE_NUMERIC) {
        const mh::Variable& v = in.vars[static_cast<size_t>(numbers[0] - 1)];
        std::vector<KeyedRow, mh::LargeAllocator<KeyedRow>> items;
        items.reserve(n);
        for (size_t k = 0; k < n; ++k) {
            int64_t r = source.row_at(static_cast<int64_t>(k));
            items.push_back({order_key(in.number(in.row(r), v)), r});
        }
        radix_sort(items);
        for (size_t k = 0; k < n; ++k) all[k] = items[k].row;
        if (first) first->reserve(n);   // of which only the pages used are touched
        if (first)
            for (size_t k = 0; k < n; ++k)
                if (k == 0 || items[k].key != items[k - 1].key) first->push_back(items[k].row);
        return;
    }
    for (size_t k = 0; k < n; ++k) all[k] = source.row_at(static_cast<int64_t>(k));
    std::vector<Key> keys;
    for (int32_t number : numbers) {
        const mh::Variable& v = in.vars[static_cast<size_t>(number - 1)];
        Key key;
        key.var = &v;
        key.numeric = v.type == VARIABLE_NUMERIC;
        if (key.numeric) {
            key.numbers.resize(static_cast<size_t>(in.count));
            for (int64_t r : all) key.numbers[static_cast<size_t>(r)] = in.number(in.row(r), v);
        }
        keys.push_back(std::move(key));
    }
    auto compare = [&](int64_t a, int64_t b) {
        for (const Key& k : keys) {
            int c = k.numeric ? compare_numbers(k.numbers[static_cast<size_t>(a)], k.numbers[static_cast<size_t>(b)])
                              : mh::compare_padded(in.text(in.row(a), *k.var), in.text(in.row(b), *k.var));
            if (c) return c;
        }
        return 0;
    };
    std::stable_sort(all.begin(), all.end(), [&](int64_t a, int64_t b) { return compare(a, b) < 0; });
    if (first)
        std::unique_copy(all.begin(), all.end(), std::back_inserter(*first),
                         [&](int64_t a, int64_t b) { return compare(a, b) == 0; });
}

// The first of each run of equal keys in rows already sorted by them.
mh::RowList first_of_each_key(const mh::Table& in, const mh::RowList& sorted,
                                       const std::vector<int32_t>& numbers) {
    auto same = [&](int64_t a, int64_t b) {
        for (int32_t number : numbers) {
            const mh::Variable& v = in.vars[static_cast<size_t>(number - 1)];
            const unsigned char* x = in.row(a);
            const unsigned char* y = in.row(b);
            if (v.type == VARIABLE_NUMERIC ? compare_numbers(in.number(x, v), in.number(y, v)) != 0
                                           : mh::compare_padded(in.text(x, v), in.text(y, v)) != 0)
                return false;
        }
        return true;
    };
    mh::RowList first;
    std::unique_copy(sorted.begin(), sorted.end(), std::back_inserter(first), same);
    return first;
}

// The records of `rows`, copied in that order, so that a sorted work table
// is read in the order its memory lies instead of a cache miss a record.
std::shared_ptr<const mh::Table> sorted_copy(const mh::Table& in, const mh::RowList& rows) {
    auto out = std::make_shared<mh::Table>();
    out->vars = in.vars;
    out->values = in.values;
    out->finish_layout();   // the same layout; each VariableInfo points into its own Variable
    out->count = static_cast<int64_t>(rows.size());
    const auto length = static_cast<size_t>(in.row_length);
    out->rows.resize(rows.size() * length);
    unsigned char* to = out->rows.data();
    for (int64_t r : rows) {
        std::memcpy(to, in.row(r), length);
        to += length;
    }
    return out;
}

// The sort of run_sort, once its request has been checked. The target
// changes only once everything it gets has been made.
int32_t sort_into(DataSet& source, DataSet& target, const std::vector<int32_t>& numbers, bool distinct) {
    const mh::Table& in = *source.table;
    std::shared_ptr<const mh::RowList> order;
    if (source.sorted_rows && source.sorted_keys == numbers) {
        order = distinct ? std::make_shared<const mh::RowList>(first_of_each_key(in, *source.sorted_rows, numbers))
                         : source.sorted_rows;
    } else {
        auto all = std::make_shared<mh::RowList>();
        auto first = distinct ? std::make_shared<mh::RowList>() : nullptr;
        sort_rows(source, numbers, *all, first.get());
        source.sorted_keys = numbers;
        source.sorted_rows = all;
        order = distinct ? std::shared_ptr<const mh::RowList>(first) : all;
    }
    std::shared_ptr<const mh::Table> sorted = sorted_copy(in, *order);

    // The table's bindings and record buffer belong to its earlier contents.
    for (auto& b : target.bindings) data_service().drop_binding(&b->record);
    target.bindings.clear();
    target.set_table(std::move(sorted));
    target.option_filter.reset();
    target.applied_filter = nullptr;
    target.refilter();
    target.descriptor.observation_count = target.stored_count();
    target.work_open = false;
    return mh::DATA_OK;
}

}  // namespace

extern "C" int32_t mh_create_work_table(const TableDescriptor* descriptor, void** table) {
    if (table) *table = nullptr;
    if (!descriptor || !table) return mh::DATA_BAD_ARGUMENT;
    std::string member = member_text(*descriptor);
    if (member.empty()) return mh::DATA_BAD_ARGUMENT;
    auto ds = std::make_unique<DataSet>();
    ds->kind = mh::DataKind::Work;
    ds->head.flags = 0;
    ds->display_name = "WORK." + member;
    ds->descriptor = *descriptor;
    TableDescriptor& d = ds->descriptor;
    std::memset(d.library, ' ', sizeof d.library);
    std::memcpy(d.library, "WORK", 4);
    std::memset(d.member_type, ' ', sizeof d.member_type);
    std::memcpy(d.member_type, "DATA", 4);
    d.observation_count = 0;
    auto empty = std::make_shared<mh::Table>();
    empty->finish_layout();
    ds->set_table(empty);
    *table = data_service().adopt(std::move(ds));
    return mh::DATA_OK;
}

extern "C" int32_t mh_open_work_table(void* table, int32_t) {
    DataSet* ds = work_table(table);
    if (!ds) return mh::DATA_BAD_HANDLE;
    mh::rewind(*ds);
    ds->work_open = true;
    return mh::DATA_OK;
}

// Mode WORK_TABLE_DELETE ends the table; any other mode only closes it.
extern "C" int32_t mh_close_work_table(void* table, int32_t mode) {
    DataSet* ds = work_table(table);
    if (!ds) return mh::DATA_BAD_HANDLE;
    if (mode == WORK_TABLE_DELETE) {
        data_service().close(ds);
        return mh::DATA_OK;
    }
    mh::rewind(*ds);
    ds->work_open = false;
    return mh::DATA_OK;
}

// Sorts the records the source would read (under its filters and OBS= cap)
// into the target, ascending and stable; the target's variables are the
// source's, numbered alike. The target holds a copy of the records in the
// sorted order; the source keeps that order for the next sort by the same
// keys.
extern "C" int32_t mh_run_sort(SortRequest* request, int32_t) {
    if (!request) return mh::DATA_BAD_ARGUMENT;
    DataSet* source = data_service().lookup(request->source);
    DataSet* target = work_table(request->target);
    if (!source || !target || source == target) return mh::DATA_BAD_HANDLE;
    const mh::Table& in = *source->table;
    if (request->key_count < 1 || !request->keys) return mh::DATA_BAD_ARGUMENT;
    std::vector<int32_t> numbers(request->keys, request->keys + request->key_count);
    for (int32_t number : numbers)
        if (number < 1 || number > static_cast<int32_t>(in.vars.size())) return mh::DATA_BAD_ARGUMENT;

    const bool distinct = request->one_record_per_key != 0;
    return mh::guarded_for_data_set<int32_t>("putting in order", source->display_name,
                                             [&] { return sort_into(*source, *target, numbers, distinct); });
}
