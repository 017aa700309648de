// The title step of the run: every title line becomes an EntryTitle
// statement, every footnote line an EntryFootnote statement; in BY mode
// the BY line follows the titles.
#include <cstring>

#include "host/catalog_messages.h"
#include "host/host_calls.h"
#include "host/host_objects.h"
#include "run/run_steps.h"
#include "run/titles.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// The localized default title overwrites at most this many bytes.
constexpr int32_t DEFAULT_TITLE_ROOM = 32;
// Dynamic names are cut to this many characters.
constexpr int32_t DYNAMIC_NAME_WIDTH = 15;

// The host's lists, reached through the parent of the current task's
// kernel object; null anywhere on the way means that there are none.
TitleLists* title_lists() {
    TaskRecord* task = g_host_context->current_task;
    KernelObject* kernel = task ? task->kernel : nullptr;
    KernelObject* parent = kernel ? kernel->parent : nullptr;
    void*** pages = parent ? parent->item_pages : nullptr;
    void** page = pages ? pages[TITLE_LISTS_PAGE] : nullptr;
    return page ? static_cast<TitleLists*>(page[TITLE_LISTS_SLOT]) : nullptr;
}

// With the host's language change option on, the default title (an X item
// first on title line 1) takes the host's localized text. The host's
// stored line changes with it.
void localize_default_title(TitleLine* entry, int32_t* text_length) {
    double value = 0;
    if (get_option_value_by_name("RUVLANGCHG", 10, &value) != 0) return;
    if (value == 0) return;   // a NaN is not 0 and localizes
    const char* localized = nullptr;
    int64_t length = 0;
    if (get_message_text_ptr(CATALOG_SESSION_TEXTS, TEXT_DEFAULT_TITLE_LOCALIZED, &localized, &length) < 0 ||
        !localized)
        return;
    int32_t copied = length < 0 ? 0 : length > DEFAULT_TITLE_ROOM ? DEFAULT_TITLE_ROOM : static_cast<int32_t>(length);
    std::memcpy(entry->text, localized, static_cast<size_t>(copied));
    *text_length = copied;
    entry->items[0].default_title.length = copied;
}

void write_plain_line(HostObject* stream, char kind, int32_t line, const char* text, int32_t length,
                      HostObject* dynamic_names) {
    write_text(stream, kind == 'T' ? "EntryTitle " : "EntryFootnote ");
    if (dynamic_names && find_hash_mark(text, length) >= 0) {
        char name[DYNAMIC_NAME_WIDTH + 1];
        int32_t name_length = format_to_buffer(name, sizeof name, kind == 'T' ? "TITLE%d" : "FOOTNOTE%d", line);
        HostString key = make_string(name, name_length);
        add_item(dynamic_names, arg_string(0, key), arg_string(0, make_string(text, length)));
        write_text(stream, name, name_length);
    } else {
        write_text(stream, "\"");
        write_string(stream, nullptr, escape_template_text(text, length));
        write_text(stream, "\"");
    }
    if (kind == 'T' && line > 1)
        write_text(stream, " / textattrs=(size=GraphLabelText:fontsize);");
    else
        write_text(stream, ";");
}

void write_lines(HostObject* stream, char kind, HostObject* dynamic_names) {
    int32_t count = 0;
    int32_t text_length = 0, item_bytes = 0;
    const char* text = nullptr;
    TitleItem* items = nullptr;
    get_title_line(kind, &count, &text_length, &text, &item_bytes, &items);
    for (int32_t k = 1; k <= count; ++k) {
        int32_t line = k;
        get_title_line(kind, &line, &text_length, &text, &item_bytes, &items);
        if (item_bytes != 0)
            write_entry_title(stream, kind, k, text_length, text, item_bytes, items, dynamic_names);
        else if (text_length > 0)
            write_plain_line(stream, kind, k, text, text_length, dynamic_names);
    }
}

}  // namespace

int32_t get_title_line(char kind, int32_t* line, int32_t* text_length, const char** text, int32_t* item_bytes,
                       TitleItem** items) {
    TitleLists* lists = title_lists();
    if (!lists) return 0;
    TitleLine* entry = kind == 'T' ? lists->titles : lists->footnotes;
    if (*line == 0) {
        for (; entry; entry = entry->next)
            if (!entry->next) *line = entry->number;
        return 0;
    }
    *text_length = 0;
    *text = nullptr;
    *item_bytes = 0;
    *items = nullptr;
    while (entry && entry->number < *line) entry = entry->next;
    if (!entry || entry->number != *line) return 0;
    if (entry->text_length > 0) *text = entry->text;
    *text_length = entry->text_length;
    if (kind == 'T' && *line == 1 && entry->item_bytes > 0 && entry->text_length > 0 && entry->items &&
        entry->items[0].kind == TITLE_ITEM_DEFAULT_TITLE)
        localize_default_title(entry, text_length);
    *items = entry->items;
    *item_bytes = entry->item_bytes;
    return 0;
}

int32_t find_hash_mark(const char* text, int32_t length) { return find_char(text, length, '#'); }

// A font item's family is written when the next text or font item of its
// line is a text: a later font item before it would take its place.
bool title_fonts_fit() {
    TitleLists* lists = title_lists();
    if (!lists) return true;
    bool fit = true;
    static constexpr char kinds[] = {'T', 'F'};
    for (char kind : kinds) {
        for (const TitleLine* entry = kind == 'T' ? lists->titles : lists->footnotes; entry; entry = entry->next) {
            int32_t n = entry->items ? entry->item_bytes / TITLE_ITEM_BYTES : 0;
            bool quoted = false;
            for (int32_t i = 0; i < n && !quoted; ++i) {
                const TitleItem& item = entry->items[i];
                if (item.kind != TITLE_ITEM_FONT) continue;
                int32_t next = i + 1;
                while (next < n && entry->items[next].kind != TITLE_ITEM_TEXT &&
                       entry->items[next].kind != TITLE_ITEM_FONT)
                    ++next;
                quoted = next < n && entry->items[next].kind == TITLE_ITEM_TEXT &&
                         find_char(item.font.text, title_font_family_length(item), '"') >= 0;
            }
            if (!quoted) continue;
            issue_message(CATALOG_TERVO, MSG_TITLE_FONT_HAS_QUOTE, kind == 'T' ? "TITLE" : "FOOTNOTE", entry->number);
            fit = false;
        }
    }
    return fit;
}

void write_titles_and_footnotes(ProcState* state, HostObject* title_stream, HostObject* footnote_stream,
                                HostObject* dynamic_title_names) {
    write_lines(title_stream, 'T', dynamic_title_names);
    if (state->by_groups)
        write_text(title_stream, "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);");
    write_lines(footnote_stream, 'F', dynamic_title_names);
}
