// Titles and footnotes: the host's lines and TITLE statements, reading a
// line, and the statements the lines become.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/options.h"
#include "host/host_calls.h"
#include "host/host_objects.h"
#include "program/program.h"
#include "run/run_steps.h"
#include "run/titles.h"
#include "collection_entries.h"
#include "test_host.h"
#include "titles/title_lines.h"

namespace {

// Builds a zero-initialised item with only its kind set, so tests can also make kinds that no
// statement produces, such as the 'X' and 'Z' items in UnitItemsAttachToTheLastSize.
TitleItem item(char kind) {
    TitleItem i{};
    i.kind = kind;
    return i;
}
// The kind chooses which size this is (for example 'H' for height or 'S' for space). The value
// lands in the shared size field that write_entry_title reads for every sized kind.
TitleItem size_item(char kind, double value) {
    TitleItem i = item(kind);
    i.size.value = value;
    return i;
}
// A unit item carries only a letter. UnitItemsAttachToTheLastSize shows that it applies to the
// most recent size item, and that it is ignored when no size comes before it.
TitleItem unit_item(char letter) {
    TitleItem i = item(TITLE_ITEM_UNIT);
    i.unit.letter = letter;
    return i;
}
// Selects part of the line's text by offset and length. With text "AB", text_item(1, 1) selects
// "B" and text_item(0, 1) selects "A".
TitleItem text_item(int32_t offset, int32_t length) {
    TitleItem i = item(TITLE_ITEM_TEXT);
    i.segment.offset = offset;
    i.segment.length = length;
    return i;
}
// The item points into the caller's string and does not own it. The string must therefore stay
// alive until the entry is written, as `font` does in LongFontIsCutToItsField.
TitleItem font_item(const std::string& font) {
    TitleItem i = item(TITLE_ITEM_FONT);
    i.font.length = static_cast<int64_t>(font.size());
    i.font.text = font.data();
    return i;
}

// Collects the outputs of get_title_line. Its defaults are markers that let a test tell whether
// the call wrote a field or left it alone.
struct Line {
    // -7 and the "untouched" text below can never be real results. WithoutListsNothingIsStored
    // uses them to see that no output was written when the host has no lists.
    int32_t number = 0, text_length = -7, item_bytes = -7;
    const char* text = "untouched";
    // A non-null marker that is never dereferenced. Tests only compare it to nullptr after a
    // missing line has cleared it.
    TitleItem* items = reinterpret_cast<TitleItem*>(1);
    // A null text reads as an empty string. Missing lines clear the text to null, so they compare
    // equal to "".
    std::string str() const { return text ? std::string(text, static_cast<size_t>(text_length)) : ""; }
};

// Each test runs against a host from HostTest. The fixture drives TITLE and FOOTNOTE statements,
// reads lines back, and captures what the writers emit.
class TitlesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // written() creates its streams under root_, so the root object must be fetched before any
        // test writes.
        ASSERT_EQ(get_root_object(&root_), 0);
    }

    // Tests often call this only for its effect: ListsHangWhereTheHostKeepsThem shows that the
    // lists, holding the default title, exist only once the service has been fetched.
    mh::TitleLines& lines() { return host().service<mh::TitleLines>(); }

    // Runs a TITLE or FOOTNOTE statement (text without ";") as the program
    // reader would; answers the handler's result.
    bool statement(const std::string& text, std::string* error = nullptr) {
        // Fetching the service first makes sure the lists exist before the handler stores a line
        // into them.
        lines();
        // Looks up the handler by the statement's first word. Numbered forms such as "title3" and
        // upper case "TITLE3" reach the same handler.
        const mh::HostStatementHandler* h = mh::find_host_statement(mh::first_word(text));
        EXPECT_NE(h, nullptr) << text;
        if (!h) return false;
        mh::Program program;
        mh::StatementContext ctx{host(), program, nullptr};
        mh::Statement s{text, 4, 4};
        std::string e;
        // The handler writes any message into e. It is copied out only when the caller passed a
        // place for it.
        bool ok = (*h)(ctx, s, e);
        if (error) *error = e;
        return ok;
    }

    Line get(char kind, int32_t number) {
        Line l;
        l.number = number;
        EXPECT_EQ(get_title_line(kind, &l.number, &l.text_length, &l.text, &l.item_bytes, &l.items), 0);
        return l;
    }

    // What the function wrote into a fresh stream.
    template <class F>
    std::string written(F write) {
        // Writes into a memory stream, closes it, then reopens it for input and reads back
        // everything that was written.
        HostObject* stream = create_object(root_, "ruv", "stream_memory");
        open_stream(stream, 'O');
        write(stream);
        // The stream is closed before it is reopened with 'I', so the reader sees the finished
        // output.
        close_stream(stream);
        open_stream(stream, 'I');
        // Output longer than 4096 bytes would be cut. The longest expected entry here is the
        // 256-byte font family plus its surrounding text.
        std::string out(4096, '\0');
        int64_t n = 0;
        read_text(stream, out.data(), static_cast<int64_t>(out.size()), &n);
        release_object(stream);
        // A negative count from read_text is treated as nothing read.
        out.resize(static_cast<size_t>(n > 0 ? n : 0));
        return out;
    }

    // The statement that a line of items and text becomes.
    std::string entry(char kind, int32_t line, const std::string& text, const std::vector<TitleItem>& items,
                      HostObject* dynamic = nullptr, int32_t* status = nullptr) {
        return written([&](HostObject* s) {
            // The item list is passed as a byte count. For example, three items are passed as 3 *
            // TITLE_ITEM_BYTES together with a pointer to the first item.
            int32_t rc = write_entry_title(s, kind, line, static_cast<int32_t>(text.size()), text.data(),
                                           static_cast<int32_t>(items.size()) * TITLE_ITEM_BYTES, items.data(),
                                           dynamic);
            // written() hands back only the text, so the writer's return code leaves the lambda
            // through this pointer.
            if (status) *status = rc;
        });
    }

    // The statement of title or footnote line `number` as the host holds it.
    std::string stored_entry(char kind, int32_t number, HostObject* dynamic = nullptr) {
        // Reads the stored line first. The statement is then written from exactly the text and
        // items the host keeps.
        Line l = get(kind, number);
        return written([&](HostObject* s) {
            write_entry_title(s, kind, number, l.text_length, l.text, l.item_bytes, l.items, dynamic);
        });
    }

    std::vector<std::pair<std::string, std::string>> entries(HostObject* collection) {
        return collection_entries(collection);
    }

    // The root object under which the test's streams and collections are created. SetUp fetches
    // it, and TitleStepWithoutLines fetches it again after each restart.
    HostObject* root_ = nullptr;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// ---------------------------------------------------------------- reading a line

TEST_F(TitlesTest, WithoutListsNothingIsStored) {
    Line highest = get('T', 0);
    EXPECT_EQ(highest.number, 0);
    EXPECT_EQ(highest.text_length, -7);
    Line l = get('F', 2);
    EXPECT_EQ(l.text_length, -7);
    EXPECT_STREQ(l.text, "untouched");
    EXPECT_EQ(l.item_bytes, -7);
}

TEST_F(TitlesTest, ListsHangWhereTheHostKeepsThem) {
    // Reads the pointer stored at a byte offset from p. A null p stays null, so a broken chain
    // ends in null instead of faulting.
    auto follow = [](const void* p, size_t offset) {
        const void* next = nullptr;
        if (p) std::memcpy(&next, static_cast<const char*>(p) + offset, sizeof next);
        return next;
    };
    auto reach = [&] {
        const void* p = host().context()->current_task;
        // Follows a fixed chain of stored pointers, starting from the context's current task.
        for (size_t offset : {0x110, 0x10, 0x30, 0x78}) p = follow(p, offset);
        return p;   // the page; null when the host has no lists
    };
    // Before the service is fetched, the chain ends in null.
    EXPECT_EQ(reach(), nullptr);
    // Fetching the lists makes them reachable from the page. The pointer kept there is the same
    // one the service returns.
    TitleLists* hung = lines().lists();
    EXPECT_EQ(follow(reach(), 0x90), hung);
    // A new list starts with only the default title; footnotes and notes stay empty.
    ASSERT_NE(hung->titles, nullptr);   // the default title
    EXPECT_EQ(hung->footnotes, nullptr);
    EXPECT_EQ(hung->notes, nullptr);
}

TEST_F(TitlesTest, LinesAreFoundByNumber) {
    ASSERT_TRUE(statement("title \"First\""));
    ASSERT_TRUE(statement("title3 color=red \"Third\""));
    EXPECT_EQ(get('T', 0).number, 3);
    EXPECT_EQ(get('F', 0).number, 0);   // an empty list leaves 0

    Line first = get('T', 1);
    EXPECT_EQ(first.str(), "First");
    EXPECT_EQ(first.item_bytes, 0);
    // A line that holds a single text and no options stores no items at all.
    EXPECT_EQ(first.items, nullptr);

    Line third = get('T', 3);
    EXPECT_EQ(third.str(), "Third");
    ASSERT_EQ(third.item_bytes, 2 * TITLE_ITEM_BYTES);
    EXPECT_EQ(third.items[0].kind, TITLE_ITEM_COLOR);
    // Colour names are stored padded with blanks to 16 bytes.
    EXPECT_EQ(std::string(third.items[0].color.name, 16), "red             ");
    EXPECT_EQ(third.items[1].kind, TITLE_ITEM_TEXT);
    // The text item's segment covers all five bytes of "Third", starting at offset 0.
    EXPECT_EQ(third.items[1].segment.offset, 0);
    EXPECT_EQ(third.items[1].segment.length, 5);

    // A missing line clears the outputs.
    for (int32_t n : {2, 4, 11}) {
        Line none = get('T', n);
        EXPECT_EQ(none.text_length, 0) << n;
        EXPECT_EQ(none.text, nullptr) << n;
        EXPECT_EQ(none.item_bytes, 0) << n;
        EXPECT_EQ(none.items, nullptr) << n;
    }
}

TEST_F(TitlesTest, DefaultTitleIsLocalizedWhenTheOptionIsOn) {
    // This is the text of catalog 205, message 121, which CatalogTextInPlace reads directly.
    const std::string localized = "Sortie de minihost";
    struct Case {
        const char* option;   // null: not set
        std::string text;
    } cases[] = {
        {nullptr, mh::DEFAULT_TITLE_TEXT},
        {"0", mh::DEFAULT_TITLE_TEXT},
        {"not a number", mh::DEFAULT_TITLE_TEXT},   // unreadable
        {"1", localized},
        {"nan", localized},
    };
    for (const Case& c : cases) {
        // The host is restarted for each case, so each option value meets a fresh default title.
        start({});
        lines();
        // The option is set only after the lists exist, yet the expected text still follows it.
        // The choice of text therefore shows when the line is read.
        if (c.option) host().service<mh::Options>().set("RUVLANGCHG", c.option);
        Line l = get('T', 1);
        EXPECT_EQ(l.str(), c.text) << (c.option ? c.option : "unset");
        // The default title is held as one DEFAULT_TITLE item whose length matches the text.
        ASSERT_EQ(l.item_bytes, TITLE_ITEM_BYTES);
        EXPECT_EQ(l.items[0].kind, TITLE_ITEM_DEFAULT_TITLE);
        EXPECT_EQ(l.items[0].default_title.length, static_cast<int32_t>(c.text.size()));
    }
    // The localized text is cut to 32 bytes, and a title of the user is
    // never localized.
    start({});
    std::string error;
    // Gives message 121 a 40-byte text, so the test can check that only its first 32 bytes are
    // used.
    ASSERT_TRUE(host().service<mh::Catalogs>().load(205, "121 - " + std::string(40, 'L'), error)) << error;
    host().service<mh::Options>().set("RUVLANGCHG", "1");
    lines();
    EXPECT_EQ(get('T', 1).str(), std::string(32, 'L'));
    // A user's TITLE replaces the default line, and its text is kept as written even with the
    // option on.
    ASSERT_TRUE(statement("title \"Mine\""));
    EXPECT_EQ(get('T', 1).str(), "Mine");
}

TEST_F(TitlesTest, FindHashMark) {
    struct Case {
        const char* text;
        int32_t length;
        int32_t expected;
    } cases[] = {
        {"", 0, -1}, {"#", 1, 0}, {"a#b#", 4, 1}, {"abc", 3, -1}, {"ab#", 2, -1}, {nullptr, 0, -1},
    };
    // Returns the index of the first '#' within the given length, or -1 when there is none. "ab#"
    // with length 2 gives -1, and a null text also gives -1.
    for (const Case& c : cases) EXPECT_EQ(find_hash_mark(c.text, c.length), c.expected) << (c.text ? c.text : "null");
}

// ---------------------------------------------------------------- options of a statement

TEST_F(TitlesTest, UnitLetters) {
    struct Case {
        char kind;       // 'H' height, 'W' border pad, 'S' space, 'F' footnote space
        uint8_t unit;
        double value;
        const char* expected;
    } cases[] = {
        {'H', 'T', 2, " textattrs=( size=2pt)"},
        {'H', 'P', 2, " textattrs=( size=2pct)"},
        {'H', 'I', 0.5, " textattrs=( size=0.5in)"},
        {'H', 'C', 2, " textattrs=( size=2cm)"},
        {'H', 'A', 2, " textattrs=( size=24pt)"},
        {'H', 'L', 2, " textattrs=( size=18pt)"},
        {'H', ' ', 2, " textattrs=( size=18pt)"},
        {'H', 'D', 2, " textattrs=()"},
        {'H', 'Q', 2, " textattrs=( size=2)"},
        {'H', 0, 2, " textattrs=( size=2)"},
        {'W', 'T', 2, " border=true pad=2pt"},
        {'W', 'L', 2, " border=true pad=5.4pct"},
        {'W', ' ', 3, " border=true pad=8.1pct"},
        {'W', 'A', 1, " border=true pad=12pt"},
        {'W', 'D', 2, " border=true"},
        {'W', 0, 0, " border=true pad=0"},
        {'S', 'T', 4, " pad=(top=4pt)"},
        {'S', 'L', 2, " pad=(top=18pt)"},
        {'S', 'D', 2, ""},
        {'F', 'C', 1.5, " pad=(bottom=1.5cm)"},
    };
    for (const Case& c : cases) {
        TitleSegmentAttrs a{};
        // -1 marks the pad and the space as unset, so only the option under test appears in the
        // output.
        a.border_pad = -1;
        a.space = -1;
        int32_t segment = 0;
        if (c.kind == 'H') {
            a.height = c.value;
            a.height_unit = c.unit;
            // Height is a text option, and a segment writes its text options only. Using a segment
            // also keeps the label size out of the expected output.
            segment = 1;
        } else if (c.kind == 'W') {
            // A pad is written only with a border, so each 'W' case sets a thickness.
            a.border_thickness = 1;
            a.border_pad = c.value;
            a.border_pad_unit = c.unit;
        } else {
            a.space = c.value;
            a.space_unit = c.unit;
        }
        // For a footnote the space becomes a bottom pad; for a title it becomes a top pad.
        std::string got = written([&](HostObject* s) { write_title_attrs(s, c.kind == 'F' ? 'F' : 'T', 1, &a, segment); });
        EXPECT_EQ(got, c.expected) << c.kind << " " << static_cast<int>(c.unit);
    }
}

TEST_F(TitlesTest, StatementOptionsInOrder) {
    TitleSegmentAttrs a{};
    a.space = 1;   // not written: there is a border
    a.space_unit = 'T';
    a.border_pad = -1;
    a.border_thickness = 3;
    // Colour and background names are blank-padded to 16 bytes and come out as CX hex values.
    std::memcpy(a.color_name, "blue            ", 16);
    std::memcpy(a.background_name, "yellow          ", 16);
    // The font name is not padded; its length is given separately.
    std::memcpy(a.font_name, "Arial", 5);
    a.font_name_length = 5;
    a.center_on_graph = 1;
    // The expected order is textattrs (family, colour, size), then background with opaque, then
    // border, pad and graph centring.
    EXPECT_EQ(written([&](HostObject* s) { write_title_attrs(s, 'T', 2, &a, 0); }),
              " textattrs=( family=\"Arial\" color=CX0000FF size=GraphLabelText:fontsize) backgroundcolor=CXFFFF00"
              " opaque=true border=true borderattrs=(thickness=3) pad=1pct halignCenter=Graph");
    // A segment writes its text options only; a footnote or title 1 gets
    // no label size.
    EXPECT_EQ(written([&](HostObject* s) { write_title_attrs(s, 'T', 2, &a, 1); }),
              " textattrs=( family=\"Arial\" color=CX0000FF)");
    // Nothing is set here, and the unset pad and space are marked with -1.
    TitleSegmentAttrs none{};
    none.border_pad = none.space = -1;
    EXPECT_EQ(written([&](HostObject* s) { write_title_attrs(s, 'T', 2, &none, 0); }),
              " textattrs=(size=GraphLabelText:fontsize)");
    EXPECT_EQ(written([&](HostObject* s) { write_title_attrs(s, 'T', 2, &none, 1); }), "");
    EXPECT_EQ(written([&](HostObject* s) { write_title_attrs(s, 'F', 2, &none, 0); }), "");
    EXPECT_EQ(written([&](HostObject* s) { write_title_attrs(s, 'T', 1, &none, 0); }), "");
}

// ---------------------------------------------------------------- lines with items

TEST_F(TitlesTest, LinesWithItems) {
    struct Case {
        const char* statement;
        char kind;
        int32_t line;
        const char* expected;
    } cases[] = {
        // The colour before the first text belongs to the statement.
        {"title2 color=red \"First\" justify=left \"Second\"", 'T', 2,
         "EntryTitle \"First\" halign=left \"Second\" / textattrs=( color=CXFF0000 size=GraphLabelText:fontsize);"},
        // Segment options carry on to the later segments.
        {"title bold \"A\" height=3pt \"B\" \"C\"", 'T', 1,
         "EntryTitle textattrs=( weight=bold) \"A\" textattrs=( weight=bold size=3pt) \"B\""
         " textattrs=( weight=bold size=3pt) \"C\" /;"},
        // Border and background after the first text have no effect.
        {"footnote \"A\" border=2 bcolor=red \"B\"", 'F', 1, "EntryFootnote \"A\" \"B\" /;"},
        {"title border=2 bcolor=red \"A\"", 'T', 1,
         "EntryTitle \"A\" / backgroundcolor=CXFF0000 opaque=true border=true borderattrs=(thickness=2) pad=1pct;"},
        {"title justify=center \"A\"", 'T', 1, "EntryTitle halign=center \"A\" / halignCenter=Graph;"},
        {"title italic justify=right \"A\"", 'T', 1, "EntryTitle halign=right textattrs=( style=italic) \"A\" /;"},
        // Fonts: suffixes in either case; the family stops at "/" or "%".
        {"title font=\"Arial/B/I\" \"A\"", 'T', 1,
         "EntryTitle textattrs=( weight=bold style=italic) \"A\" / textattrs=( family=\"Arial\");"},
        {"title \"x\" font=\"Arial/n/b\" \"A\"", 'T', 1,
         "EntryTitle \"x\" textattrs=( family=\"Arial\" weight=normal style=normal weight=bold) \"A\" /;"},
        {"title \"x\" font=\"Ar%ial/i\" \"A\"", 'T', 1, "EntryTitle \"x\" textattrs=( family=\"Ar\" style=italic) \"A\" /;"},
        {"title \"x\" font=\"Times\" \"A\"", 'T', 1,
         "EntryTitle \"x\" textattrs=( family=\"Times\" weight=normal style=normal) \"A\" /;"},
        // A family name is written as it stands: escaped, it would name
        // another font.
        {"title \"x\" font=\"Bell & Sons\" \"A\"", 'T', 1,
         "EntryTitle \"x\" textattrs=( family=\"Bell & Sons\" weight=normal style=normal) \"A\" /;"},
        // Segment texts are escaped.
        {"title2 bold \"50% & more\"", 'T', 2,
         "EntryTitle textattrs=( weight=bold) \"50(*ESC*){unicode '0025'x} (*ESC*){unicode '0026'x} more\" /"
         " textattrs=(size=GraphLabelText:fontsize);"},
        // No text item: nothing at all.
        {"title2 color=red bold", 'T', 2, ""},
        {"footnote space=2pt \"F\"", 'F', 1, "EntryFootnote \"F\" / pad=(bottom=2pt);"},
    };
    // Each statement replaces its line before the entry is built from what the host stored.
    for (const Case& c : cases) {
        ASSERT_TRUE(statement(c.statement)) << c.statement;
        EXPECT_EQ(stored_entry(c.kind, c.line), c.expected) << c.statement;
    }
}

TEST_F(TitlesTest, AFamilyWithADoubleQuoteIsRefusedWhereItWouldBeWritten) {
    struct Case {
        const char* statement;
        // Names the statement the log message must mention, such as TITLE1 or FOOTNOTE3.
        const char* names;   // the statement the message names, or null when the fonts fit
    } cases[] = {
        {"title font='Odd\"Face' \"A\"", "TITLE1"},
        {"footnote3 \"A\" font='Odd\"Face' \"B\"", "FOOTNOTE3"},
        // No text follows: the family is never written.
        {"title \"A\" font='Odd\"Face'", nullptr},
        // A later font takes its place before the text.
        {"title font='Odd\"Face' font=\"Arial\" \"A\"", nullptr},
        // After the "/" it is a suffix, not the family.
        {"title font='Arial/b\"' \"A\"", nullptr},
        {"title font=\"Bell & Sons\" \"A\"", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(statement("title"));
        ASSERT_TRUE(statement("footnote"));
        ASSERT_TRUE(statement(c.statement)) << c.statement;
        // Only the log written by this check is compared, taken from the point where it began.
        size_t before = log().size();
        EXPECT_EQ(title_fonts_fit(), c.names == nullptr) << c.statement;
        std::string said = log().substr(before);
        if (c.names)
            EXPECT_NE(said.find(std::string("FONT= family of the ") + c.names + " statement"), std::string::npos)
                << said;
        else
            EXPECT_EQ(said, "") << c.statement;
    }
}

TEST_F(TitlesTest, UnitItemsAttachToTheLastSize) {
    // The items below select single bytes of this text through their segments.
    const std::string text = "AB";
    struct Case {
        std::vector<TitleItem> items;
        const char* expected;
    } cases[] = {
        // An I item before any size is ignored.
        {{unit_item('T'), size_item('H', 2), text_item(0, 1)}, "EntryTitle \"A\" / textattrs=( size=2);"},
        // A second I item replaces the letter.
        {{size_item('H', 2), unit_item('T'), unit_item('C'), text_item(0, 1)}, "EntryTitle \"A\" / textattrs=( size=2cm);"},
        // The I item after S belongs to the space, not to the height before it.
        {{size_item('H', 2), unit_item('T'), size_item('S', 1), unit_item('I'), text_item(0, 1)},
         "EntryTitle \"A\" / textattrs=( size=2pt) pad=(top=1in);"},
        // X and unknown kinds write nothing.
        {{item('X'), item('Z'), text_item(1, 1)}, "EntryTitle \"B\" /;"},
        {{item('X')}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(entry('T', 1, text, c.items), c.expected) << c.expected;
    // No items at all write nothing, the same as a line that has no text item.
    EXPECT_EQ(entry('T', 1, text, {}), "");
}

TEST_F(TitlesTest, LongFontIsCutToItsField) {
    std::string font(300, 'f');
    // The font sits between the two texts, so it applies to the second segment. A family with no
    // suffix adds weight=normal and style=normal.
    std::vector<TitleItem> items = {text_item(0, 1), font_item(font), text_item(1, 1)};
    std::string got = entry('T', 1, "AB", items);
    EXPECT_EQ(got, "EntryTitle \"A\" textattrs=( family=\"" + std::string(256, 'f') +
                       "\" weight=normal style=normal) \"B\" /;");
}

// The collection receives the text of each dynamic segment under a generated name.
TEST_F(TitlesTest, DynamicSegmentsInByMode) {
    HostObject* names = create_object(root_, "collection", "associativearray");
    // Segments that contain '#' are named TITLE<line>_<n>, counting only those segments; "Kept"
    // stays literal. The stored value is the escaped text.
    ASSERT_TRUE(statement("title3 \"Kept\" \"One & #byval1\" color=red \"Two #byval1\""));
    ASSERT_TRUE(statement("footnote bold \"#byval1\""));
    EXPECT_EQ(stored_entry('T', 3, names),
              "EntryTitle \"Kept\" TITLE3_1 textattrs=( color=CXFF0000) TITLE3_2 /"
              " textattrs=(size=GraphLabelText:fontsize);");
    // The footnote's single dynamic segment becomes FOOTNOTE1_1, and its bold option stays in the
    // entry.
    EXPECT_EQ(stored_entry('F', 1, names), "EntryFootnote textattrs=( weight=bold) FOOTNOTE1_1 /;");
    EXPECT_EQ(entries(names), (Entries{{"TITLE3_1", "One (*ESC*){unicode '0026'x} #byval1"},
                                       {"TITLE3_2", "Two #byval1"},
                                       {"FOOTNOTE1_1", "#byval1"}}));
    // Items are cleared before the collection is released.
    clear_items(names);
    release_object(names);
}

TEST_F(TitlesTest, FailedDynamicNameStopsTheStatement) {
    // A stream takes no items: add_item fails.
    HostObject* not_a_collection = create_object(root_, "ruv", "stream_memory");
    int32_t status = 0;
    // The first segment, "A #x", contains '#' and needs a name. Adding that name fails, so the
    // writer returns a negative status after writing only "EntryTitle".
    std::string got = entry('T', 1, "A #x", {text_item(0, 4), text_item(0, 1)}, not_a_collection, &status);
    EXPECT_LT(status, 0);
    EXPECT_EQ(got, "EntryTitle");
    release_object(not_a_collection);
}

// ---------------------------------------------------------------- the title step

TEST_F(TitlesTest, TitleStepWritesEveryLine) {
    // The doubled quotes in the statement are stored as single quotes, which are written escaped.
    ASSERT_TRUE(statement("title \"Say \"\"hi\"\"\""));
    // With no collection passed in, a '#' segment stays literal text.
    ASSERT_TRUE(statement("title3 \"Third #x\""));
    ASSERT_TRUE(statement("title4 color=red \"Fourth\""));
    ASSERT_TRUE(statement("footnote \"Foot\""));
    ASSERT_TRUE(statement("footnote3 \"Foot #3\""));
    // A zeroed ProcState means no BY groups, so no BY-line title is added.
    ProcState ps{};
    std::string footnotes;
    // Both streams are filled by one call: titles go to t and footnotes to f.
    std::string titles = written([&](HostObject* t) {
        footnotes = written([&](HostObject* f) { write_titles_and_footnotes(&ps, t, f, nullptr); });
    });
    EXPECT_EQ(titles,
              "EntryTitle \"Say (*ESC*){unicode '0022'x}hi(*ESC*){unicode '0022'x}\";"
              "EntryTitle \"Third #x\" / textattrs=(size=GraphLabelText:fontsize);"
              "EntryTitle \"Fourth\" / textattrs=( color=CXFF0000 size=GraphLabelText:fontsize);");
    EXPECT_EQ(footnotes, "EntryFootnote \"Foot\";EntryFootnote \"Foot #3\";");
}

TEST_F(TitlesTest, TitleStepInByMode) {
    ASSERT_TRUE(statement("title \"Plain\""));
    ASSERT_TRUE(statement("title2 \"Year #byval1 & more\""));
    ASSERT_TRUE(statement("footnote \"F #byval1\""));
    ProcState ps{};
    // With BY groups, a plain line that contains '#' is replaced whole by a name such as TITLE2,
    // with no segment suffix. A __BYLINE__ title follows the last title line.
    ps.by_groups = 1;
    HostObject* names = create_object(root_, "collection", "associativearray");
    std::string footnotes;
    std::string titles = written([&](HostObject* t) {
        footnotes = written([&](HostObject* f) { write_titles_and_footnotes(&ps, t, f, names); });
    });
    EXPECT_EQ(titles,
              "EntryTitle \"Plain\";EntryTitle TITLE2 / textattrs=(size=GraphLabelText:fontsize);"
              "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);");
    EXPECT_EQ(footnotes, "EntryFootnote FOOTNOTE1;");
    // The plain path keeps the text as it is.
    EXPECT_EQ(entries(names), (Entries{{"TITLE2", "Year #byval1 & more"}, {"FOOTNOTE1", "F #byval1"}}));
    clear_items(names);
    release_object(names);
}

TEST_F(TitlesTest, TitleStepWithoutLines) {
    struct Case {
        // With no lists, BY groups alone still produce the BY-line title. The default title held
        // in the lists is not written by this step.
        bool lists;       // the host has its lists (with the default title)
        int32_t by_groups;
        const char* titles;
    } cases[] = {
        {false, 0, ""},
        {false, 1, "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);"},
        {true, 0, ""},
        {true, 1, "EntryTitle __BYLINE__ / textattrs=(size=GraphLabelText:fontsize);"},
    };
    for (const Case& c : cases) {
        start({});
        // start() builds a new host, so the root object is fetched again.
        ASSERT_EQ(get_root_object(&root_), 0);
        if (c.lists) lines();
        ProcState ps{};
        ps.by_groups = c.by_groups;
        std::string footnotes;
        std::string titles = written([&](HostObject* t) {
            footnotes = written([&](HostObject* f) { write_titles_and_footnotes(&ps, t, f, nullptr); });
        });
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(footnotes, "");
    }
}

// ---------------------------------------------------------------- TITLE and FOOTNOTE statements

TEST_F(TitlesTest, StatementReplacesItsLineAndClearsTheLaterOnes) {
    // Lists every line from 1 to 10 that has text, as "number:text".
    auto numbers = [&](char kind) {
        std::vector<std::string> out;
        for (int32_t n = 1; n <= 10; ++n) {
            Line l = get(kind, n);
            if (l.text_length > 0) out.push_back(std::to_string(n) + ":" + l.str());
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    lines();
    EXPECT_EQ(numbers('T'), (Texts{std::string("1:") + mh::DEFAULT_TITLE_TEXT}));
    ASSERT_TRUE(statement("title2 \"Two\""));   // the default title stays
    EXPECT_EQ(numbers('T'), (Texts{std::string("1:") + mh::DEFAULT_TITLE_TEXT, "2:Two"}));
    ASSERT_TRUE(statement("title \"One\""));
    EXPECT_EQ(numbers('T'), (Texts{"1:One"}));
    ASSERT_TRUE(statement("title2 \"Two\""));
    ASSERT_TRUE(statement("title5 \"Five\""));
    ASSERT_TRUE(statement("title10 \"Ten\""));
    EXPECT_EQ(numbers('T'), (Texts{"1:One", "2:Two", "5:Five", "10:Ten"}));
    EXPECT_EQ(get('T', 0).number, 10);
    ASSERT_TRUE(statement("TITLE3 \"Three\""));
    EXPECT_EQ(numbers('T'), (Texts{"1:One", "2:Two", "3:Three"}));
    ASSERT_TRUE(statement("title2"));   // no items: line 2 goes too
    EXPECT_EQ(numbers('T'), (Texts{"1:One"}));
    // After the clearing, the highest line falls back to 1.
    EXPECT_EQ(get('T', 0).number, 1);

    ASSERT_TRUE(statement("footnote \"F1\""));
    ASSERT_TRUE(statement("footnote2 \"F2\""));
    EXPECT_EQ(numbers('F'), (Texts{"1:F1", "2:F2"}));
    EXPECT_EQ(numbers('T'), (Texts{"1:One"}));   // the lists are apart
    // A bare FOOTNOTE empties the footnote list, so its highest line becomes 0.
    ASSERT_TRUE(statement("footnote"));
    EXPECT_EQ(get('F', 0).number, 0);
}

TEST_F(TitlesTest, StatementItems) {
    auto kinds = [&](const char* text) {
        EXPECT_TRUE(statement(text)) << text;
        Line l = get('T', 1);
        std::string out;
        for (int32_t i = 0; i * TITLE_ITEM_BYTES < l.item_bytes; ++i) {
            const TitleItem& it = l.items[i];
            out += it.kind;
            if (it.kind == TITLE_ITEM_UNIT) out += std::string("(") + it.unit.letter + ")";
        }
        return l.str() + "|" + out;
    };
    struct Case {
        const char* statement;
        const char* expected;   // text | item kinds with unit letters
    } cases[] = {
        {"title \"A\"", "A|"},
        {"title \"A\" \"B\"", "AB|TT"},
        {"title bold italic \"A\"", "A|EPT"},
        {"title height=12pt \"A\"", "A|HI(T)T"},
        {"title height=3 cm \"A\"", "A|HI(C)T"},
        {"title height=2 \"A\"", "A|HI( )T"},
        {"title height=2 cells pad=5pct space=1in \"A\"", "A|HI(L)WI(P)SI(I)T"},
        {"title height=1.5EM \"A\"", "A|HI(A)T"},
        {"title height=2 default \"A\"", "A|HI(D)T"},
        {"title height=2 bold \"A\"", "A|HI( )ET"},
        {"title height=1e1pt \"A\"", "A|HI(T)T"},
        {"title height=.5in \"A\"", "A|HI(I)T"},
        {"title height=2em \"A\"", "A|HI(A)T"},
        {"title border=1 justify=RIGHT color=red bcolor=\"light blue\" font=\"Arial/bo\" \"A\"", "A|BJCOFT"},
        {"title color=red", "|C"},
        // The bounds themselves.
        {"title height=10000pt border=100 pad=0 space=10000 \"A\"", "A|HI(T)BWI( )SI( )T"},
    };
    for (const Case& c : cases) EXPECT_EQ(kinds(c.statement), c.expected) << c.statement;

    // Items are stored in the order they were written: justify, font, height, unit and text make
    // five items.
    ASSERT_TRUE(statement("title justify=right font=\"Arial/bo\" height=1.5 \"A\""));
    Line l = get('T', 1);
    ASSERT_EQ(l.item_bytes, 5 * TITLE_ITEM_BYTES);
    EXPECT_EQ(l.items[0].justify.letter, 'R');
    // The font item keeps the whole value as written, suffix included.
    EXPECT_EQ(std::string(l.items[1].font.text, static_cast<size_t>(l.items[1].font.length)), "Arial/bo");
    EXPECT_EQ(l.items[2].size.value, 1.5);
}

// The sizes and the border read the language's numbers, exponents
// included, with the unit attached or as the next word.
TEST_F(TitlesTest, ItemsTakeNumbersWithExponents) {
    struct Case {
        const char* statement;
        char kind;
        double value;
        char unit;   // 0: the item has none (BORDER=)
    } cases[] = {
        {"title height=2.5e-1 \"A\"", TITLE_ITEM_HEIGHT, 0.25, ' '},
        {"title height=1e+1pt \"A\"", TITLE_ITEM_HEIGHT, 10, TITLE_UNIT_PT},
        {"title height=1E+2 pt \"A\"", TITLE_ITEM_HEIGHT, 100, TITLE_UNIT_PT},
        {"title height=1e2pt \"A\"", TITLE_ITEM_HEIGHT, 100, TITLE_UNIT_PT},
        {"title height=5e-1em \"A\"", TITLE_ITEM_HEIGHT, 0.5, TITLE_UNIT_EM},
        {"title pad=2.5E-1pct \"A\"", TITLE_ITEM_PAD, 0.25, TITLE_UNIT_PCT},
        {"title space=.5e1 cm \"A\"", TITLE_ITEM_SPACE, 5, TITLE_UNIT_CM},
        {"title space=1e-400 \"A\"", TITLE_ITEM_SPACE, 0, ' '},
        {"title border=1e+1 \"A\"", TITLE_ITEM_BORDER, 10, 0},
        {"title border=1E1 \"A\"", TITLE_ITEM_BORDER, 10, 0},
        {"title border=25e-1 \"A\"", TITLE_ITEM_BORDER, 0, 0},   // 2.5: no whole number
    };
    for (const Case& c : cases) {
        std::string error;
        // A border must be a whole number, so only the 2.5 case is expected to fail. Every other
        // statement must succeed.
        bool whole = c.kind != TITLE_ITEM_BORDER || c.value > 0;
        ASSERT_EQ(statement(c.statement, &error), whole) << c.statement << ": " << error;
        if (!whole) continue;
        Line l = get('T', 1);
        ASSERT_GE(l.item_bytes, 2 * TITLE_ITEM_BYTES) << c.statement;
        EXPECT_EQ(l.items[0].kind, c.kind) << c.statement;
        if (c.kind == TITLE_ITEM_BORDER) {
            // The border is stored as a whole number, while sizes keep their double value.
            EXPECT_EQ(l.items[0].border.value, static_cast<int32_t>(c.value)) << c.statement;
        } else {
            EXPECT_EQ(l.items[0].size.value, c.value) << c.statement;
            EXPECT_EQ(l.items[1].kind, TITLE_ITEM_UNIT) << c.statement;
            EXPECT_EQ(l.items[1].unit.letter, c.unit) << c.statement;
        }
    }
}

TEST_F(TitlesTest, StatementErrorsChangeNothing) {
    struct Case {
        const char* statement;
        const char* says;
    } cases[] = {
        {"title11 \"x\"", "numbered 1 to 10"},
        {"footnote0 \"x\"", "numbered 1 to 10"},
        {"title2 justify=middle \"x\"", "JUSTIFY=LEFT, CENTER or RIGHT"},
        {"title color=averyveryverylongname \"x\"", "1 to 16 bytes in COLOR=, not \"averyveryverylongname\", which has 21"},
        // Counted in bytes: nine letters of two bytes each are 18.
        {"title bcolor=\"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\" \"x\"", "1 to 16 bytes in BCOLOR=, not \"\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\", which has 18"},
        {"title height=2px \"x\"", "unit \"px\""},
        {"title height=-1 \"x\"", "takes a number above 0, at most 10000 in HEIGHT=, not \"-1\""},
        {"title height=0 \"x\"", "a number above 0, at most 10000 in HEIGHT="},
        {"title height=1e308 \"x\"", "a number above 0, at most 10000 in HEIGHT=, not \"1e308\""},
        {"title height=nan \"x\"", "in HEIGHT="},
        {"title pad=big \"x\"", "takes a number from 0 to 10000 in PAD=, not \"big\""},
        {"title pad=10001pt \"x\"", "a number from 0 to 10000 in PAD="},
        {"title space=-0.5 \"x\"", "a number from 0 to 10000 in SPACE="},
        {"title border=1.5 \"x\"", "takes a whole number from 0 to 100 in BORDER=, not \"1.5\""},
        {"title border=101 \"x\"", "a whole number from 0 to 100 in BORDER="},
        {"title border=99999999999 \"x\"", "a whole number from 0 to 100 in BORDER="},
        // Only the language's numbers: none of the other forms C reads.
        {"title height=0x10 \"x\"", "takes a number above 0, at most 10000 in HEIGHT=, not \"0x10\""},
        {"title border=0x20 \"x\"", "takes a whole number from 0 to 100 in BORDER=, not \"0x20\""},
        {"title pad=0x1p3pt \"x\"", "a number from 0 to 10000 in PAD=, not \"0x1p3pt\""},
        {"title space=inf \"x\"", "a number from 0 to 10000 in SPACE=, not \"inf\""},
        {"title height=+12 \"x\"", "in HEIGHT=, not \"+12\""},
        {"title height=\" 12\" \"x\"", "in HEIGHT=, not \" 12\""},
        {"title border=\" 2\" \"x\"", "in BORDER=, not \" 2\""},
        {"title height=12.5.1pt \"x\"", "in HEIGHT=, not \"12.5.1pt\""},
        // An "e" without digits after it is no exponent, but a unit.
        {"title height=2e \"x\"", "does not know the unit \"e\" in HEIGHT="},
        {"title pad=1e+ \"x\"", "does not know the unit \"e\" in PAD="},
        {"title space=1e-pt \"x\"", "does not know the unit \"e\" in SPACE="},
        {"title border=1e+ \"x\"", "takes a whole number from 0 to 100 in BORDER=, not \"1e\""},
        {"title border=2.5e-1 \"x\"", "takes a whole number from 0 to 100 in BORDER=, not \"2.5e-1\""},
        {"title height=1e5pt \"x\"", "at most 10000 in HEIGHT=, not \"1e5pt\""},
        {"title shadow=2 \"x\"", "SHADOW="},
        {"title underline \"x\"", "underline"},
        {"title height= \"x\"", "not \"x\""},
        {"title font= ;", "needs a value"},
        {"title \"x\" , \"y\"", "\",\""},
    };
    // These two lines must survive every failing statement unchanged.
    ASSERT_TRUE(statement("title \"Kept\""));
    ASSERT_TRUE(statement("title2 \"Kept too\""));
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(statement(c.statement, &error)) << c.statement;
        EXPECT_NE(error.find("ERROR: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("(line 4)"), std::string::npos) << error;
        EXPECT_EQ(get('T', 1).str(), "Kept") << c.statement;
        EXPECT_EQ(get('T', 2).str(), "Kept too") << c.statement;
    }
}

TEST_F(TitlesTest, CatalogTextInPlace) {
    const char* text = nullptr;
    int64_t length = -1;
    // The call answers a pointer to the message text and its length.
    EXPECT_EQ(get_message_text_ptr(205, 121, &text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Sortie de minihost");
    // An unknown message returns a negative result and clears both outputs, to null and 0.
    EXPECT_LT(get_message_text_ptr(205, 9999, &text, &length), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
}
