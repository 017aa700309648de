/*
 * Checks, before anything is written, that option texts on the step's statements can stand where
 * the template puts them. PROGRAM_TEXTS describes each checked option by the statement kinds that
 * take it, its slot, whether it is a list, and its place: inside double quotes, as one template
 * word, or in a field with a byte limit. program_texts_fit walks the statement chain and passes
 * each given option to slot_fits, which checks every list item with text_fits. Every failing text
 * is reported before the combined result is returned.
 */
#include "run/program_texts.h"

#include "color/color_value.h"
#include "host/catalog_messages.h"
#include "legends/attr_map_common.h"
#include "plots/plot_state.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// Each statement kind gets one bit, so kinds must stay below 32.
constexpr unsigned of(StatementKind kind) { return 1u << kind; }

constexpr unsigned PLOTS = of(STATEMENT_CHOROMAP) | of(STATEMENT_SCATTER) | of(STATEMENT_SERIES) |
                           of(STATEMENT_BUBBLE) | of(STATEMENT_TEXT);

enum TextPlace {
    IN_QUOTES,   // between double quotes, unescaped
    AS_WORD,     // where the template takes one word
    IN_FIELD,    // in a field of `limit` bytes, or read only that far
};

struct ProgramText {
    unsigned kinds;       // the statements that take the option
    int slot;
    bool list;            // a text list: every item is looked at
    TextPlace place;
    const char* option;   // as the message names it
    int32_t limit;        // IN_FIELD: the longest text
};

constexpr ProgramText PROGRAM_TEXTS[] = {
    {PLOTS, SLOT_PLOT_NAME, false, IN_QUOTES, "NAME="},
    {PLOTS, SLOT_PLOT_TIPLABEL, true, IN_QUOTES, "TIPLABEL="},
    {of(STATEMENT_SCATTER) | of(STATEMENT_BUBBLE), SLOT_TEXTATTRS_FAMILY, false, IN_QUOTES,
     "FAMILY= in DATALABELATTRS="},
    {of(STATEMENT_TEXT), SLOT_TEXTATTRS_FAMILY, false, IN_QUOTES, "FAMILY= in TEXTATTRS="},
    {of(STATEMENT_TEXT), SLOT_TEXT_SPLITCHAR, false, IN_QUOTES, "SPLITCHAR="},
    {of(STATEMENT_KEYLEGEND), SLOT_LEGEND_NAMES, true, IN_QUOTES, "A plot name"},
    {of(STATEMENT_KEYLEGEND), SLOT_TITLEATTRS_FAMILY, false, IN_QUOTES, "FAMILY= in TITLEATTRS="},
    {of(STATEMENT_KEYLEGEND), SLOT_VALUEATTRS_FAMILY, false, IN_QUOTES, "FAMILY= in VALUEATTRS="},
    {of(STATEMENT_GRADLEGEND), SLOT_LEGEND_NAMES, false, IN_QUOTES, "The plot name"},
    {of(STATEMENT_GRADLEGEND), SLOT_TITLEATTRS_FAMILY, false, IN_QUOTES, "FAMILY= in TITLEATTRS="},
    {of(STATEMENT_SCATTER), SLOT_MARKER_SYMBOL, false, AS_WORD, "SYMBOL= in MARKERATTRS="},
    {PLOTS & ~of(STATEMENT_SERIES), SLOT_PLOT_COLORMODEL_STYLE, false, AS_WORD, "COLORMODEL="},
    {of(STATEMENT_STYLEATTRS), SLOT_STYLE_DATASYMBOLS, true, AS_WORD, "An item of DATASYMBOLS="},
    {PLOTS, SLOT_PLOT_ATTRID, false, IN_FIELD, "ATTRID=", ATTRMAP_ID_LIMIT},
    {of(STATEMENT_CHOROMAP) | of(STATEMENT_SCATTER) | of(STATEMENT_BUBBLE), SLOT_PLOT_RATTRID, false, IN_FIELD,
     "RATTRID=", RANGEMAP_ID_LIMIT},
    // The color parser reads the first COLOR_TEXT_WIDTH characters.
    {of(STATEMENT_SCATTER), SLOT_MARKER_COLOR, false, IN_FIELD, "COLOR= in MARKERATTRS=", COLOR_TEXT_WIDTH},
    {of(STATEMENT_CHOROMAP) | of(STATEMENT_SERIES), SLOT_LINE_COLOR, false, IN_FIELD, "COLOR= in LINEATTRS=",
     COLOR_TEXT_WIDTH},
    {of(STATEMENT_BUBBLE) | of(STATEMENT_TEXT), SLOT_FILL_COLOR, false, IN_FIELD, "COLOR= in FILLATTRS=",
     COLOR_TEXT_WIDTH},
    {of(STATEMENT_TEXT), SLOT_OUTLINE_COLOR, false, IN_FIELD, "COLOR= in OUTLINEATTRS=", COLOR_TEXT_WIDTH},
    {of(STATEMENT_SCATTER) | of(STATEMENT_BUBBLE), SLOT_TEXTATTRS_COLOR, false, IN_FIELD,
     "COLOR= in DATALABELATTRS=", COLOR_TEXT_WIDTH},
    {of(STATEMENT_TEXT), SLOT_TEXTATTRS_COLOR, false, IN_FIELD, "COLOR= in TEXTATTRS=", COLOR_TEXT_WIDTH},
    {of(STATEMENT_KEYLEGEND) | of(STATEMENT_GRADLEGEND), SLOT_TITLEATTRS_COLOR, false, IN_FIELD,
     "COLOR= in TITLEATTRS=", COLOR_TEXT_WIDTH},
    {of(STATEMENT_KEYLEGEND), SLOT_VALUEATTRS_COLOR, false, IN_FIELD, "COLOR= in VALUEATTRS=", COLOR_TEXT_WIDTH},
    {PLOTS & ~of(STATEMENT_SERIES), SLOT_PLOT_COLORMODEL_COLORS, true, IN_FIELD, "A color of COLORMODEL=",
     COLOR_TEXT_WIDTH},
    {of(STATEMENT_STYLEATTRS), SLOT_STYLE_DATACOLORS, true, IN_FIELD, "A color of DATACOLORS=", COLOR_TEXT_WIDTH},
    {of(STATEMENT_STYLEATTRS), SLOT_STYLE_DATACONTRASTCOLORS, true, IN_FIELD, "A color of DATACONTRASTCOLORS=",
     COLOR_TEXT_WIDTH},
    {of(STATEMENT_STYLEATTRS), SLOT_STYLE_BACKCOLOR, false, IN_FIELD, "BACKCOLOR=", COLOR_TEXT_WIDTH},
};

// Issues the ERROR for `text` when it cannot stand in its place.
bool text_fits(const ProgramText& p, const ParsedStatement* s, const char* text, int64_t length) {
    // The length is clamped: a negative length becomes 0, and one above INT32_MAX becomes
    // INT32_MAX.
    const int32_t n = length < 0 ? 0 : length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    const int32_t keyword = static_cast<int32_t>(trimmed_length(s->keyword, 32));
    switch (p.place) {
        case IN_QUOTES:
            // A missing text is accepted in quotes but rejected where a word is required.
            if (!text || find_char(text, n, '"') < 0) return true;
            issue_message(CATALOG_TERVO, MSG_QUOTED_TEXT_HAS_QUOTE, s->source_line, p.option, keyword, s->keyword);
            return false;
        case AS_WORD:
            if (text && is_template_word(text, n)) return true;
            issue_message(CATALOG_TERVO, MSG_WORD_TEXT_NOT_WORD, s->source_line, p.option, keyword, s->keyword,
                          text ? shown_length(text, n) : 0, text ? text : "");
            return false;
        case IN_FIELD: {
            // Blanks at the end are not kept.
            const int32_t kept = text ? static_cast<int32_t>(trimmed_length(text, n)) : 0;
            // With a limit of 8, "red" padded to length 8 keeps 3 bytes and fits.
            if (kept <= p.limit) return true;
            // The length too, in bytes, as the limit is: a user counts
            // characters, and a letter beyond ASCII takes two bytes or more.
            issue_message(CATALOG_TERVO, MSG_OPTION_TEXT_TOO_LONG, s->source_line, p.option, keyword, s->keyword,
                          p.limit, kept);
            return false;
        }
    }
    return true;
}

// Every text of the slot, each item of a list, fits; each that does not is
// reported.
bool slot_fits(const ProgramText& p, const ParsedStatement* s, const OptionSlot* slot) {
    if (!p.list) return text_fits(p, s, static_cast<const char*>(slot->data), slot->value.length);
    bool fit = true;
    int32_t items = count_list_items(slot);
    for (int32_t i = 0; i < items; ++i) {
        int64_t length = 0;
        const char* item = get_list_item(slot, i, &length);
        // text_fits is evaluated before `fit`, so every bad item is reported rather than only the
        // first.
        fit = text_fits(p, s, item, length) && fit;
    }
    return fit;
}

}  // namespace

bool program_texts_fit(const ParsedStatement* first) {
    bool fit = true;
    for (const ParsedStatement* s = first; s; s = s->next) {
        // The statement's kind bit is matched against each entry's `kinds` mask.
        const unsigned kind = of(statement_kind(s));
        for (const ProgramText& p : PROGRAM_TEXTS) {
            if (!(p.kinds & kind)) continue;
            // The same ordering keeps checking after a failure, so all bad options of all
            // statements are reported in one run.
            if (const OptionSlot* slot = given_option(s, p.slot)) fit = slot_fits(p, s, slot) && fit;
        }
    }
    return fit;
}
