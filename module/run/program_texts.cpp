#include "run/quoted_texts.h"

#include "host/catalog_messages.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/text_primitives.h"

namespace {

struct QuotedText {
    StatementKind kind;
    int slot;
    bool list;            // a text list: every item is looked at
    const char* option;   // as the message names it
};

constexpr QuotedText QUOTED_TEXTS[] = {
    {STATEMENT_CHOROMAP, SLOT_PLOT_NAME, false, "NAME="},
    {STATEMENT_SCATTER, SLOT_PLOT_NAME, false, "NAME="},
    {STATEMENT_SERIES, SLOT_PLOT_NAME, false, "NAME="},
    {STATEMENT_BUBBLE, SLOT_PLOT_NAME, false, "NAME="},
    {STATEMENT_TEXT, SLOT_PLOT_NAME, false, "NAME="},
    {STATEMENT_CHOROMAP, SLOT_PLOT_TIPLABEL, true, "TIPLABEL="},
    {STATEMENT_SCATTER, SLOT_PLOT_TIPLABEL, true, "TIPLABEL="},
    {STATEMENT_SERIES, SLOT_PLOT_TIPLABEL, true, "TIPLABEL="},
    {STATEMENT_BUBBLE, SLOT_PLOT_TIPLABEL, true, "TIPLABEL="},
    {STATEMENT_TEXT, SLOT_PLOT_TIPLABEL, true, "TIPLABEL="},
    {STATEMENT_SCATTER, SLOT_TEXTATTRS_FAMILY, false, "FAMILY= in DATALABELATTRS="},
    {STATEMENT_BUBBLE, SLOT_TEXTATTRS_FAMILY, false, "FAMILY= in DATALABELATTRS="},
    {STATEMENT_TEXT, SLOT_TEXTATTRS_FAMILY, false, "FAMILY= in TEXTATTRS="},
    {STATEMENT_TEXT, SLOT_TEXT_SPLITCHAR, false, "SPLITCHAR="},
    {STATEMENT_KEYLEGEND, SLOT_LEGEND_NAMES, true, "A plot name"},
    {STATEMENT_KEYLEGEND, SLOT_TITLEATTRS_FAMILY, false, "FAMILY= in TITLEATTRS="},
    {STATEMENT_KEYLEGEND, SLOT_VALUEATTRS_FAMILY, false, "FAMILY= in VALUEATTRS="},
    {STATEMENT_GRADLEGEND, SLOT_LEGEND_NAMES, false, "The plot name"},
    {STATEMENT_GRADLEGEND, SLOT_TITLEATTRS_FAMILY, false, "FAMILY= in TITLEATTRS="},
};

bool holds_quote(const char* text, int64_t length) {
    return text && find_char(text, static_cast<int32_t>(length), '"') >= 0;
}

bool slot_holds_quote(const OptionSlot* slot, bool list) {
    if (!list) return holds_quote(static_cast<const char*>(slot->data), slot->value.length);
    int32_t items = count_list_items(slot);
    for (int32_t i = 0; i < items; ++i) {
        int64_t length = 0;
        const char* item = get_list_item(slot, i, &length);
        if (holds_quote(item, length)) return true;
    }
    return false;
}

}  // namespace

bool quoted_texts_fit(const ParsedStatement* first) {
    bool fit = true;
    for (const ParsedStatement* s = first; s; s = s->next) {
        StatementKind kind = statement_kind(s);
        for (const QuotedText& q : QUOTED_TEXTS) {
            if (q.kind != kind) continue;
            const OptionSlot* slot = given_option(s, q.slot);
            if (!slot || !slot_holds_quote(slot, q.list)) continue;
            issue_message(CATALOG_TERVO, MSG_QUOTED_TEXT_HAS_QUOTE, s->source_line, q.option,
                          static_cast<int32_t>(trimmed_length(s->keyword, 32)), s->keyword);
            fit = false;
        }
    }
    return fit;
}
