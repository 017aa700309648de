/*
 * Binds a BoundTable to a data set found through the host's DataService and turns its cells and
 * column headings into display text. The other members read through the table and data-set
 * pointers kept by open, so it must succeed before they are used. When the data set passes every
 * row, rows are reached by offset from the first stored row; otherwise they are reached through
 * the data set's row_at mapping.
 */
#include "picture/bound_data.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/host.h"
#include "data/data_library.h"

namespace mh {

bool BoundTable::open(Host& host, const void* handle) {
    data_ = host.service<DataService>().lookup(handle);
    if (!data_ || !data_->table) return false;
    table_ = data_->table.get();
    rows_ = data_->readable_count();
    every_row_ = data_->all_pass;
    first_row_ = table_->rows.data();
    row_length_ = table_->row_length;
    DataSetReference ref;
    if (dataset_reference(host, handle, ref)) name_ = ref.name.empty() ? ref.path : ref.name;
    return true;
}

int BoundTable::column(const std::string& name) const { return table_ ? table_->find(name) : -1; }

std::string BoundTable::shown(int64_t k, int c, const std::string& format) const {
    if (c < 0) return "";
    const Variable& var = table_->vars[static_cast<size_t>(c)];
    std::string f = format;
    // With no format given, one is built from the variable's own: its format text, the width if
    // nonzero, a dot, and the decimals if nonzero, such as width 8 and decimals 2 giving
    // "<format>8.2".
    if (f.empty() && !var.format.empty())
        f = var.format + (var.format_width ? std::to_string(var.format_width) : "") + "." +
            (var.format_decimals ? std::to_string(var.format_decimals) : "");
    std::string out;
    if (numeric(c)) {
        double v = number(k, c);
        // A missing number shows as "."; without a usable format, a number is printed with up to
        // 12 significant digits.
        if (std::isnan(v)) return ".";
        if (!f.empty() && format_value_text(f, v, nullptr, out)) return out;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.12g", v);
        return buf;
    }
    std::string t(text(k, c));
    if (!f.empty() && format_value_text(f, 0, &t, out)) return out;
    return t;
}

std::string BoundTable::label(int c) const {
    if (c < 0) return "";
    const Variable& var = table_->vars[static_cast<size_t>(c)];
    return var.label.empty() ? var.name : var.label;
}

}  // namespace mh
