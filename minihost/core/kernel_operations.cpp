// Kernel services: messages, the log, return codes, options, symbols and
// environment values.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/guarded_call.h"
#include "core/host.h"
#include "core/messages.h"
#include "core/operations.h"
#include "core/options.h"

using mh::Host;

namespace {

// The first vsnprintf only measures and consumes its list, so it runs on a copy and leaves args
// unread for the second pass. The buffer holds n + 1 bytes for the terminator, then is cut back to
// n.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return "";
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The variadic operations are in the tables as they are, so each guards
// its own C boundary.
template <class F>
int32_t guarded_variadic(const char* name, F&& f) {
    // The operation's name goes in as a lambda that builds the description text.
    return mh::guarded_call<int32_t>([name] { return "host operation " + std::string(name); }, f);
}

}  // namespace

// args is started before the guarded body and ended after it, so va_end runs even when the body
// fails; message_line reads the arguments through expand.
extern "C" int32_t mh_issue_message(int32_t catalog, int32_t number, ...) {
    va_list args;
    va_start(args, number);
    int32_t status = guarded_variadic("issue_message", [&] {
        Host& host = Host::current();
        bool error = false;
        std::string line = mh::message_line(host, catalog, number, args, error);
        host.log().message(line, error);
        return 0;
    });
    va_end(args);
    return status;
}

extern "C" int32_t mh_format_to_buffer(char* buffer, int64_t size, const char* format, ...) {
    if (!buffer || size <= 0 || !format) return 0;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // Returns how many characters are in the buffer: with size 4 and "hello", vsnprintf returns 5
    // and this returns 3, leaving "hel".
    return n < size ? n : static_cast<int32_t>(size - 1);
}

extern "C" int32_t mh_get_message_text(char* buffer, int64_t size, int32_t catalog, int32_t number) {
    const mh::CatalogMessage* m = Host::current().service<mh::Catalogs>().find(catalog, number);
    if (!m || !buffer || size <= 0) return -1;
    // Copies at most size - 1 bytes and always terminates them, so a size of 1 yields an empty
    // string and 0.
    size_t n = m->text.size() < static_cast<size_t>(size - 1) ? m->text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, m->text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

extern "C" void mh_set_return_code(int32_t code, int32_t) { Host::current().set_return_code(code); }

extern "C" void mh_report_status(int32_t, int32_t status) {
    Host& host = Host::current();
    // After the step's shortage every failure is its consequence, and the
    // shortage has had its ERROR.
    if (host.service_out_of_memory()) return;
    // The checks run in this order: a stopped data step has its own line, memory statuses go
    // through report_memory_once, which mh_report_out_of_memory also uses, and OUTPUT_NOT_WRITTEN
    // writes nothing. Any other status is printed in hex.
    if (status == mh::DATA_STEP_STOPPED) {
        host.log().line("ERROR: The step stopped after the data error above; no graph was drawn.");
        return;
    }
    if (status == mh::HOST_NO_MEMORY || status == mh::STEP_OUT_OF_MEMORY) {
        host.report_memory_once(status == mh::HOST_NO_MEMORY ? "ERROR: The host is out of memory."
                                                             : "ERROR: The host is out of memory, so no graph was drawn.");
        return;
    }
    if (status == mh::OUTPUT_NOT_WRITTEN) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "ERROR: A host service failed with status 0x%08X.", static_cast<uint32_t>(status));
    host.log().line(buf);
}

extern "C" void mh_report_out_of_memory(uint64_t size) {
    Host& host = Host::current();
    // A size of 0 leaves out the byte count; 4096 gives "ERROR: The host is out of memory (4096
    // bytes were asked for).".
    if (host.memory_reported()) return;
    std::string line = "ERROR: The host is out of memory";
    if (size) line += " (" + std::to_string(size) + " bytes were asked for)";
    host.report_memory_once(line + ".");
}

extern "C" int32_t mh_write_log_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t status = guarded_variadic("write_log_line", [&] {
        std::string text = vformat(format, args);
        // The level is the module's own text at the start of the format.
        Host::current().log().message(text, format && std::strncmp(format, "ERROR:", 6) == 0);
        return 0;
    });
    va_end(args);
    return status;
}

namespace {

// A log text that begins with "%<digit>z" names its level there; level 1
// is an error line. The directive itself is not printed.
int log_level(const char*& format) {
    // Only a single digit is read. For "%1zFailed", the level is 1 and format moves past the
    // three-character directive, so "Failed" is what gets formatted.
    if (!format || format[0] != '%' || !std::isdigit(static_cast<unsigned char>(format[1])) || format[2] != 'z')
        return 0;
    int level = format[1] - '0';
    format += 3;
    return level;
}

}  // namespace

extern "C" int32_t mh_write_log_text(const char* format, ...) {
    const bool error = log_level(format) == 1;
    va_list args;
    va_start(args, format);
    int32_t status = guarded_variadic("write_log_text", [&] {
        std::string text = (error ? "ERROR: " : "") + vformat(format, args);
        // One message: a newline that ends it is the line's own.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        Host::current().log().message(text, error);
        return 0;
    });
    va_end(args);
    return status;
}

// ---------------------------------------------------------------- options

extern "C" int32_t mh_get_boolean_option(const char* name) {
    auto& options = Host::current().service<mh::Options>();
    const std::string* v = options.get(name ? name : "");
    // Returns -1 for a name the options do not know, 0 for a known option with no value, and
    // otherwise whether the stored text is truthy.
    if (!v) return mh::Options::is_known(name ? name : "") ? 0 : -1;
    return mh::Options::truthy(*v) ? 1 : 0;
}

extern "C" int32_t mh_set_boolean_option(const char* name, int32_t value) {
    if (!name) return -1;
    Host::current().service<mh::Options>().set(name, value ? "1" : "0");
    return 0;
}

extern "C" int32_t mh_get_option_text(const char* name, const char** value, int64_t* length) {
    const std::string* v = Host::current().service<mh::Options>().get(name ? name : "");
    // value points at the stored string's own data, which is not copied and not terminated by this
    // call.
    if (value) *value = v ? v->data() : nullptr;
    if (length) *length = v ? static_cast<int64_t>(v->size()) : 0;
    return v ? 0 : -1;
}

extern "C" int32_t mh_get_option_value_by_id(int32_t, int32_t option, int32_t, int32_t, int32_t, char** buffer,
                                             int64_t* length, int32_t, KernelObject*) {
    auto& options = Host::current().service<mh::Options>();
    const char* name = mh::Options::name_of_number(option);
    // On entry, *length is the buffer's capacity. On return, it is the number of bytes copied: the
    // value is cut to that capacity, no terminator is added, and an unset option gives 0.
    if (!name || !buffer || !*buffer || !length) return -1;
    const std::string* v = options.get(name);
    int64_t cap = *length;
    int64_t n = v ? static_cast<int64_t>(v->size()) : 0;
    if (n > cap) n = cap;
    if (n > 0) std::memcpy(*buffer, v->data(), static_cast<size_t>(n));
    *length = n;
    return 0;
}

extern "C" int32_t mh_get_option_value_by_name(const char* name, int64_t name_length, double* value) {
    if (!name || !value) return -1;
    std::string key(name, name_length < 0 ? std::strlen(name) : static_cast<size_t>(name_length));
    auto& options = Host::current().service<mh::Options>();
    const std::string* v = options.get(key);
    if (!v) {
        if (!mh::Options::is_known(key)) return -1;
        *value = 0;
        return 0;
    }
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    // The whole text must be a number: "12abc" and "" both return -1.
    if (end == v->c_str() || *end != '\0') return -1;
    *value = d;
    return 0;
}

extern "C" void mh_set_trace_state(int32_t, int32_t state) {
    // Trace calls are only recorded as text, in call order, in trace_calls.
    Host::current().service<mh::Options>().trace_calls.push_back("state " + std::to_string(state));
}

extern "C" void mh_set_trace_option(int32_t, int32_t option, int32_t value) {
    Host::current().service<mh::Options>().trace_calls.push_back("option " + std::to_string(option) + " " +
                                                                 std::to_string(value));
}

// ---------------------------------------------------------------- symbols

extern "C" void* mh_get_symbol_table() { return &Host::current().service<mh::Symbols>(); }

extern "C" int32_t mh_get_symbol_value(void* table, const char* name, int64_t name_length, char** value,
                                       int64_t* value_length, int32_t, int32_t) {
    // Returns 1 when found, 0 for bad arguments or no such symbol, and -1 when the copy cannot be
    // allocated.
    if (!table || !name || !value || !value_length) return 0;
    auto* symbols = static_cast<mh::Symbols*>(table);
    const std::string* v = symbols->get(std::string(name, static_cast<size_t>(name_length)));
    if (!v) return 0;
    // The copy includes its terminator and comes from the default pool; the caller gives it back
    // with mh_free_symbol_value.
    auto* copy = static_cast<char*>(Host::current().default_pool().allocate(v->size() + 1, ALLOC_BASE));
    if (!copy) {
        Host::current().report_service_out_of_memory("symbol lookup (the value of " + std::string(name, static_cast<size_t>(name_length)) + ")");
        // A failure, not "no such symbol": the caller must not take the
        // symbol for absent.
        return -1;
    }
    std::memcpy(copy, v->c_str(), v->size() + 1);
    *value = copy;
    *value_length = static_cast<int64_t>(v->size());
    return 1;
}

extern "C" void mh_free_symbol_value(char* value) { Host::current().default_pool().free(value); }

// ---------------------------------------------------------------- environment

constexpr int32_t HOST_NOT_SET = static_cast<int32_t>(0x80002011u);
// The two statuses let mh_get_environment_value's caller tell an unset variable from one whose
// bytes are not UTF-8.
constexpr int32_t HOST_NOT_TEXT = static_cast<int32_t>(0x80002012u);

namespace {

// Whether the bytes are well-formed UTF-8.
bool valid_text(const unsigned char* p, size_t n) {
    // extra is the number of continuation bytes that follow the lead byte; 9 marks a lead byte no
    // sequence may start with. Leads 0xC0 and 0xC1 are rejected, and a sequence that would run
    // past n fails.
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        if (extra == 9 || (extra == 1 && c < 0xC2) || i + extra >= n + (extra ? 0 : 1)) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

extern "C" int32_t mh_get_environment_value(const char* name, int64_t name_length, char* buffer, int64_t size,
                                            int64_t* length) {
    if (!name) return -1;
    std::string key(name, name_length < 0 ? std::strlen(name) : static_cast<size_t>(name_length));
    const char* v = std::getenv(key.c_str());
    // length is zeroed first, so every failure leaves it at 0.
    if (length) *length = 0;
    if (!v) return HOST_NOT_SET;
    int64_t n = static_cast<int64_t>(std::strlen(v));
    if (!valid_text(reinterpret_cast<const unsigned char*>(v), static_cast<size_t>(n))) return HOST_NOT_TEXT;
    // Copies min(n, size) bytes with no terminator: value "abc" with size 2 gives "ab" and a
    // length of 2.
    if (buffer && size > 0) std::memcpy(buffer, v, static_cast<size_t>(n < size ? n : size));
    if (length) *length = n < size ? n : size;
    return 0;
}

// ---------------------------------------------------------------- utility

extern "C" void mh_uppercase_in_place(char* text, int64_t length) {
    if (!text) return;
    // Each byte is replaced by its entry in the context's table, indexed by the byte's unsigned
    // value.
    const uint8_t* upper = Host::current().context()->upper_case_table;
    for (int64_t i = 0; i < length; ++i) text[i] = static_cast<char>(upper[static_cast<uint8_t>(text[i])]);
}

extern "C" int32_t mh_compare_ignore_case(const char* a, const char* b, int64_t n) {
    const uint8_t* upper = Host::current().context()->upper_case_table;
    // Compares exactly n bytes through the same table without stopping at NUL; the first differing
    // mapped byte decides the sign.
    for (int64_t i = 0; i < n; ++i) {
        uint8_t x = upper[static_cast<uint8_t>(a[i])], y = upper[static_cast<uint8_t>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

extern "C" int32_t mh_parse_integer(const char* text, int64_t length, int32_t, int64_t* used, int64_t* value) {
    int64_t i = 0, v = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t digits_start = i;
    while (i < length && text[i] >= '0' && text[i] <= '9' && v < (INT64_MAX - 9) / 10) v = v * 10 + (text[i++] - '0');
    if (i == digits_start) {
        if (used) *used = 0;
        if (value) *value = 0;
        return -1;
    }
    if (used) *used = i;
    if (value) *value = negative ? -v : v;
    return 0;
}
