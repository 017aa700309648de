// The color cache, user colors of the registry, and the template codes
// with their message for a text that is no color.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "color/color_cache.h"
#include "color/color_value.h"
#include "host/host_calls.h"
#include "kernel/named_items.h"
#include "kernel/registry.h"
#include "test_host.h"
#include "text/text_primitives.h"

namespace {

class ColorCache : public HostTest {
protected:
    int32_t form_of(const std::string& text) {
        return parse_color_spec(text.data(), static_cast<int64_t>(text.size()), nullptr);
    }
    std::string cx_of(const std::string& text) {
        char out[CX_CODE_LENGTH];
        color_to_cx(text.data(), static_cast<int64_t>(text.size()), out);
        return std::string(out, CX_CODE_LENGTH);
    }
    int entries() {
        ColorCacheEntry* head = get_color_cache();
        int n = 0;
        for (ColorCacheEntry* e = head ? head->next : nullptr; e; e = e->next) ++n;
        return n;
    }
    size_t live_blocks() {
        return host().session_pool().live_blocks() + host().task_pool().live_blocks() +
               host().default_pool().live_blocks();
    }
    void start_with_registry(const std::string& text) {
        std::string path = test_file_path(".reg");
        std::ofstream(path) << text;
        mh::HostSettings s;
        s.registry_file = path;
        start(s);
    }
    static std::string name_of(const ColorCacheEntry* e) {
        return e->name ? std::string(e->name, static_cast<size_t>(e->name_length)) : "<none>";
    }
    // A text cut to 80 and its upper-cased working copy, as the parser makes them.
    struct Key {
        explicit Key(const std::string& text)
            : text(text), length(std::min<int64_t>(static_cast<int64_t>(text.size()), COLOR_TEXT_WIDTH)) {
            copy_padded(text.data(), static_cast<int32_t>(length), work, COLOR_TEXT_WIDTH);
            upcase_text(work, length);
        }
        std::string text;
        int64_t length;
        char work[COLOR_TEXT_WIDTH];
    };
    static ColorCacheEntry* lookup(ColorCacheEntry* head, const std::string& text) {
        Key k(text);
        return find_cache_entry(head, k.text.data(), k.length, k.work);
    }
    // What the walk of the list gives: the head, else the first entry,
    // newest first, whose name is the text (case counts) or whose code is
    // its working copy as blank-padded texts.
    static ColorCacheEntry* walk(ColorCacheEntry* head, const std::string& text) {
        Key k(text);
        auto match = [&](const ColorCacheEntry* e) {
            if (e->name && e->name_length == k.length && std::memcmp(e->name, k.text.data(), k.length) == 0)
                return true;
            std::string code(e->canonical_code, CANONICAL_CODE_WIDTH);
            if (code == std::string(CANONICAL_CODE_WIDTH, ' ') || code == std::string(CANONICAL_CODE_WIDTH, '\0'))
                return false;
            return compare_padded(k.work, k.length, e->canonical_code,
                                  trimmed_length(e->canonical_code, CANONICAL_CODE_WIDTH)) == 0;
        };
        if (match(head)) return head;
        for (ColorCacheEntry* e = head->next; e; e = e->next)
            if (match(e)) return e;
        return nullptr;
    }
    void expect_lookups_as_the_walk(const std::vector<std::string>& texts) {
        ColorCacheEntry* head = get_color_cache();
        ASSERT_NE(head, nullptr);
        for (const std::string& t : texts) {
            ColorCacheEntry* want = walk(head, t);
            ColorCacheEntry* got = lookup(head, t);
            EXPECT_EQ(got, want) << "\"" << t << "\": " << (got ? name_of(got) : "<miss>") << " for "
                                 << (want ? name_of(want) : "<miss>");
        }
    }
};

TEST_F(ColorCache, NamesCountCaseButCanonicalCodesDoNot) {
    EXPECT_EQ(form_of("Red"), COLOR_FORM_NAMED);
    EXPECT_EQ(form_of("red"), COLOR_FORM_NAMED);
    EXPECT_EQ(entries(), 2);

    EXPECT_EQ(cx_of("cx0000ff"), "CX0000FF");
    EXPECT_EQ(cx_of("CX0000FF"), "CX0000FF");
    EXPECT_EQ(entries(), 3);
    // Found again from the list too, not only from the head.
    EXPECT_EQ(form_of("Red"), COLOR_FORM_NAMED);
    EXPECT_EQ(form_of("Cx0000Ff"), COLOR_FORM_CX);
    EXPECT_EQ(entries(), 3);

    // An RGBA code is known by its first 16 characters.
    EXPECT_EQ(form_of("rgba00ff80ff"), COLOR_FORM_RGBA);
    EXPECT_EQ(form_of("RGBA00FF80FF"), COLOR_FORM_RGBA);
    EXPECT_EQ(entries(), 4);
}

TEST_F(ColorCache, TheHeadMirrorsTheEntryUsedLast) {
    form_of("maroon");
    form_of("cx102030");
    ColorCacheEntry* head = get_color_cache();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(name_of(head), "cx102030");
    EXPECT_EQ(std::string(head->canonical_code, 16), "CX102030        ");

    ColorCacheEntry* maroon = head->next->next;
    ASSERT_EQ(name_of(maroon), "maroon");
    form_of("maroon");
    EXPECT_EQ(head->name, maroon->name);   // the name block is the entry's
    EXPECT_EQ(head->form, COLOR_FORM_NAMED);
    EXPECT_EQ(std::string(head->canonical_code, 16), std::string(16, ' '));
    EXPECT_EQ(head->next->next, maroon);   // the list keeps its order
    EXPECT_EQ(entries(), 2);
}

TEST_F(ColorCache, ASecondResolutionReadsNoRegistryAndAllocatesNothing) {
    start_with_registry("ACTIVE=mine\nmine/Sky=87CEEB\n");
    mh::Registry& registry = host().service<mh::Registry>();
    const char* texts[] = {"sky", "navy blue", "nothing at all", "cx00ff00", "_STYLE_"};
    for (const char* t : texts) cx_of(t);
    long calls = registry.calls();
    size_t blocks = live_blocks();
    EXPECT_GT(calls, 0);
    for (const char* t : texts) cx_of(t);
    EXPECT_EQ(registry.calls(), calls);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(registry.open_keys(), 0u);
}

TEST_F(ColorCache, UserColorsOfTheActiveSet) {
    start_with_registry(
        "# two sets, one active\n"
        "ACTIVE=Mine\n"
        "mine/RED=123456\n"
        "mine/Midnight Sky=191946\n"
        "other/TEAL=008080\n");
    // A user color wins over the built-in meaning; names match without case.
    EXPECT_EQ(form_of("RED"), COLOR_FORM_USER);
    EXPECT_EQ(cx_of("RED"), "CX123456");
    EXPECT_EQ(cx_of("red"), "CX123456");
    EXPECT_EQ(cx_of("Midnight Sky"), "CX191946");
    // Only the active set counts.
    EXPECT_EQ(form_of("TEAL"), COLOR_FORM_NONE);
    EXPECT_EQ(cx_of("BLUE"), "CX0000FF");

    // A long user name is known by its color's code: the same color.
    int before = entries();
    EXPECT_EQ(form_of("CX191946"), COLOR_FORM_USER);
    EXPECT_EQ(entries(), before);
}

TEST_F(ColorCache, AnActiveSetThatIsMissingGivesNoUserColors) {
    start_with_registry("ACTIVE=gone\nmine/RED=123456\n");
    EXPECT_EQ(cx_of("RED"), "CXFF0000");
    EXPECT_EQ(form_of("RED"), COLOR_FORM_NAMED);
}

TEST_F(ColorCache, StyleIsBlackOnlyInUpperCase) {
    // Either order: the style text must not lend its meaning to _style_.
    for (auto order : {std::make_pair("_STYLE_", "_style_"), std::make_pair("_style_", "_STYLE_")}) {
        start({});
        SCOPED_TRACE(order.first);
        for (const char* t : {order.first, order.second}) {
            bool style = std::strcmp(t, "_STYLE_") == 0;
            ColorValue v{};
            v.model = COLOR_MODEL_RGB_BYTES;
            EXPECT_EQ(parse_color_spec(t, 7, &v), style ? COLOR_FORM_USER : COLOR_FORM_NONE) << t;
            EXPECT_EQ(color_value_bytes(&v)[0], style ? 0 : 105) << t;
        }
    }
}

TEST_F(ColorCache, LongTextsAreKeptAsTheirFirst80Characters) {
    std::string a = "LIGHT BLUE" + std::string(70, ' ') + "first";
    std::string b = "LIGHT BLUE" + std::string(70, ' ') + "second";
    EXPECT_EQ(form_of(a), COLOR_FORM_NAMING_SCHEME);
    EXPECT_EQ(form_of(b), COLOR_FORM_NAMING_SCHEME);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(get_color_cache()->name_length, 80);
}

TEST_F(ColorCache, EmptyTextsGetEntriesOfTheirOwn) {
    EXPECT_EQ(form_of(""), COLOR_FORM_NONE);
    EXPECT_EQ(form_of(""), COLOR_FORM_NONE);
    EXPECT_EQ(entries(), 1);
    // A code in the head never stands for an empty text.
    EXPECT_EQ(form_of("CX00FF00"), COLOR_FORM_CX);
    EXPECT_EQ(form_of(""), COLOR_FORM_NONE);
    EXPECT_EQ(entries(), 2);
}

TEST_F(ColorCache, ACodeInTheHeadStandsOnlyForTextsOfItsLength) {
    EXPECT_EQ(form_of("RGBA00FF80FF"), COLOR_FORM_RGBA);
    // Same 16 first characters, but a longer text: no RGBA code.
    EXPECT_EQ(form_of("RGBA00FF80FF    Z"), COLOR_FORM_NONE);
    EXPECT_EQ(entries(), 2);
}

TEST_F(ColorCache, LivesAboveTheStepAndIsSharedByTheSteps) {
    ColorCacheEntry* head = get_color_cache();
    ASSERT_NE(head, nullptr);
    int32_t index = 0;
    KernelObject* owner = nullptr;
    ASSERT_EQ(find_named_item(&host().program_task().kernel, 0, "__CCH_GRAPH", 11, &index, &owner), 0);
    EXPECT_EQ(owner, &host().top_task().kernel);

    form_of("DARK RED");
    host().end_step();
    host().begin_step();
    size_t blocks = live_blocks();
    EXPECT_EQ(get_color_cache(), head);
    EXPECT_EQ(form_of("DARK RED"), COLOR_FORM_NAMING_SCHEME);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(ColorCache, TheHostFreesItThroughTheCallback) {
    size_t before = host().session_pool().live_blocks();
    for (const char* t : {"red", "RED", "cx010203", "no color", ""}) form_of(t);
    EXPECT_EQ(host().session_pool().live_blocks(), before + 2 + 5 * 2);   // head, index, entries, names

    host().service<mh::NamedItems>().discard(&host().top_task().kernel);
    EXPECT_EQ(host().session_pool().live_blocks(), before);
    EXPECT_EQ(log().find("ERROR"), std::string::npos) << log();
    int32_t index = 0;
    KernelObject* owner = nullptr;
    EXPECT_EQ(find_named_item(&host().top_task().kernel, 0, "__CCH_GRAPH", 11, &index, &owner), HOST_ITEM_ABSENT);
    // A later color makes a new cache.
    EXPECT_EQ(form_of("red"), COLOR_FORM_NAMED);
    EXPECT_EQ(entries(), 1);
}

TEST_F(ColorCache, FreeCallbackWithoutCacheDoesNothing) {
    free_color_cache(nullptr, nullptr);
    free_color_cache(&host().top_task().kernel, nullptr);
    EXPECT_EQ(log(), "");
}

// --fail-alloc N: the cache head is allocation 1, the index 2, an entry 3,
// its name 4.
TEST_F(ColorCache, MemoryFailuresLeaveTheValueAlone) {
    struct {
        long fail;
        const char* report;
        int entries;   // once RED is resolved after the failure
    } const cases[] = {
        {1, "ERROR: The host is out of memory (128 bytes were asked for).", 1},
        {2, "ERROR: The host is out of memory.", 1},
        {3, "ERROR: The host is out of memory.", 1},
        {4, "ERROR: The host is out of memory.", 2},   // the nameless entry stays linked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail);
        mh::HostSettings s;
        s.fail_alloc = c.fail;
        start(s);
        ColorValue v{};
        v.model = COLOR_MODEL_RGB_BYTES;
        v.component[3] = 42;
        EXPECT_EQ(parse_color_spec("RED", 3, &v), COLOR_FORM_NONE);
        EXPECT_EQ(v.component[3], 42);
        EXPECT_NE(log().find(c.report), std::string::npos) << log();
        // The failure is not remembered as a color, and a cache head that
        // could not be made is made by the next lookup.
        EXPECT_EQ(form_of("RED"), COLOR_FORM_NAMED);
        EXPECT_EQ(entries(), c.entries);
    }
}

// The index must give what the walk of the list gives, whatever the order
// in which texts came: names that count case, codes that do not, texts
// that are cut to 80 or carry blanks, user colors whose code another
// entry has too, and entries made again for a text already cached (the
// newer then comes first), over enough texts to grow the index.
TEST_F(ColorCache, TheIndexGivesWhatTheListWalkGives) {
    start_with_registry("ACTIVE=mine\nmine/Sky=87CEEB\nmine/Midnight Sky=191946\nmine/navy=000080\n");
    std::vector<std::string> texts = {
        "Red", "red", "RED", "cx0000ff", "CX0000FF", "Cx0000Ff", "cx0000ff  ", "  cx0000ff", "rgba00ff80ff",
        "RGBA00FF80FF", "a00ff80ff", "A00FF80FF", "", "   ", "_STYLE_", "_style_", "Sky", "sky", "SKY",
        "Midnight Sky", "midnight sky", "CX191946", "cx191946", "navy", "NAVY", "CX000080", "cx87ceeb",
        "GRAY80", "gray80", "no such color", "LIGHT BLUE" + std::string(70, ' ') + "first",
        "LIGHT BLUE" + std::string(70, ' ') + "second", std::string(85, 'q'),
    };
    char code[16];
    for (int k = 0; k < 300; ++k) {
        std::snprintf(code, sizeof code, k % 2 ? "cx%06x" : "CX%06X", (k * 7919) % 0x1000000);
        texts.push_back(k % 3 == 2 ? "light blue " + std::to_string(k) : code);
    }
    uint64_t seed = 12345;
    auto next = [&]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    for (int op = 1; op <= 800; ++op) {
        Key k(texts[next() % texts.size()]);
        if (next() % 5 == 0) {
            // A second entry for a text the cache may know already.
            KernelObject* owner = nullptr;
            ColorCacheEntry* head = get_color_cache(&owner);
            ASSERT_NE(new_cache_entry(head, owner, k.text.data(), k.length, k.work), nullptr);
        } else {
            ColorValue v{};
            v.model = COLOR_MODEL_RGB_BYTES;
            parse_color_spec(k.text.data(), k.length, &v);
        }
        if (op % 100 == 0) {
            SCOPED_TRACE(op);
            expect_lookups_as_the_walk(texts);
        }
    }
    EXPECT_GE(reinterpret_cast<ColorCacheHead*>(get_color_cache())->index.capacity, 512u);
    EXPECT_EQ(log().find("ERROR"), std::string::npos) << log();
}

TEST_F(ColorCache, ANewerEntryWithTheCodeComesBeforeAnOlderName) {
    start_with_registry("ACTIVE=mine\nmine/Midnight Sky=191946\n");
    EXPECT_EQ(form_of("cx191946"), COLOR_FORM_CX);
    EXPECT_EQ(form_of("Midnight Sky"), COLOR_FORM_USER);   // its code is CX191946
    EXPECT_EQ(form_of("blue"), COLOR_FORM_NAMED);
    // The user color is nearer the front of the list than cx191946's entry.
    EXPECT_EQ(form_of("cx191946"), COLOR_FORM_USER);
    EXPECT_EQ(entries(), 3);
}

// Every allocation of a run that grows the index fails in turn: the run
// reports it, every color resolves afterwards as in the normal run, the
// lookups still agree with the walk, and the cache gives back every block.
TEST_F(ColorCache, EveryFailedAllocationLeavesACacheThatWorks) {
    std::vector<std::string> texts = {"red", "Red", "navy blue", "rgba00ff80ff"};
    char code[16];
    for (int k = 0; k < 40; ++k) {
        std::snprintf(code, sizeof code, "cx%06x", k * 40503);
        texts.push_back(code);
        if (k % 10 == 0) texts.push_back(std::string(code) + "  ");   // found by its code
    }
    std::vector<int32_t> forms;
    for (const std::string& t : texts) forms.push_back(form_of(t));
    const long allocations = host().allocations();
    ASSERT_GT(reinterpret_cast<ColorCacheHead*>(get_color_cache())->index.capacity, 64u);

    for (long fail = 1; fail <= allocations; ++fail) {
        SCOPED_TRACE(fail);
        mh::HostSettings s;
        s.fail_alloc = fail;
        start(s);
        size_t before = host().session_pool().live_blocks();
        for (size_t i = 0; i < texts.size(); ++i) {
            int32_t f = form_of(texts[i]);
            EXPECT_TRUE(f == forms[i] || f == COLOR_FORM_NONE) << texts[i];
        }
        EXPECT_NE(log().find("ERROR: The host is out of memory"), std::string::npos) << log();
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(form_of(texts[i]), forms[i]) << texts[i];
        expect_lookups_as_the_walk(texts);
        // No text was cached twice.
        std::set<std::string> names;
        for (ColorCacheEntry* e = get_color_cache()->next; e; e = e->next) {
            if (!e->name) continue;
            EXPECT_TRUE(names.insert(name_of(e)).second) << name_of(e);
        }

        host().service<mh::NamedItems>().discard(&host().top_task().kernel);
        EXPECT_EQ(host().session_pool().live_blocks(), before);
    }
}

// ---------------------------------------------------------------- template codes

TEST_F(ColorCache, UnknownColorsAreReportedAsGiven) {
    mh::HostSettings s;
    s.message_ids = true;
    start(s);
    struct {
        std::string text;
        std::string line;
    } const cases[] = {
        {"nosuchcolor   ", "[854/79] WARNING: The color \"nosuchcolor   \" is not recognized"},
        {"", "[854/79] WARNING: The color \"\" is not recognized"},
        {std::string(85, 'Z'), "The color \"" + std::string(85, 'Z') + "\" is not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host().log().clear();
        EXPECT_EQ(cx_of(c.text), "CX808080");
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
        // Every occurrence is reported, the cache notwithstanding.
        cx_of(c.text);
        EXPECT_NE(log().find(c.line, log().find(c.line) + 1), std::string::npos) << log();
    }
}

TEST_F(ColorCache, CodesAreEightCharactersAndNothingMore) {
    struct {
        const char* text;
        const char* code;
    } const cases[] = {
        {"RED   ", "CXFF0000"},
        {"blue", "CX0000FF"},
        {"#0a0b0c", "CX0A0B0C"},
        {"GRAY80", "CX808080"},
    };
    for (const auto& c : cases) {
        char out[12];
        std::memset(out, '*', sizeof out);
        EXPECT_EQ(color_to_cx(c.text, static_cast<int64_t>(std::strlen(c.text)), out), 0);
        EXPECT_EQ(std::string(out, 12), std::string(c.code) + "****") << c.text;
    }
    EXPECT_EQ(log(), "");
}

}  // namespace
