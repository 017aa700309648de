/*
 * Splits a text into comma-separated records, reads files into memory, and turns cell text into
 * numbers. A CsvReader starts after any byte order mark and moves pos_ through one record per
 * next() call. Cells are views into the text, or into strings in unescaped_ when quotes had to be
 * undone. A cell's position is kept only as record line, record offset and offset in the record
 * (CsvPlace), and locate() turns it into a line and column when a message needs one.
 * read_text_file and MappedFile::open both run not_a_file first, so a missing path, a folder or a
 * special file gets its own ERROR line before any open.
 */
#include "data/csv_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/text.h"

namespace mh {

namespace {

// The bytes at which an unquoted cell's scan stops to look: the delimiters,
// the quote, NUL and the bytes of multi-byte characters.
constexpr std::array<bool, 256> kStops = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : {',', '\n', '\r', '"', '\0'}) stops[c] = true;
    // Every byte from 0x80 up stops the fast scan, so utf8_length checks each multi-byte character
    // as a whole.
    for (int c = 0x80; c < 0x100; ++c) stops[static_cast<size_t>(c)] = true;
    return stops;
}();

// Digits with at most one point among them, and at least one digit, whose
// digits make an integer of at most 2^53 with at most 22 after the point:
// that integer and the power of ten are doubles exactly, so one division
// rounds as from_chars does. False for anything else, which from_chars reads.
bool plain_decimal(const char* p, const char* end, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; };
    const char* start = p;
    uint64_t digits = 0;   // wraps past 19 digits, which are refused below
    while (p < end && digit(*p) <= 9) digits = digits * 10 + digit(*p++);
    // count holds every digit read, before and after the point. A value over 19 digits may have
    // wrapped digits, but it is refused at the check below.
    ptrdiff_t count = p - start, after_point = 0;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        while (p < end && digit(*p) <= 9) digits = digits * 10 + digit(*p++);
        after_point = p - fraction;
        count += after_point;
    }
    if (p != end || count == 0 || count > 19 || after_point > 22 || digits > uint64_t{1} << 53) return false;
    // For example, "12.5" gives digits 125, count 3 and after_point 1, so value is 125 / 1e1 =
    // 12.5. A lone "." has count 0 and returns false.
    value = static_cast<double>(digits) / kPowers[after_point];
    return true;
}

}  // namespace

// line_start_ equals the starting pos_, so the first character after a byte order mark is column
// 1.
CsvReader::CsvReader(const std::string& path, std::string_view text)
    : path_(path), text_(text), pos_(byte_order_mark_length(text)), line_start_(pos_) {}

std::string error_reason(const std::string& error) {
    constexpr std::string_view prefix = "ERROR: ";
    // The prefix is removed only at the very start: "ERROR: x" gives "x", and any other text is
    // returned unchanged.
    return error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
}

bool CsvReader::fail(int line, int column, const std::string& what) {
    // A fault that text_fault() finds in the whole text replaces the located message. Calls for a
    // byte that utf8_length refuses pass an empty what.
    error_ = text_fault();
    if (error_.empty()) error_ = error_at(line, column, what);
    return false;
}

// Records begin at the start of a line, so the record's own bytes say where
// in it a cell begins.
void CsvReader::locate(const CsvPlace& place, int& line, size_t& line_start) const {
    line = place.record_line;
    line_start = place.record_offset;
    // The clamp stops a kept place from reading past the text.
    const size_t end = std::min(text_.size(), place.record_offset + place.at);
    for (size_t i = place.record_offset; i < end; ++i)
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
}

void CsvReader::locate(const CsvPlace& place, int& line, int& column) const {
    size_t start;
    locate(place, line, start);
    column = static_cast<int>(place.record_offset + place.at - start) + 1;
}

int CsvReader::line_of(const CsvCell& cell) const {
    int line, column;
    locate(place_of(cell), line, column);
    return line;
}

int CsvReader::column_of(const CsvCell& cell) const {
    int line, column;
    locate(place_of(cell), line, column);
    return column;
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
        // Only "\n" and "\r\n" count as empty lines. A lone "\r" starts a record.
        ++line_;
        line_start_ = pos_;
    }
    record_line_ = line_;
    // Both are set before any cell, so place_of and line_of can later rebuild positions from the
    // cell's at.
    record_offset_ = pos_;
    const auto* u = reinterpret_cast<const unsigned char*>(t);
    for (;;) {
        CsvCell cell;
        cell.at = static_cast<uint32_t>(pos_ - record_offset_);
        if (pos_ < size && t[pos_] == '"') {
            // Taken before the scan, because a quoted cell may run over several lines and the
            // unclosed-quote message points at its opening quote.
            const int cell_line = line_, cell_column = column();
            cell.quoted = true;
            size_t start = pos_ + 1;
            size_t k = start;
            bool doubled = false;
            for (;;) {
                size_t i = k;
                while (i < size && t[i] != '"') {
                    if (t[i] == '\n') {
                        ++line_;
                        line_start_ = ++i;
                    } else if (size_t n = utf8_length(u + i, size - i)) {
                        i += n;
                    } else {
                        // A zero length from utf8_length means the bytes there are refused, and
                        // the record fails at that byte's column.
                        return fail(line_, static_cast<int>(i - line_start_) + 1, "");
                    }
                }
                if (i >= size)
                    return fail(cell_line, cell_column,
                                "the quoted value that begins here has no closing quote. Close it with "
                                "\", and write a quote inside a value as \"\".");
                // A doubled quote is content. The scan resumes after the pair, and doubled makes
                // the cell be copied below.
                if (i + 1 < size && t[i + 1] == '"') {
                    doubled = true;
                    k = i + 2;
                    continue;
                }
                pos_ = i + 1;
                break;
            }
            // raw lies between the outer quotes and still holds each quote doubled.
            std::string_view raw(t + start, pos_ - 1 - start);
            if (doubled) {
                std::string plain;
                plain.reserve(raw.size());
                for (size_t i = 0; i < raw.size(); ++i) {
                    plain += raw[i];
                    // The second quote of each pair is skipped. For example, raw a""b becomes a"b.
                    if (raw[i] == '"') ++i;
                }
                // push_back on a deque leaves its other strings where they are, so views handed
                // out for earlier cells stay valid.
                unescaped_.push_back(std::move(plain));
                cell.text = unescaped_.back();
            } else {
                cell.text = raw;
            }
            // After the closing quote only a comma, "\n", "\r\n" or the end of the text may
            // follow.
            if (pos_ < size && t[pos_] != ',' && t[pos_] != '\n' &&
                !(t[pos_] == '\r' && pos_ + 1 < size && t[pos_ + 1] == '\n'))
                return fail(line_, column(),
                            "a comma or the end of the line must follow the closing quote of a value. "
                            "Write a quote inside a quoted value as \"\".");
        } else {
            size_t k = pos_;
            for (;;) {
                while (k < size && !kStops[u[k]]) ++k;
                if (k >= size) break;
                const char c = t[k];
                if (c == ',' || c == '\n') break;
                if (c == '\r') {
                    if (k + 1 < size && t[k + 1] == '\n') break;
                    // A "\r" that no "\n" follows is part of the cell's text.
                    ++k;
                    continue;
                }
                if (c == '"') {
                    // pos_ is moved to the quote so that column() names it in the message.
                    pos_ = k;
                    return fail(line_, column(),
                                "a quote may stand only at the start of a value. Put the whole value in "
                                "quotes and write each quote inside it as \"\".");
                }
                size_t n = utf8_length(u + k, size - k);
                if (!n) return fail(line_, static_cast<int>(k - line_start_) + 1, "");
                k += n;
            }
            cell.text = std::string_view(t + pos_, k - pos_);
            pos_ = k;
        }
        cells.push_back(cell);
        // The last record may end at the end of the text without a newline.
        if (pos_ >= size) return true;
        if (t[pos_] == ',') {
            ++pos_;
            // A trailing comma yields one more, empty cell: "a," at the end of the text gives the
            // cells "a" and "".
            continue;
        }
        // A "\r" reaches here only when a "\n" follows it, so this consumes "\r\n" or "\n".
        if (t[pos_] == '\r') ++pos_;
        ++pos_;
        ++line_;
        line_start_ = pos_;
        return true;
    }
}

namespace {
uintmax_t fs_size(const std::string& path) {
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(path, ec);
    // 0 on failure leaves the string empty, and the loop below then reads the whole file in
    // chunks.
    return ec ? 0 : n;
}

// The ERROR line for a path that names no regular file, or "".
std::string not_a_file(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_regular_file(status)) return "";
    if (status.type() == std::filesystem::file_type::not_found)
        return "ERROR: " + path + " cannot be read: it does not exist.";
    // Type none means the status query itself failed, and ec says why.
    if (status.type() == std::filesystem::file_type::none)
        return "ERROR: " + path + " cannot be read: " + ec.message() + ".";
    if (std::filesystem::is_directory(status)) return "ERROR: " + path + " cannot be read: it is a folder, not a file.";
    return "ERROR: " + path + " cannot be read: it is not a file.";
}
}  // namespace

bool read_text_file(const std::string& path, std::string& text, std::string& error) {
    error = not_a_file(path);
    if (!error.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "ERROR: " + path + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    text.clear();
    uintmax_t expected = fs_size(path);
    // Sized to the reported file size so that one fread usually reads the whole file. The next
    // resize trims the string if the file was shorter.
    text.resize(static_cast<size_t>(expected));
    size_t got = expected ? std::fread(text.data(), 1, text.size(), f) : 0;
    text.resize(got);
    // A file that grew while it was read is read to its end.
    char buf[1 << 16];
    size_t more;
    while ((more = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, more);
    // fread returns 0 both at the end of the file and on failure, so ferror tells them apart.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "ERROR: " + path + " cannot be read: the read failed.";
        return false;
    }
    return true;
}

MappedFile::~MappedFile() {
    // An empty file is never mapped, so data_ stays null and nothing is unmapped.
    if (data_) munmap(data_, size_);
}

bool MappedFile::open(const std::string& path, std::string& error) {
    error = not_a_file(path);
    if (!error.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "ERROR: " + path + " cannot be read: " + std::strerror(errno) + ".";
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    int why = 0;
    // A file of size 0 is not mapped. open returns true and text() is empty.
    if (ok && st.st_size > 0) {
        // MAP_POPULATE, a Linux flag, has the pages read in now rather than on first touch.
        void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ok = p != MAP_FAILED;
        why = ok ? 0 : errno;
        if (ok) {
            data_ = p;
            size_ = static_cast<size_t>(st.st_size);
        }
    }
    ::close(fd);
    // A file that the memory there is cannot hold is not a file that cannot be read.
    if (why == ENOMEM) throw std::bad_alloc();
    if (!ok) error = "ERROR: " + path + " cannot be read: the read failed.";
    return ok;
}

NumberText parse_number(std::string_view cell, double& value) {
    size_t b = 0, e = cell.size();
    while (b < e && (cell[b] == ' ' || cell[b] == '\t')) ++b;
    while (e > b && (cell[e - 1] == ' ' || cell[e - 1] == '\t')) --e;
    // After blanks and tabs are trimmed, an empty cell or a lone "." is Missing. A lone sign is
    // not, and gives NotNumber below.
    if (b == e || (e - b == 1 && cell[b] == '.')) return NumberText::Missing;
    size_t body = b;
    bool negative = false;
    if (cell[body] == '+' || cell[body] == '-') {
        negative = cell[body] == '-';
        ++body;
    }
    // A digit or a point first: from_chars alone would also take "inf" and
    // "nan"; it takes no sign, no blank and no hexadecimal.
    if (body == e || !((cell[body] >= '0' && cell[body] <= '9') || cell[body] == '.')) return NumberText::NotNumber;
    double v = 0;
    // The exact fast path comes first. Otherwise from_chars must consume the whole body: "1e5"
    // stops plain_decimal at the "e" and from_chars reads 100000, and a value out of a double's
    // range gives NotNumber.
    if (!plain_decimal(cell.data() + body, cell.data() + e, v)) {
        auto r = std::from_chars(cell.data() + body, cell.data() + e, v);
        if (r.ec != std::errc() || r.ptr != cell.data() + e) return NumberText::NotNumber;
    }
    // For example, " -3.25 " gives body "3.25", digits 325 / 1e2 = 3.25, and then -3.25.
    value = negative ? -v : v;
    return NumberText::Number;
}

}  // namespace mh
