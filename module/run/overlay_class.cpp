/*
 * Returns 1 when there are at least two plot statements and each later one's keyword matches the
 * first plot statement's keyword in its first trimmed bytes, at most nine. It returns 0 for zero
 * or one plot statement or for any keyword that differs.
 */
#include <cstring>

#include "run/run_steps.h"
#include "step/run_support.h"
#include "text/text_primitives.h"

int32_t classify_plot_overlay(const ParsedStatement* proc_statement) {
    const ParsedStatement* reference = nullptr;
    size_t length = 0;
    int later = 0;
    for (const ParsedStatement* s = proc_statement->next; s; s = s->next) {
        if (!is_plot_statement(statement_kind(s))) continue;
        if (!reference) {
            reference = s;
            length = static_cast<size_t>(trimmed_length(s->keyword, 32));
            if (length > 9) length = 9;
            continue;
        }
        if (std::memcmp(s->keyword, reference->keyword, length) != 0) return 0;
        ++later;
    }
    return later > 0 ? 1 : 0;
}
