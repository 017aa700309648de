#include "data/csv_reader.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mh {

CsvReader::CsvReader(const std::string& path, const std::string& text) : path_(path), text_(text) {
    if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos_ = 3;
        line_start_ = 3;
    }
}

std::string CsvReader::error_at(int line, int column, const std::string& what) const {
    return "ERROR: " + path_ + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
           what;
}

bool CsvReader::next(std::vector<CsvCell>& cells) {
    cells.clear();
    const size_t size = text_.size();
    const char* t = text_.data();
    // Empty lines hold no record.
    for (;;) {
        if (pos_ >= size) return false;
        if (t[pos_] == '\n') {
            ++pos_;
        } else if (t[pos_] == '\r' && pos_ + 1 < size && t[pos_ + 1] == '\n') {
            pos_ += 2;
        } else {
            break;
        }
        ++line_;
        line_start_ = pos_;
    }
    record_line_ = line_;
    record_offset_ = pos_;
    for (;;) {
        CsvCell cell;
        cell.line = line_;
        cell.column = column();
        if (pos_ < size && t[pos_] == '"') {
            cell.quoted = true;
            size_t start = pos_ + 1;
            size_t k = start;
            bool doubled = false;
            for (;;) {
                const void* q = k < size ? std::memchr(t + k, '"', size - k) : nullptr;
                size_t end = q ? static_cast<size_t>(static_cast<const char*>(q) - t) : size;
                for (size_t i = k; i < end; ++i)
                    if (t[i] == '\n') {
                        ++line_;
                        line_start_ = i + 1;
                    }
                if (!q) {
                    error_ = error_at(cell.line, cell.column,
                                      "the quoted value that begins here has no closing quote. Close it with "
                                      "\", and write a quote inside a value as \"\".");
                    return false;
                }
                if (end + 1 < size && t[end + 1] == '"') {
                    doubled = true;
                    k = end + 2;
                    continue;
                }
                pos_ = end + 1;
                break;
            }
            std::string_view raw(t + start, pos_ - 1 - start);
            if (doubled) {
                std::string u;
                u.reserve(raw.size());
                for (size_t i = 0; i < raw.size(); ++i) {
                    u += raw[i];
                    if (raw[i] == '"') ++i;
                }
                unescaped_.push_back(std::move(u));
                cell.text = unescaped_.back();
            } else {
                cell.text = raw;
            }
            if (pos_ < size && t[pos_] != ',' && t[pos_] != '\n' &&
                !(t[pos_] == '\r' && pos_ + 1 < size && t[pos_ + 1] == '\n')) {
                error_ = error_at(line_, column(),
                                  "a comma or the end of the line must follow the closing quote of a value. "
                                  "Write a quote inside a quoted value as \"\".");
                return false;
            }
        } else {
            size_t start = pos_;
            size_t k = pos_;
            while (k < size) {
                char c = t[k];
                if (c == ',' || c == '\n') break;
                if (c == '\r' && k + 1 < size && t[k + 1] == '\n') break;
                if (c == '"') {
                    pos_ = k;
                    error_ = error_at(line_, column(),
                                      "a quote may stand only at the start of a value. Put the whole value in "
                                      "quotes and write each quote inside it as \"\".");
                    return false;
                }
                ++k;
            }
            cell.text = std::string_view(t + start, k - start);
            pos_ = k;
        }
        cells.push_back(cell);
        if (pos_ >= size) return true;
        if (t[pos_] == ',') {
            ++pos_;
            continue;
        }
        if (t[pos_] == '\r') ++pos_;
        ++pos_;
        ++line_;
        line_start_ = pos_;
        return true;
    }
}

bool check_text_bytes(const std::string& text, int& line, int& column, std::string& what) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t bad = n;
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c >= 0x01 && c < 0x80) {
            ++i;
            continue;
        }
        if (c == 0) {
            what = "the file holds a NUL byte; a member must be UTF-8 text.";
            bad = i;
            break;
        }
        size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        bool ok = extra > 0;
        for (size_t k = 1; ok && k <= extra; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) ok = false;
        if (!ok) {
            what = "the file is not UTF-8 text here. Save it as UTF-8.";
            bad = i;
            break;
        }
        i += extra + 1;
    }
    if (bad == n) return true;
    line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < bad; ++i)
        if (p[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    column = static_cast<int>(bad - line_start) + 1;
    return false;
}

namespace {
uintmax_t fs_size(const std::string& path) {
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}
}  // namespace

bool read_text_file(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "ERROR: " + path + " cannot be read: it is not a file.";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "ERROR: " + path + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    text.clear();
    uintmax_t expected = fs_size(path);
    text.resize(static_cast<size_t>(expected));
    size_t got = expected ? std::fread(text.data(), 1, text.size(), f) : 0;
    text.resize(got);
    // A file that grew while it was read is read to its end.
    char buf[1 << 16];
    size_t more;
    while ((more = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, more);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "ERROR: " + path + " cannot be read: the read failed.";
        return false;
    }
    return true;
}

NumberText parse_number(std::string_view cell, double& value) {
    size_t b = 0, e = cell.size();
    while (b < e && (cell[b] == ' ' || cell[b] == '\t')) ++b;
    while (e > b && (cell[e - 1] == ' ' || cell[e - 1] == '\t')) --e;
    if (b == e || (e - b == 1 && cell[b] == '.')) return NumberText::Missing;
    // Checked by hand: from_chars alone would also take "inf" and "nan".
    size_t i = b;
    bool negative = false;
    if (cell[i] == '+' || cell[i] == '-') {
        negative = cell[i] == '-';
        ++i;
    }
    size_t body = i;
    size_t digits = 0;
    while (i < e && cell[i] >= '0' && cell[i] <= '9') ++i, ++digits;
    if (i < e && cell[i] == '.') {
        ++i;
        while (i < e && cell[i] >= '0' && cell[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return NumberText::NotNumber;
    if (i < e && (cell[i] == 'e' || cell[i] == 'E')) {
        ++i;
        if (i < e && (cell[i] == '+' || cell[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < e && cell[i] >= '0' && cell[i] <= '9') ++i, ++exp_digits;
        if (exp_digits == 0) return NumberText::NotNumber;
    }
    if (i != e) return NumberText::NotNumber;
    double v = 0;
    auto r = std::from_chars(cell.data() + body, cell.data() + e, v);
    if (r.ec != std::errc() || r.ptr != cell.data() + e) return NumberText::NotNumber;
    value = negative ? -v : v;
    return NumberText::Number;
}

}  // namespace mh
