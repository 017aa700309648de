// The color cache, user colors of the registry, and the template codes
// with their message for a text that is no color.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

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
    EXPECT_EQ(host().session_pool().live_blocks(), before + 1 + 5 * 2);   // head, entries, names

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

// --fail-alloc N: the cache head is allocation 1, an entry 2, its name 3.
TEST_F(ColorCache, MemoryFailuresLeaveTheValueAlone) {
    struct {
        long fail;
        const char* report;
    } const cases[] = {
        {1, "ERROR: The host is out of memory (96 bytes were asked for)."},
        {2, "ERROR: The host is out of memory."},
        {3, "ERROR: The host is out of memory."},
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
        if (c.fail == 3) {
            EXPECT_EQ(entries(), 2);   // the nameless entry stays linked
        }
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
