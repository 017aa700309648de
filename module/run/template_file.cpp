// The template written as a template program, one statement per line,
// indented by the nesting of layout blocks.
#include <cstring>

#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "run/run_steps.h"
#include "text/text_primitives.h"

namespace {

constexpr char kBlanks[] = "                              ";   // 30

bool contains(const char* text, int32_t length, const char* pattern) {
    return find_text(text, length, pattern, -1) >= 0;
}

// "end;" at the very start of the template, or right after a blank or ";".
bool is_end_statement(const char* template_start, const char* s, int32_t length) {
    for (int32_t from = 0; from < length;) {
        int32_t at = find_text(s + from, length - from, "end;", 4);
        if (at < 0) return false;
        const char* p = s + from + at;
        if (p == template_start || p[-1] == ' ' || p[-1] == ';') return true;
        from += at + 1;
    }
    return false;
}

// Offset of the ";" that ends the statement at `s`: the first one outside
// a quoted text ("..." or a name literal '...'n), so that a title holding
// ";" stays on its line. A quote that never closes counts as a character.
int32_t statement_end(const char* s, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        char c = s[i];
        if (c == ';') return i;
        if (c != '"' && c != '\'') continue;
        int32_t close = find_char(s + i + 1, length - i - 1, c);
        if (close >= 0) i += close + 1;
    }
    return -1;
}

}  // namespace

void write_template_file(HostObject* factory, int32_t name_length, const char* name, const char* text,
                         int32_t length) {
    char line_end[4];
    int32_t line_end_length = format_to_buffer(line_end, sizeof line_end, "\n");

    MsgArg extra = arg_text(TAG_NAME, name, static_cast<uint64_t>(name_length));
    HostObject* file = create_file_stream(factory, &extra, 1);
    bool failed = !file;
    auto put = [&](const char* t, int64_t n) {
        if (!failed && write_text(file, t, n) < 0) failed = true;
    };
    if (!failed && open_stream(file, 'O') < 0) failed = true;
    put("proc template;", 14);
    put(line_end, line_end_length);

    int32_t indent = 0;
    bool end_seen = false;
    int32_t pos = 0;
    while (!failed && pos < length) {
        int32_t semicolon = statement_end(text + pos, length - pos);
        if (semicolon < 0) break;
        const char* s = text + pos;
        int32_t n = semicolon + 1;
        bool opens = contains(s, n, "layout ");
        bool closes = contains(s, n, "endlayout");
        if (is_end_statement(text, s, n)) end_seen = true;
        if (closes) indent -= 3;
        if (indent > 0) put(kBlanks, indent < 30 ? indent : 30);
        put(s, n);
        put(line_end, line_end_length);
        if (opens && !closes) indent += 3;
        pos += n;
    }
    if (!failed) {
        // The run's template always ends with "end;"; a text that does not is
        // still finished, so that the file is complete.
        (void)end_seen;
        put("run;", 4);
        put(line_end, line_end_length);
    }
    if (failed) {
        issue_message(CATALOG_TEMPLATE_FILES, MSG_TEMPLATE_FILE_NOT_WRITTEN);
    } else if (close_stream(file) != 0) {
        issue_message(CATALOG_TEMPLATE_FILES, MSG_TEMPLATE_FILE_NOT_WRITTEN);
    }
    if (file && release_object(file) < 0) issue_message(CATALOG_TEMPLATE_FILES, MSG_TEMPLATE_FILE_NOT_WRITTEN);
}
