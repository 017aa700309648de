// Work tables and sorting a data set into one.
#include <algorithm>
#include <cstring>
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
    bool numeric = true;
    std::vector<double> numbers;          // per source row
    int offset = 0, length = 0;           // character keys compare stored bytes
};

int compare_numbers(double a, double b) {
    bool ma = is_missing_value(a), mb = is_missing_value(b);
    if (ma || mb) return ma == mb ? 0 : (ma ? -1 : 1);   // missing values first
    return a < b ? -1 : (a > b ? 1 : 0);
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
    ds->table = empty;
    ds->current.assign(1, ' ');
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
// source's, numbered alike.
extern "C" int32_t mh_run_sort(SortRequest* request, int32_t) {
    if (!request) return mh::DATA_BAD_ARGUMENT;
    DataSet* source = data_service().lookup(request->source);
    DataSet* target = work_table(request->target);
    if (!source || !target || source == target) return mh::DATA_BAD_HANDLE;
    const mh::Table& in = *source->table;
    if (request->key_count < 1 || !request->keys) return mh::DATA_BAD_ARGUMENT;
    std::vector<int64_t> rows(static_cast<size_t>(source->readable_count()));
    for (size_t k = 0; k < rows.size(); ++k) rows[k] = source->row_at(static_cast<int64_t>(k));

    std::vector<Key> keys;
    for (int32_t k = 0; k < request->key_count; ++k) {
        int32_t number = request->keys[k];
        if (number < 1 || number > static_cast<int32_t>(in.vars.size())) return mh::DATA_BAD_ARGUMENT;
        const mh::Variable& v = in.vars[static_cast<size_t>(number - 1)];
        Key key;
        key.numeric = v.type == VARIABLE_NUMERIC;
        key.offset = v.offset;
        key.length = v.length;
        if (key.numeric) {
            key.numbers.resize(static_cast<size_t>(in.count));
            for (int64_t r : rows) key.numbers[static_cast<size_t>(r)] = mh::widen_value(in.row(r) + v.offset, v.length);
        }
        keys.push_back(std::move(key));
    }
    auto compare = [&](int64_t a, int64_t b) {
        for (const Key& k : keys) {
            int c = k.numeric ? compare_numbers(k.numbers[static_cast<size_t>(a)], k.numbers[static_cast<size_t>(b)])
                              : std::memcmp(in.row(a) + k.offset, in.row(b) + k.offset, static_cast<size_t>(k.length));
            if (c) return c;
        }
        return 0;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int64_t a, int64_t b) { return compare(a, b) < 0; });
    if (request->one_record_per_key)
        rows.erase(std::unique(rows.begin(), rows.end(), [&](int64_t a, int64_t b) { return compare(a, b) == 0; }),
                   rows.end());

    auto out = std::make_shared<mh::Table>();
    out->vars = in.vars;
    out->finish_layout();
    out->count = static_cast<int64_t>(rows.size());
    out->rows.resize(rows.size() * static_cast<size_t>(in.record_length));
    unsigned char* dst = out->rows.data();
    for (int64_t r : rows) {
        std::memcpy(dst, in.row(r), static_cast<size_t>(in.record_length));
        dst += in.record_length;
    }
    // The table's bindings and record buffer belong to its earlier contents.
    for (auto& b : target->bindings) data_service().bindings.erase(&b->record);
    target->bindings.clear();
    target->table = out;
    target->option_filter.reset();
    target->applied_filter = nullptr;
    target->refilter();
    target->current.assign(static_cast<size_t>(std::max<int32_t>(1, out->record_length)), ' ');
    target->descriptor.observation_count = out->count;
    target->work_open = false;
    return mh::DATA_OK;
}
