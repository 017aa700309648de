// Escaping of user texts for quoted strings of the template.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/host_calls.h"
#include "test_host.h"
#include "text/template_escape.h"

namespace {

const std::string Q = "(*ESC*){unicode '0022'x}";
const std::string A = "(*ESC*){unicode '0026'x}";
const std::string P = "(*ESC*){unicode '0025'x}";

std::string text_of(HostString s) {
    const char* text = nullptr;
    int64_t length = 0;
    EXPECT_EQ(get_string_text(nullptr, s, &text, &length), 0);
    return std::string(text ? text : "", static_cast<size_t>(length));
}

std::string reference_escape(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '"' ? Q : c == '&' ? A : c == '%' ? P : std::string(1, c);
    return out;
}

// An allocator in front of the default pool that records every call.
struct RecordingAllocator {
    HostAllocator iface;
    HostAllocator* inner;
    struct Call {
        char kind;   // 'a' allocate, 'f' free
        void* block;
        uint64_t size;
        uint32_t flags;
    };
    std::vector<Call> calls;

    explicit RecordingAllocator(HostAllocator* next) : inner(next) {
        iface.allocate = [](HostAllocator* self, uint64_t size, uint32_t flags) -> void* {
            auto* me = reinterpret_cast<RecordingAllocator*>(self);
            void* block = me->inner->allocate(me->inner, size, flags);
            me->calls.push_back({'a', block, size, flags});
            return block;
        };
        iface.free = [](HostAllocator* self, void* block, uint64_t size, uint32_t flags) {
            auto* me = reinterpret_cast<RecordingAllocator*>(self);
            me->calls.push_back({'f', block, size, flags});
            me->inner->free(me->inner, block, size, flags);
        };
    }
};

// A TextServices object that records the patterns it is asked for.
struct RecordingServices {
    TextServices record;
    TextServices* real;
    std::string patterns;
    std::vector<int64_t> lengths;
};

int64_t recording_search(TextServices* self, const char* text, int64_t length, const char* pattern,
                         int64_t pattern_length) {
    auto* me = reinterpret_cast<RecordingServices*>(self);
    me->patterns.append(pattern, static_cast<size_t>(pattern_length));
    me->lengths.push_back(length);
    return me->real->search(me->real, text, length, pattern, pattern_length);
}

TextServices* no_text_services() { return nullptr; }

}  // namespace

TEST_F(HostTest, EscapeTemplateText) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"\"", Q},
        {"a&b%c", "a" + A + "b" + P + "c"},
        {Q, Q},                                               // already escaped: unchanged
        {"a\0\"b"s, "a\0"s + Q + "b"},                       // NUL is an ordinary byte
        {"it's; (x) \xC3\xA9 <y>", "it's; (x) \xC3\xA9 <y>"},  // nothing else is escaped
        {"\"&%", Q + A + P},
        {"0123456789abcde\"0123456789abcdef%", "0123456789abcde" + Q + "0123456789abcdef" + P},
    };
    for (const Case& c : cases) {
        HostString s = escape_template_text(c.text.data(), static_cast<int64_t>(c.text.size()));
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(text_of(s), c.expected) << c.text;
        EXPECT_EQ(s, make_string(c.expected.data(), static_cast<int64_t>(c.expected.size()))) << c.text;
        EXPECT_EQ(host().default_pool().live_blocks(), 0u) << c.text;
    }
    EXPECT_EQ(text_of(escape_template_text("\"", 1)).size(), 24u);
    EXPECT_EQ(text_of(escape_template_text("a&b%c", 5)).size(), 51u);
    EXPECT_EQ(text_of(escape_template_text(nullptr, 0)), "");
    EXPECT_EQ(log(), "");
}

// One zero-filled block of length + 24 per escape, freed with its size at
// once; none at all for a text without the three characters.
TEST_F(HostTest, EscapeTemplateTextUsesOneBlockOnlyWhenNeeded) {
    RecordingAllocator recorder(host().context()->default_allocator);
    host().context()->default_allocator = &recorder.iface;

    escape_template_text("plain text", 10);
    EXPECT_TRUE(recorder.calls.empty());

    HostString s = escape_template_text("a&b%c", 5);
    EXPECT_EQ(text_of(s), "a" + A + "b" + P + "c");
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].kind, 'a');
    EXPECT_EQ(recorder.calls[0].size, 5u + 2 * 24);
    EXPECT_EQ(recorder.calls[0].flags, 0x2002u);
    EXPECT_EQ(recorder.calls[1].kind, 'f');
    EXPECT_EQ(recorder.calls[1].block, recorder.calls[0].block);
    EXPECT_EQ(recorder.calls[1].size, 5u + 2 * 24);
    EXPECT_EQ(host().default_pool().live_blocks(), 0u);
}

// The cached TextServices object is used; the searches go double quote,
// ampersand, percent sign, each over the whole text, until one is found.
TEST_F(HostTest, EscapeTemplateTextSearchesWithTheCachedServices) {
    RecordingServices services{{&recording_search}, get_text_services(), {}, {}};
    host().context()->text_services = &services.record;

    EXPECT_EQ(text_of(escape_template_text("abcd", 4)), "abcd");
    EXPECT_EQ(services.patterns, "\"&%");
    EXPECT_EQ(services.lengths, (std::vector<int64_t>{4, 4, 4}));

    services.patterns.clear();
    EXPECT_EQ(text_of(escape_template_text("a&b", 3)), "a" + A + "b");
    EXPECT_EQ(services.patterns, "\"&");
}

// Without text services the counting pass alone decides.
TEST_F(HostTest, EscapeTemplateTextWithoutTextServices) {
    host().context()->text_services = nullptr;
    host().context()->tables[2][1] = reinterpret_cast<void*>(&no_text_services);
    EXPECT_EQ(text_of(escape_template_text("50%", 3)), "50" + P);
    EXPECT_EQ(text_of(escape_template_text("50", 2)), "50");
    EXPECT_EQ(host().default_pool().live_blocks(), 0u);
}

// When the block cannot be had, nothing unescaped is handed back: the
// answer is null and the host has reported the memory failure.
TEST_F(HostTest, EscapeTemplateTextWhenTheBlockCannotBeHad) {
    mh::HostSettings settings;
    settings.fail_alloc = 1;
    start(settings);

    EXPECT_EQ(text_of(escape_template_text("no escapes", 10)), "no escapes");   // needs no block
    EXPECT_EQ(escape_template_text("say \"hi\"", 8), nullptr);
    EXPECT_NE(log().find("ERROR: The host is out of memory (56 bytes were asked for)."), std::string::npos) << log();
    EXPECT_EQ(host().default_pool().live_blocks(), 0u);

    EXPECT_EQ(text_of(escape_template_text("say \"hi\"", 8)), "say " + Q + "hi" + Q);   // the next one succeeds
    EXPECT_EQ(host().default_pool().live_blocks(), 0u);
}

// The counting pass may go 16 bytes at a time; the count, seen in the size
// of the block, and the text are the byte-wise ones.
TEST_F(HostTest, EscapeTemplateTextAgreesWithByteWiseEscaping) {
    RecordingAllocator recorder(host().context()->default_allocator);
    host().context()->default_allocator = &recorder.iface;
    std::mt19937 rng(7);
    // With the neighbours that differ from the three in the lowest bit.
    const char alphabet[] = {'a', ' ', '\0', '"', '&', '%', '#', '\'', '$', '\xE9'};
    std::vector<char> area(128);
    for (int round = 0; round < 5000; ++round) {
        std::string text(rng() % 70, ' ');
        for (char& c : text) c = alphabet[rng() % sizeof alphabet];
        size_t offset = rng() % 16;
        std::memcpy(area.data() + offset, text.data(), text.size());
        recorder.calls.clear();
        HostString s = escape_template_text(area.data() + offset, static_cast<int64_t>(text.size()));
        std::string expected = reference_escape(text);
        ASSERT_EQ(text_of(s), expected) << "round " << round;
        size_t escapes = (expected.size() - text.size()) / 23;
        if (escapes == 0) {
            ASSERT_TRUE(recorder.calls.empty()) << "round " << round;
        } else {
            ASSERT_EQ(recorder.calls.size(), 2u) << "round " << round;
            ASSERT_EQ(recorder.calls[0].size, text.size() + 24 * escapes) << "round " << round;
        }
    }
    EXPECT_EQ(host().default_pool().live_blocks(), 0u);
}

// Texts that go where the template expects one word.
TEST(TemplateWord, OnlyOneNameStandsWhereAWordGoes) {
    struct Case {
        const char* text;
        bool word;
    } cases[] = {
        {"circle", true}, {"GraphData1", true}, {"_STYLE_", true}, {"2", true}, {"CX00FF80", true},
        {"#00FF80", true}, {"a_b_9", true},
        {"", false}, {"#", false}, {"##00FF80", false}, {"00#FF80", false}, {"red ;EntryTitle \"x\"", false},
        {"circle)", false}, {"a b", false}, {"a;", false}, {"a/", false}, {"a=b", false}, {"a\"", false},
        {"a'", false}, {"a-b", false}, {"a.b", false}, {"(a", false}, {"a\n", false}, {"caf\xC3\xA9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_template_word(c.text, static_cast<int64_t>(std::strlen(c.text))), c.word) << c.text;
    // Only the given length counts; a NUL inside is no word character.
    EXPECT_TRUE(is_template_word("red;", 3));
    EXPECT_FALSE(is_template_word("re\0d", 4));
}
