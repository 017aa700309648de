/*
 * Keeps the title and footnote lines as owned records and chains them into two linked lists that
 * the program task reaches through one of its page slots. The constructor installs that page and a
 * default first title. Each set_line call rebuilds a line's record, fixes the pointers inside it,
 * then relinks the whole list. The destructor unhooks the page only while it is still this
 * object's. The catalog lookup hands out a pointer into a stored message text.
 */
#include "titles/title_lines.h"

#include <algorithm>
#include <cstring>

#include "core/host.h"
#include "core/messages.h"
#include "core/operations.h"

namespace mh {

namespace {

// The host may write a default title of up to this many bytes over a
// line's text, so every text area has at least this room.
constexpr size_t TEXT_ROOM = 32;

}  // namespace

TitleLines::TitleLines(Host& host) : host_(host) {
    // The page holds the one word the lists hang from.
    page_.assign(TITLE_LISTS_SLOT + 1, nullptr);
    page_[TITLE_LISTS_SLOT] = &lists_;
    Task& program = host_.program_task();
    // After these two stores, lists_ is reachable from the program task as
    // page_index[TITLE_LISTS_PAGE][TITLE_LISTS_SLOT].
    program.page_index[TITLE_LISTS_PAGE] = reinterpret_cast<void**>(page_.data());
    program.kernel.item_pages = program.page_index.data();

    TitleLineInput fallback;
    fallback.text = DEFAULT_TITLE_TEXT;
    TitleItem x{};
    x.kind = TITLE_ITEM_DEFAULT_TITLE;
    x.default_title.length = static_cast<int32_t>(fallback.text.size());
    fallback.items.push_back(x);
    set_line('T', 1, std::move(fallback));
}

TitleLines::~TitleLines() {
    Task& program = host_.program_task();
    // Another page may have replaced this one in the slot since; that one is left in place.
    if (program.page_index[TITLE_LISTS_PAGE] == reinterpret_cast<void**>(page_.data()))
        program.page_index[TITLE_LISTS_PAGE] = nullptr;
}

void TitleLines::set_line(char kind, int number, TitleLineInput input) {
    if (number < 1 || number > TITLE_LINE_COUNT) return;
    Lines& lines = kind == 'T' ? titles_ : footnotes_;
    // Setting line n drops lines n and after: setting title 2 clears titles 2 through
    // TITLE_LINE_COUNT. Empty input only clears.
    for (int n = number; n <= TITLE_LINE_COUNT; ++n) lines[static_cast<size_t>(n - 1)].reset();
    if (!input.text.empty() || !input.items.empty()) {
        auto line = std::make_unique<Line>();
        // Zero-filled, with room for at least TEXT_ROOM bytes plus a terminator: a 5-byte text
        // gets 33 bytes. text_length still records 5.
        line->text.assign(std::max(input.text.size(), TEXT_ROOM) + 1, '\0');
        std::memcpy(line->text.data(), input.text.data(), input.text.size());
        line->items = std::move(input.items);
        line->fonts = std::move(input.fonts);
        size_t font = 0;
        // Font items take the fonts in order; any font item past the last font gets a null text of
        // length 0.
        for (TitleItem& item : line->items) {
            if (item.kind != TITLE_ITEM_FONT) continue;
            if (font < line->fonts.size()) {
                item.font.text = line->fonts[font].data();
                item.font.length = static_cast<int64_t>(line->fonts[font].size());
            } else {
                item.font.text = nullptr;
                item.font.length = 0;
            }
            ++font;
        }
        line->record.number = number;
        line->record.text_length = static_cast<int32_t>(input.text.size());
        line->record.text = line->text.data();
        line->record.item_bytes = static_cast<int32_t>(line->items.size()) * TITLE_ITEM_BYTES;
        line->record.items = line->items.empty() ? nullptr : line->items.data();
        lines[static_cast<size_t>(number - 1)] = std::move(line);
    }
    relink(lines, kind == 'T' ? &lists_.titles : &lists_.footnotes);
}

// Present lines are chained in number order, skipping empty slots, and the last link is null.
void TitleLines::relink(Lines& lines, TitleLine** head) {
    TitleLine** link = head;
    for (auto& line : lines) {
        if (!line) continue;
        *link = &line->record;
        link = &line->record.next;
    }
    *link = nullptr;
}

}  // namespace mh

// A catalog text in place, for texts the module copies itself.
extern "C" int32_t mh_get_message_text_ptr(int32_t catalog, int32_t number, const char** text, int64_t* length) {
    const mh::CatalogMessage* m = mh::Host::current().service<mh::Catalogs>().find(catalog, number);
    if (text) *text = m ? m->text.data() : nullptr;
    if (length) *length = m ? static_cast<int64_t>(m->text.size()) : 0;
    // Returns 0 when found; otherwise -1, with the text null and the length 0.
    return m ? 0 : -1;
}
