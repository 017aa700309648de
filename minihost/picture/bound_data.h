// The data a graph's request binds, read as the request describes it: the
// rows of each data source and of the map data that meet its WHERE= and the
// step's condition, up to its OBS= cap, in the order a read gives them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_set.h"

namespace mh {

class Host;

class BoundTable {
public:
    // False when `handle` is not an open data set.
    bool open(Host& host, const void* handle);
    const std::string& name() const { return name_; }   // as the request names it
    int64_t rows() const { return rows_; }
    int64_t row_number(int64_t k) const { return data_->row_at(k) + 1; }   // in the data set, from 1
    // A column by its name as the template writes it (case ignored); -1
    // when the data set has none of that name.
    int column(const std::string& name) const;
    bool numeric(int c) const { return c >= 0 && table_->vars[static_cast<size_t>(c)].type == VARIABLE_NUMERIC; }
    // A row's stored bytes, for reading several of its values.
    const unsigned char* row(int64_t k) const {
        return every_row_ ? first_row_ + k * row_length_ : table_->row(data_->row_at(k));
    }
    // NaN when missing or character. Read row after row for every place of
    // a map, so these stay in line.
    double number_in(const unsigned char* row, int c) const {
        if (!numeric(c)) return std::numeric_limits<double>::quiet_NaN();
        const Variable& v = table_->vars[static_cast<size_t>(c)];
        return widen_value(row + v.stored_at, v.length);
    }
    std::string_view text_in(const unsigned char* row, int c) const {   // without trailing blanks
        if (c < 0 || numeric(c)) return {};
        std::string_view v = table_->text(row, table_->vars[static_cast<size_t>(c)]);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
        return v;
    }
    double number(int64_t k, int c) const { return number_in(row(k), c); }
    // Where a numeric column's values lie in a row, for the loops that read
    // one column of every row; a character or absent column reads as NaN.
    struct NumberColumn {
        int32_t at = 0, length = 0;
        bool numeric = false;
        double in(const unsigned char* row) const {
            return numeric ? widen_value(row + at, length) : std::numeric_limits<double>::quiet_NaN();
        }
    };
    // A character column's field as the row holds it, padding and all: for
    // telling whether two rows hold the same value, cheaper than text().
    struct TextColumn {
        const Table* table = nullptr;
        const Variable* var = nullptr;
        std::string_view in(const unsigned char* row) const {
            if (!var) return {};
            if (var->held_apart) return table->text(row, *var);
            return {reinterpret_cast<const char*>(row + var->stored_at), static_cast<size_t>(var->length)};
        }
    };
    TextColumn text_column(int c) const {
        if (c < 0 || numeric(c)) return {};
        return {table_, &table_->vars[static_cast<size_t>(c)]};
    }
    NumberColumn number_column(int c) const {
        if (!numeric(c)) return {};
        const Variable& v = table_->vars[static_cast<size_t>(c)];
        return {v.stored_at, v.length, true};
    }
    std::string_view text(int64_t k, int c) const { return text_in(row(k), c); }
    // The value as its format shows it (or `format` when given), trimmed.
    std::string shown(int64_t k, int c, const std::string& format = "") const;
    // The variable's label, or else its name.
    std::string label(int c) const;

private:
    const DataSet* data_ = nullptr;
    const Table* table_ = nullptr;
    std::string name_;
    int64_t rows_ = 0;
    // Every stored row is read, in order: a row is found by its number.
    bool every_row_ = false;
    const unsigned char* first_row_ = nullptr;
    int64_t row_length_ = 0;
};

}  // namespace mh
