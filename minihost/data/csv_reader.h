// A reader of comma-separated text (RFC 4180 quoting): one record at a time,
// each cell with the line and column where it begins.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace mh {

struct CsvCell {
    std::string_view text;   // quotes removed, doubled quotes undone
    int line = 0;
    int column = 0;          // 1-based byte column of the cell's first character
    bool quoted = false;
};

class CsvReader {
public:
    // `text` must outlive the reader and the cells it hands out.
    CsvReader(const std::string& path, const std::string& text);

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
    const std::string& error() const { return error_; }

    // "ERROR: PATH, line L, column C: WHAT"
    std::string error_at(int line, int column, const std::string& what) const;

private:
    const std::string& path_;
    const std::string& text_;
    size_t pos_ = 0;
    size_t line_start_ = 0;
    int line_ = 1;
    int record_line_ = 0;
    size_t record_offset_ = 0;
    std::string error_;
    std::deque<std::string> unescaped_;   // cells that held doubled quotes
};

// Checks that a text is UTF-8 without NUL bytes; on a fault sets the line
// and column of the offending byte.
bool check_text_bytes(const std::string& text, int& line, int& column, std::string& what);

// Reads a whole file. On failure sets `error` to the ERROR line.
bool read_text_file(const std::string& path, std::string& text, std::string& error);

// A number as a cell may hold it: blanks around it allowed, an optional
// sign, digits with an optional decimal point, an optional exponent.
// Empty and "." cells are missing values.
// A number too large for a double is not a number.
enum class NumberText { Number, Missing, NotNumber };
NumberText parse_number(std::string_view cell, double& value);

}  // namespace mh
