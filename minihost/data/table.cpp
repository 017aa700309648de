// Tables in record layout and the stored form of numbers.
#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "data/data_set.h"

namespace mh {

namespace {

void fill_name_field(NameField& f, const std::string& text) {
    size_t n = std::min<size_t>(text.size(), sizeof f.text);
    f.length = static_cast<int16_t>(n);
    std::memset(f.text, ' ', sizeof f.text);
    std::memcpy(f.text, text.data(), n);
}

}  // namespace

void Table::finish_layout() {
    int32_t offset = 0;
    for (Variable& v : vars) {
        v.upper = upper_text(v.name);
        v.offset = offset;
        offset += v.length;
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
}

int Table::find(const std::string& name) const {
    std::string u = upper_text(name);
    for (size_t i = 0; i < vars.size(); ++i)
        if (vars[i].upper == u) return static_cast<int>(i);
    return -1;
}

double widen_short_value(const unsigned char* value, int32_t length) {
    if (!value || length < 2 || length > 8) return missing_value();
    unsigned char bytes[8] = {};
    std::memcpy(bytes + (8 - length), value, static_cast<size_t>(length));
    double d;
    std::memcpy(&d, bytes, sizeof d);
    return d;
}

void store_short_value(double value, unsigned char* out, int32_t length) {
    if (length <= 0) return;
    unsigned char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    std::memcpy(out, bytes + (8 - length), static_cast<size_t>(length));
}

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
