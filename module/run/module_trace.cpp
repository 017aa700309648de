// Whether a module is listed in the host's module-trace option.
#include "host/host_calls.h"
#include "run/run_steps.h"

// Reads the trace option's text, keeping at most 1024 bytes, and scans its blank-separated words
// for `name` without regard to case. A word like "TER*" matches any name starting with "TER", and
// "TERVOX" does not match "TERVO". "TERVO=3" returns 3, and a later matching word overrides an
// earlier one.
int module_traced(const char* name) {
    char value[1025];
    char* buffer = value;
    int64_t length = 1024;
    if (get_option_value_by_id(0, 4163, 0, 0, 0, &buffer, &length, 0, g_host_context->current_task->kernel) != 0 ||
        length <= 0)
        return 0;
    if (length > 1024) length = 1024;
    value[length] = '\0';
    const uint8_t* upper = g_host_context->upper_case_table;
    const uint8_t* classes = g_host_context->char_class_table;
    auto cls = [&](char c) { return classes[static_cast<uint8_t>(c)]; };
    auto up = [&](char c) { return upper[static_cast<uint8_t>(c)]; };

    int result = 0;
    const char* p = value;
    for (;;) {
        while (*p && (cls(*p) & CHAR_CLASS_BLANK)) ++p;
        if (!*p) break;
        const char* n = name;
        // Matching stops at the first byte that differs, leaving `p` inside the word.
        while (*n && up(*n) == up(*p)) {
            ++n;
            ++p;
        }
        bool name_ended = !*n || *n == ' ';
        if (*p == '*') {
            ++p;
            name_ended = true;
        }
        // The option word must end right after the match, so a following letter, digit or
        // underscore rejects it.
        bool match = name_ended && !(cls(*p) & CHAR_CLASS_ALNUM) && *p != '_';
        if (match) result = 1;
        // The rest of the word; in a matching word "=" gives the value.
        while (*p && *p != ' ') {
            if (match && *p == '=') {
                ++p;
                int64_t used = 0, v = 0;
                size_t rest = 0;
                while (p[rest]) ++rest;
                parse_integer(p, static_cast<int64_t>(rest), 0, &used, &v);
                result = static_cast<int>(v);
                p += used;
                continue;
            }
            ++p;
        }
    }
    // A nonzero result also switches trace option 28 on before it is returned.
    if (result == 0) return 0;
    set_trace_state(0, -1);
    set_trace_option(0, 28, 1);
    set_trace_state(0, 0);
    return result;
}
