// The data a graph's request binds, read as the request describes it: the
// rows of each data source and of the map data that meet its WHERE= and the
// step's condition, up to its OBS= cap, in the order a read gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mh {

class Host;
struct DataSet;
struct Table;
struct Variable;

class BoundTable {
public:
    // False when `handle` is not an open data set.
    bool open(Host& host, const void* handle);
    const std::string& name() const { return name_; }   // as the request names it
    int64_t rows() const { return rows_; }
    int64_t row_number(int64_t k) const;                  // in the data set, from 1
    // A column by its name as the template writes it (case ignored); -1
    // when the data set has none of that name.
    int column(const std::string& name) const;
    bool numeric(int c) const;
    double number(int64_t k, int c) const;                // NaN when missing or character
    std::string_view text(int64_t k, int c) const;        // without trailing blanks
    // The value as its format shows it (or `format` when given), trimmed.
    std::string shown(int64_t k, int c, const std::string& format = "") const;
    // The variable's label, or else its name.
    std::string label(int c) const;

private:
    const DataSet* data_ = nullptr;
    const Table* table_ = nullptr;
    std::string name_;
    int64_t rows_ = 0;
};

}  // namespace mh
