// A reader of comma-separated text (RFC 4180 quoting): one record at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace mh {

// An ERROR line without its "ERROR: ", to quote it inside another message.
std::string error_reason(const std::string& error);

struct CsvCell {
    std::string_view text;   // quotes removed, doubled quotes undone
    uint32_t at = 0;         // byte offset of its first character in the record
    bool quoted = false;
};

// Where a cell began, kept cheaply for a message that may come later.
struct CsvPlace {
    int record_line = 0;
    size_t record_offset = 0;
    uint32_t at = 0;
};

// Reads records from a text that must outlive the reader and the cells it
// hands out. Every byte it passes is checked to be UTF-8 and not NUL.
class CsvReader {
public:
    CsvReader(const std::string& path, std::string_view text);

    // Reads the next record that is not an empty line. Returns false at the
    // end of the text, and also on malformed text, with `error` set.
    bool next(std::vector<CsvCell>& cells);
    int record_line() const { return record_line_; }
    size_t record_offset() const { return record_offset_; }
    // Goes back to a record's offset, to read it again (lines are not kept).
    void seek(size_t offset) {
        pos_ = offset;
        line_start_ = offset;
    }
    int line() const { return line_; }
    int column() const { return static_cast<int>(pos_ - line_start_) + 1; }
    // Where a cell of the record just read begins; worked out only when asked.
    int line_of(const CsvCell& cell) const;
    int column_of(const CsvCell& cell) const;
    CsvPlace place_of(const CsvCell& cell) const { return {record_line_, record_offset_, cell.at}; }
    // The line and column of a place kept from an earlier record.
    void locate(const CsvPlace& place, int& line, int& column) const;
    const std::string& error() const { return error_; }

    std::string error_at(int line, int column, const std::string& what) const {
        return located_error(path_, line, column, what);
    }
    std::string error_at(const CsvCell& cell, const std::string& what) const {
        return error_at(line_of(cell), column_of(cell), what);
    }
    std::string text_fault() const { return mh::text_fault(path_, text_); }

private:
    void locate(const CsvPlace& place, int& line, size_t& line_start) const;
    bool fail(int line, int column, const std::string& what);

    const std::string& path_;
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_start_ = 0;
    int line_ = 1;
    int record_line_ = 0;
    size_t record_offset_ = 0;
    std::string error_;
    std::deque<std::string> unescaped_;   // cells that held doubled quotes
};

// A whole file mapped read-only, so that it is neither copied nor read into
// zero-filled memory first.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    // On failure sets `error` to the ERROR line, as read_text_file does;
    // throws std::bad_alloc when the memory there is cannot map the file.
    bool open(const std::string& path, std::string& error);
    std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

// Reads a whole file. On failure sets `error` to the ERROR line.
bool read_text_file(const std::string& path, std::string& text, std::string& error);

// A number as a cell may hold it: blanks around it allowed, an optional
// sign, digits with an optional decimal point, an optional exponent.
// Empty and "." cells are missing values.
// A number too large for a double is not a number.
enum class NumberText { Number, Missing, NotNumber };
NumberText parse_number(std::string_view cell, double& value);

}  // namespace mh
