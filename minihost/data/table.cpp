// Tables: stored rows, the record the module reads, and the stored form of numbers.
#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "data/data_set.h"

namespace mh {

namespace {

// Copies at most sizeof f.text bytes of the text and blank-pads the rest of the fixed field. The
// copied count becomes the length. A longer name is cut without any report.
void fill_name_field(NameField& f, const std::string& text) {
    size_t n = std::min<size_t>(text.size(), sizeof f.text);
    f.length = static_cast<int16_t>(n);
    std::memset(f.text, ' ', sizeof f.text);
    std::memcpy(f.text, text.data(), n);
}

}  // namespace

// Gives each variable two positions. `offset` is its place in the record the module reads, where
// every variable takes its full length. `stored_at` is its place in a stored row, where a
// held-apart variable takes only an 8-byte reference. Example: A (8, inline), B (200, held apart)
// and C (8, inline) get offsets 0, 8 and 208, and stored_at 0, 8 and 16. That gives record_length
// 216 and row_length 24. number, text and to_record all rely on these fields, so this must run
// again whenever vars change.
void Table::finish_layout() {
    int32_t offset = 0, stored_at = 0;
    inline_runs_.clear();
    apart_.clear();
    for (size_t k = 0; k < vars.size(); ++k) {
        Variable& v = vars[k];
        v.upper = upper_text(v.name);
        v.offset = offset;
        v.stored_at = stored_at;
        offset += v.length;
        if (v.held_apart) {
            stored_at += static_cast<int32_t>(sizeof(uint64_t));
            apart_.push_back(static_cast<int>(k));
        } else {
            stored_at += v.length;
            Run* last = inline_runs_.empty() ? nullptr : &inline_runs_.back();
            // An inline variable joins the previous run only if it follows that run in both the
            // record and the row, so to_record copies the run with one memcpy. In the example
            // above, C does not join A's run: A ends at record offset 8, but C starts at 208.
            if (last && last->offset + last->length == v.offset && last->stored_at + last->length == v.stored_at)
                last->length += v.length;
            else
                inline_runs_.push_back({v.stored_at, v.offset, v.length});
        }
        // The info is rebuilt from nothing. Its label pointer points into this Variable's own
        // label, so a table whose vars were copied must call this again.
        VariableInfo& info = v.info;
        info = VariableInfo{};
        fill_name_field(info.name, v.name);
        info.type = v.type;
        info.length = v.length;
        info.label_length = static_cast<int32_t>(v.label.size());
        info.label = v.label.empty() ? nullptr : v.label.data();
        fill_name_field(info.format, v.format);
        if (v.format.empty()) info.format.length = 0;
        info.format_width = v.format_width;
        info.format_decimals = v.format_decimals;
    }
    record_length = offset;
    row_length = stored_at;
    // emplace keeps the first index of a name given twice. by_name_ then has fewer entries than
    // vars, and find falls back to its scan.
    by_name_.clear();
    for (size_t k = 0; k < vars.size(); ++k) by_name_.emplace(vars[k].upper, static_cast<int>(k));
}

double Table::number(const unsigned char* row, const Variable& v) const {
    return widen_value(row + v.stored_at, v.length);
}

// An inline variable yields its whole fixed-length field. A held-apart variable's 8-byte reference
// packs the value's length into its low kHeldLengthBits bits and its position in the shared
// `values` buffer into the bits above. A zero length gives an empty view without touching
// `values`.
std::string_view Table::text(const unsigned char* row, const Variable& v) const {
    const unsigned char* at = row + v.stored_at;
    if (!v.held_apart) return {reinterpret_cast<const char*>(at), static_cast<size_t>(v.length)};
    uint64_t reference;
    std::memcpy(&reference, at, sizeof reference);
    const size_t length = reference & ((uint64_t{1} << kHeldLengthBits) - 1);
    if (!length) return {};
    return {reinterpret_cast<const char*>(values->data() + (reference >> kHeldLengthBits)), length};
}

// `shown[k]` is the number of bytes that the previous call wrote for the k-th held-apart variable,
// in apart_ order. Only the bytes the old value held beyond the new one are blanked, so `record`
// must be the same buffer from call to call. Example: the old value "ABCDE" (shown 5) is replaced
// by "XY"; three bytes are blanked and shown becomes 2. With no held-apart variables, the row is
// the record byte for byte.
void Table::to_record(const unsigned char* row, unsigned char* record, int32_t* shown) const {
    if (apart_.empty()) {
        std::memcpy(record, row, static_cast<size_t>(record_length));
        return;
    }
    for (const Run& r : inline_runs_)
        std::memcpy(record + r.offset, row + r.stored_at, static_cast<size_t>(r.length));
    for (size_t k = 0; k < apart_.size(); ++k) {
        const Variable& v = vars[static_cast<size_t>(apart_[k])];
        std::string_view value = text(row, v);
        unsigned char* field = record + v.offset;
        const auto n = static_cast<int32_t>(value.size());
        if (n) std::memcpy(field, value.data(), value.size());
        if (n < shown[k]) std::memset(field + n, ' ', static_cast<size_t>(shown[k] - n));
        shown[k] = n;
    }
}

int Table::find(const std::string& name) const {
    std::string u = upper_text(name);
    if (by_name_.size() == vars.size()) {
        auto it = by_name_.find(u);
        return it == by_name_.end() ? -1 : it->second;
    }
    // Before the layout is finished, or with a name twice.
    for (size_t i = 0; i < vars.size(); ++i)
        if (vars[i].upper == u) return static_cast<int>(i);
    return -1;
}

// The `length` stored bytes fill the last bytes of an 8-byte buffer, the leading bytes are zero,
// and the buffer is read as a double. A null pointer or a length outside 2..8 gives the missing
// value.
double widen_short_value(const unsigned char* value, int32_t length) {
    if (!value || length < 2 || length > 8) return missing_value();
    unsigned char bytes[8] = {};
    std::memcpy(bytes + (8 - length), value, static_cast<size_t>(length));
    double d;
    std::memcpy(&d, bytes, sizeof d);
    return d;
}

// The inverse of widen_short_value: it keeps the last `length` bytes of the double's memory. A
// length of zero or less writes nothing.
void store_short_value(double value, unsigned char* out, int32_t length) {
    if (length <= 0) return;
    unsigned char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    std::memcpy(out, bytes + (8 - length), static_cast<size_t>(length));
}

// Zeroes the whole descriptor first. Library, member and type are then each cut to their field and
// blank-padded; only the member's used length is recorded.
void fill_descriptor(TableDescriptor& d, const std::string& library, const std::string& member,
                     const char* member_type, int64_t count) {
    d = TableDescriptor{};
    std::memset(d.library, ' ', sizeof d.library);
    std::memcpy(d.library, library.data(), std::min(library.size(), sizeof d.library));
    std::memset(d.member, ' ', sizeof d.member);
    size_t n = std::min(member.size(), sizeof d.member);
    std::memcpy(d.member, member.data(), n);
    d.member_length = static_cast<int16_t>(n);
    std::memset(d.member_type, ' ', sizeof d.member_type);
    std::memcpy(d.member_type, member_type, std::min(std::strlen(member_type), sizeof d.member_type));
    d.observation_count = count;
}

}  // namespace mh
