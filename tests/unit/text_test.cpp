// Text primitives: lengths, comparisons, searches and field moves of
// (pointer, length) texts and blank-padded fields.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/host_calls.h"
#include "test_host.h"
#include "text/text_primitives.h"

namespace {

// The string is built from exactly n bytes, so fields without a terminator or with embedded NULs
// print whole.
std::string field_of(const char* text, size_t n) { return std::string(text, n); }

// Byte-wise statements of the rules, for the operations that may work on
// whole words.
int64_t reference_trimmed_length(const char* text, int64_t length) {
    if (!text) return 0;
    // A zero or negative length skips the loop, and the check below turns a negative length into
    // 0.
    int64_t n = length;
    while (n > 0 && text[n - 1] == ' ') --n;
    return n > 0 ? n : 0;
}

int64_t reference_compare_padded(const std::string& a, const std::string& b) {
    // The shorter text is read as if blank-extended. The result is the 1-based position of the
    // first differing byte, negative when a's byte is lower. For "AB" vs "AB\x10" at k = 2, a's
    // blank 0x20 is above 0x10, giving +3.
    size_t n = std::max(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        auto x = static_cast<uint8_t>(k < a.size() ? a[k] : ' ');
        auto y = static_cast<uint8_t>(k < b.size() ? b[k] : ' ');
        if (x != y) return x < y ? -static_cast<int64_t>(k + 1) : static_cast<int64_t>(k + 1);
    }
    return 0;
}

// Random texts over an alphabet that makes blanks, bytes below and above the
// blank, and neighbours that differ in the lowest bit (which catch word
// tricks that borrow across bytes) frequent.
std::string random_text(std::mt19937& rng, size_t max_length) {
    // Three blanks out of twelve entries make runs of trailing blanks common. The NUL and 0xF0
    // test the ends of the byte range.
    static const char alphabet[] = {' ', ' ', ' ', '!', 'A', 'B', 'C', '\x10', '\x11', '\xF0', '\0', '\x01'};
    std::uniform_int_distribution<size_t> length(0, max_length);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    // Lengths run from 0 to max_length inclusive, so empty texts occur too.
    std::string s(length(rng), ' ');
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
}

}  // namespace

// ---------------------------------------------------------------- lengths

TEST(TrimmedLength, Cases) {
    // Per the rows, a null text or a length of zero or less gives 0. Otherwise the result is the
    // length up to the last non-blank byte, with inner blanks kept.
    struct Case {
        const char* text;
        int64_t length;
        int64_t expected;
    } cases[] = {
        {"AB  ", 4, 2},
        {"    ", 4, 0},
        {nullptr, 4, 0},
        {"AB", 0, 0},
        {"AB", -3, 0},
        {" A B ", 5, 4},
        {"A                ", 17, 1},          // blanks beyond one word
        {"                 ", 17, 0},
        {"ABCDEFGHIJKLMNOP", 16, 16},          // no blank at all
        {"ABCDEFGH        X", 17, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trimmed_length(c.text, c.length), c.expected) << '"' << (c.text ? c.text : "(null)") << '"';
}

TEST(SafeStrlenAndMinMax, Cases) {
    EXPECT_EQ(safe_strlen(nullptr), 0);
    EXPECT_EQ(safe_strlen(""), 0);
    EXPECT_EQ(safe_strlen("abc"), 3);
    EXPECT_EQ(max_int(3, -4), 3);
    EXPECT_EQ(min_int(3, -4), -4);
    EXPECT_EQ(max_int(INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(min_int(7, 7), 7);
}

// ---------------------------------------------------------------- comparisons

TEST(ComparePadded, Cases) {
    struct Case {
        // Per the rows, a null text counts as length 0 whatever length is passed with it. Bytes
        // compare unsigned, so 0xE9 is above "A".
        const char* a;
        int64_t a_length;
        const char* b;
        int64_t b_length;
        int64_t expected;
    } cases[] = {
        {"ABC", 3, "ABC  ", 5, 0},
        {"ABD", 3, "ABC", 3, 3},
        {"AB", 2, "ABC", 3, -3},
        {"AB\x10", 3, "AB", 2, -3},            // a's byte below the blank that extends b
        {"AB", 2, "AB\x10", 3, 3},             // the blank extending a is the higher
        {"AB   Z", 6, "AB", 2, 6},
        {"ABC", 3, "ABC", 3, 0},
        {"", 0, "", 0, 0},
        {nullptr, 0, "   ", 3, 0},
        {nullptr, 5, "A", 1, -1},              // a null text counts as length 0
        {"A", 1, nullptr, 0, 1},
        {"\xE9", 1, "A", 1, 1},                // bytes are unsigned
        {"ABCDEFGHIJKLMxOP", 16, "ABCDEFGHIJKLMyOP", 16, -14},
        {"X                    Y", 22, "X", 1, 22},
        {"X", 1, "X                    \x01", 22, 22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare_padded(c.a, c.a_length, c.b, c.b_length), c.expected)
            << (c.a ? field_of(c.a, static_cast<size_t>(std::max<int64_t>(c.a_length, 0))) : "(null)") << " vs "
            << (c.b ? field_of(c.b, static_cast<size_t>(c.b_length)) : "(null)");
}

// The word-wise scans agree with the byte-wise rules, at any alignment.
TEST(WordScans, AgreeWithByteWiseRules) {
    // A fixed seed makes a failing round number repeatable.
    std::mt19937 rng(20240611);
    // The area holds at most 7 bytes of offset plus 40 bytes of text.
    std::vector<char> area(128);
    for (int round = 0; round < 20000; ++round) {
        std::string a = random_text(rng, 40);
        std::string b = a;
        // Mostly near-equal pairs, so that differences fall late and in tails.
        switch (round % 4) {
            case 0: b = random_text(rng, 40); break;
            case 1: if (!b.empty()) b[rng() % b.size()] = static_cast<char>(rng()); break;
            case 2: b.resize(rng() % 41, ' '); break;
            case 3: b.append(rng() % 20, ' '); if (rng() % 2) b.push_back(static_cast<char>(rng())); break;
        }
        // An offset of 0 to 7 places a at every position relative to an 8-byte word, while b is
        // read from its own string.
        size_t offset = rng() % 8;
        std::memcpy(area.data() + offset, a.data(), a.size());
        const char* pa = area.data() + offset;
        ASSERT_EQ(trimmed_length(pa, static_cast<int64_t>(a.size())),
                  reference_trimmed_length(a.data(), static_cast<int64_t>(a.size())));
        ASSERT_EQ(compare_padded(pa, static_cast<int64_t>(a.size()), b.data(), static_cast<int64_t>(b.size())),
                  reference_compare_padded(a, b))
            << "round " << round;

        std::string replaced = a;
        // The old byte is taken from a itself so the replacement usually hits something, with a
        // blank used for an empty text.
        char old_byte = a.empty() ? ' ' : a[rng() % a.size()];
        char new_byte = static_cast<char>(rng());
        for (char& c : replaced)
            if (c == old_byte) c = new_byte;
        // replace_char takes the new byte before the old one. It works on the copy in the area,
        // which is then compared with the byte-wise result.
        replace_char(area.data() + offset, static_cast<int32_t>(a.size()), new_byte, old_byte);
        ASSERT_EQ(std::string(area.data() + offset, a.size()), replaced) << "round " << round;
    }
}

TEST_F(HostTest, TextsEqualNocaseSingleByte) {
    // Per the rows, texts of different lengths are never equal, and two empty or null texts are
    // equal. Without multibyte mode, only the folding table's letters are matched, so the two-byte
    // é and É differ.
    struct Case {
        const char* a;
        int32_t a_length;
        const char* b;
        int32_t b_length;
        int32_t expected;
    } cases[] = {
        {"Mapid", 5, "MAPID", 5, 1},
        {"mapid", 5, "mapie", 5, 0},
        {"ABC", 3, "ABC ", 4, 0},              // different lengths are never equal
        {"", 0, "", 0, 1},
        {nullptr, 0, nullptr, 0, 1},
        {"a_1", 3, "A_1", 3, 1},
        {"\xC3\xA9", 2, "\xC3\x89", 2, 0},     // the table folds only what it knows
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts_equal_nocase(c.a, c.a_length, c.b, c.b_length), c.expected)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
}

TEST_F(HostTest, TextsEqualNocaseAsksTheHostForMultibyteText) {
    // Turning on multibyte mode in the host encoding sends the comparison through the host's case
    // folding. The log must stay empty, so no case produces a message.
    host().context()->encoding->multibyte = 1;
    struct Case {
        const char* a;
        const char* b;
        int32_t expected;
    } cases[] = {
        {"\xC3\xA9mile", "\xC3\x89MILE", 1},   // é and É
        {"\xD0\xB4\xD0\xBE\xD0\xBC", "\xD0\x94\xD0\x9E\xD0\x9C", 1},
        {"\xC3\xA9mile", "\xC3\xA8MILE", 0},
        {"abc", "ABD", 0},
        {"\xC3", "\xC3", 1},                   // a lone lead byte stands for itself
        {"\xC3x", "\xC3X", 1},
    };
    for (const Case& c : cases) {
        auto la = static_cast<int32_t>(std::strlen(c.a)), lb = static_cast<int32_t>(std::strlen(c.b));
        EXPECT_EQ(texts_equal_nocase(c.a, la, c.b, lb), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(log(), "");
}

// ---------------------------------------------------------------- searches

TEST(VerifyChars, Cases) {
    // The result is the index of the first byte not in the set, or -1 when every byte is in it,
    // including an empty or null text. An empty or null set stops at index 0.
    struct Case {
        const char* text;
        int64_t length;
        const char* set;
        int64_t set_length;
        int64_t expected;
    } cases[] = {
        {"0123.5", 6, "0123456789.", 11, -1},
        {"12a4", 4, "0123456789", 10, 2},
        {"", 0, "0123456789", 10, -1},
        {nullptr, 3, "0", 1, -1},
        {"12", 2, "", 0, 0},
        {"12", 2, nullptr, 0, 0},
        {"\xF0\xF0\x01", 3, "\xF0", 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verify_chars(c.text, c.length, c.set, c.set_length), c.expected) << (c.text ? c.text : "(null)");
}

TEST(FindCharAndText, Cases) {
    // A null text or a length of zero or less finds nothing, and only the first length bytes are
    // searched. 0xFF is found like any other byte.
    EXPECT_EQ(find_char(nullptr, 5, 'a'), -1);
    EXPECT_EQ(find_char("abc", 0, 'a'), -1);
    EXPECT_EQ(find_char("abc", -1, 'a'), -1);
    EXPECT_EQ(find_char("abcb", 4, 'b'), 1);
    EXPECT_EQ(find_char("abc", 2, 'c'), -1);       // beyond the length
    EXPECT_EQ(find_char("a\xFF", 2, '\xFF'), 1);

    struct Case {
        // A pattern length of -1 measures the pattern up to its NUL, so "ca" is found at 2. A null
        // or empty pattern matches at 0. A match must end within the text length, and embedded
        // NULs match when lengths are given.
        const char* text;
        int32_t length;
        const char* pattern;
        int32_t pattern_length;
        int32_t expected;
    } cases[] = {
        {"abc", 3, "", 0, 0},
        {"", 0, "", 0, 0},
        {"abc", 3, nullptr, -1, 0},
        {"abcabc", 6, "ca", -1, 2},            // counted pattern
        {"abcabc", 6, "bc", 2, 1},
        {"abc", 0, "a", 1, -1},
        {nullptr, 3, "a", 1, -1},
        {"ab", 2, "abc", 3, -1},
        {"aab", 3, "ab", 2, 1},
        {"abcab", 4, "ab", 2, 0},
        {"xxab", 3, "ab", 2, -1},              // a match may not run past the length
        {"a\0b\0c", 5, "b\0c", 3, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_text(c.text, c.length, c.pattern, c.pattern_length), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.pattern ? c.pattern : "(null)");
}

TEST_F(HostTest, TextServicesSearch) {
    // Repeated calls return the same table, and search takes that table as its first argument.
    TextServices* services = get_text_services();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services, get_text_services());
    struct Case {
        const char* text;
        int64_t length;
        const char* pattern;
        int64_t pattern_length;
        int64_t expected;
    } cases[] = {
        {"a&b", 3, "&", 1, 1},
        {"a&b", 3, "\"", 1, -1},
        {"", 0, "%", 1, -1},
        {"a\0%", 3, "%", 1, 2},
        {"abc", 2, "c", 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(services->search(services, c.text, c.length, c.pattern, c.pattern_length), c.expected) << c.text;
}

// The host's comparison reads characters as every other reader of UTF-8 in
// minihost does: a byte that begins no character (an encoded surrogate, an
// overlong form, a cut sequence) is a byte of its own, equal only to itself.
TEST_F(HostTest, EqualIgnoringCaseInUtf8) {
    struct Case {
        std::string a, b;
        int32_t equal;
    } cases[] = {
        {"Stra\xC3\x9F" "e", "STRA\xC3\x9F" "E", 1},
        {"\xC3\xA4pfel", "\xC3\x84PFEL", 1},                       // a umlaut
        {"\xCE\xB1\xCF\x82", "\xCE\x91\xCE\xA3", 1},                 // alpha, final sigma
        {"\xD0\xB6", "\xD0\x96", 1},                               // Cyrillic zhe
        {"\xC3\xA4", "a", 0},
        {"\xED\xA0\x80", "\xED\xA0\x80", 1},                       // the same bytes
        {"\xED\xA0\x80", "\xED\xA0\x81", 0},
        {"\xE0\x80\xAF", "/", 0},                                 // overlong "/"
        {"\xC3", "\xC3\xA4", 0},                                   // cut at the end
        {"\xC3", "\xC3", 1},
        {"ab", "abc", 0},
        {"", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equal_ignore_case_multibyte(c.a.data(), static_cast<int64_t>(c.a.size()), c.b.data(),
                                              static_cast<int64_t>(c.b.size())),
                  c.equal)
            << c.a << " / " << c.b;
}

TEST(FindInNameTable, Cases) {
    // Ten 8-byte entries in ascending padded order, 12 bytes apart.
    const char* names[] = {"AQUA", "BLACK", "BLUE", "BROWN", "CYAN", "GRAY", "GREEN", "RED", "WHITE", "YELLOW"};
    // Entries are 12 bytes apart with 8 blank-padded bytes each. The '#' filler in the gaps shows
    // that only those 8 bytes are read.
    std::vector<char> table(10 * 12, '#');
    for (int i = 0; i < 10; ++i) {
        std::memset(&table[static_cast<size_t>(i) * 12], ' ', 8);
        std::memcpy(&table[static_cast<size_t>(i) * 12], names[i], std::strlen(names[i]));
    }
    // A hit returns the index. A miss returns -(insertion point + 1): "BLACKS" falls between BLACK
    // (1) and BLUE (2), giving -3, and "ZZZ" after all ten gives -11. "red" sorts after every
    // uppercase entry. "RED   " matches because trailing blanks are padding.
    struct Case {
        const char* key;
        int32_t expected;
    } cases[] = {
        {"AQUA", 0}, {"BLUE", 2}, {"RED", 7}, {"YELLOW", 9}, {"RED   ", 7},
        {"AAA", -1},          // before every entry
        {"ZZZ", -11},         // after the last of ten
        {"BLACKS", -3},       // between BLACK and BLUE: insertion point 2
        {"GRAYISH", -7},
        {"red", -11},         // case counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_in_name_table(c.key, safe_strlen(c.key), table.data(), 10, 8, 12), c.expected) << c.key;

    // NUL-terminated entries.
    char counted[4][8] = {"ANT", "BEE", "COW", "DOG"};
    // A width of -1 reads each entry up to its NUL within the 8-byte stride. "CAT" falls before
    // COW at 2, giving -3, and "EEL" after all four gives -5.
    EXPECT_EQ(find_in_name_table("COW", 3, counted[0], 4, -1, 8), 2);
    EXPECT_EQ(find_in_name_table("CAT", 3, counted[0], 4, -1, 8), -3);
    EXPECT_EQ(find_in_name_table("EEL", 3, counted[0], 4, -1, 8), -5);
    EXPECT_EQ(find_in_name_table("ANY", 3, counted[0], 0, -1, 8), -1);   // empty table
    EXPECT_EQ(find_in_name_table("ANT", 3, counted[0], 1, -1, 8), 0);
}

// ---------------------------------------------------------------- field moves

TEST(JustifyField, Cases) {
    struct Case {
        // length is the span from the first to the last non-blank byte, and offset is where that
        // span starts after the move. Centring leaves spare / 2 blanks on the left: "AB     " has
        // 5 spare, giving 2 left and 3 right. Lower-case modes act like upper-case ones. Another
        // letter moves nothing but still sets both outputs.
        const char* field;
        char mode;
        const char* expected;
        int32_t length;
        int32_t offset;
    } cases[] = {
        {"AB    ", 'C', "  AB  ", 2, 2},
        {"AB     ", 'C', "  AB   ", 2, 2},   // the odd spare blank goes to the right
        {"    AB ", 'c', "  AB   ", 2, 2},
        {"AB  ", 'R', "  AB", 2, 2},
        {" A B  ", 'r', "   A B", 3, 3},     // inner blanks belong to the content
        {"  AB", 'L', "AB  ", 2, 0},
        {" ABCD", 'l', "ABCD ", 4, 0},       // overlapping move
        {"ABCD ", 'R', " ABCD", 4, 1},
        {"AB", 'C', "AB", 2, 0},             // full field: nothing moves
        {" AB ", 'X', " AB ", 2, 1},         // other letter: outputs only
        {"    ", 'C', "    ", 0, 0},
        {"", 'C', "", 0, 0},
        {"A         ", 'R', "         A", 1, 9},
        {"         A", 'C', "    A     ", 1, 4},
    };
    for (const Case& c : cases) {
        std::string field = c.field;
        // Starting both outputs at -7 shows whether the call wrote them.
        int32_t length = -7, offset = -7;
        justify_field(field.data(), static_cast<int32_t>(field.size()), c.mode, &length, &offset);
        EXPECT_EQ(field, c.expected) << '"' << c.field << "\" " << c.mode;
        EXPECT_EQ(length, c.length) << '"' << c.field << "\" " << c.mode;
        EXPECT_EQ(offset, c.offset) << '"' << c.field << "\" " << c.mode;

        std::string again = c.field;
        // justify_text makes the same move and returns the content length.
        EXPECT_EQ(justify_text(again.data(), static_cast<int32_t>(again.size()), c.mode), c.length);
        EXPECT_EQ(again, c.expected);
    }
    // Either output may be left out.
    std::string field = "AB  ";
    // Null output pointers are allowed and only skip storing that value.
    justify_field(field.data(), 4, 'R', nullptr, nullptr);
    EXPECT_EQ(field, "  AB");
    int32_t offset = -1;
    justify_field(field.data(), 4, 'C', nullptr, &offset);
    EXPECT_EQ(field, " AB ");
    EXPECT_EQ(offset, 1);
}

TEST(ReplaceChar, Cases) {
    struct Case {
        const char* text;
        char new_byte, old_byte;
        const char* expected;
    } cases[] = {
        {"a b c", '_', ' ', "a_b_c"},
        {"abc", '_', ' ', "abc"},
        {"                  x ", '.', ' ', "..................x."},   // beyond 16 bytes
        {"\xF0\x01\xF0", 'A', '\xF0', "A\x01" "A"},
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        replace_char(s.data(), static_cast<int32_t>(s.size()), c.new_byte, c.old_byte);
        EXPECT_EQ(s, c.expected);
    }
    // A zero or negative length, or a null text, changes nothing.
    std::string s = "a a";
    replace_char(s.data(), 0, '_', ' ');
    replace_char(s.data(), -2, '_', ' ');
    replace_char(nullptr, 3, '_', ' ');
    EXPECT_EQ(s, "a a");
    // A length of 2 limits the work to "a ", so only the first blank is replaced.
    replace_char(s.data(), 2, '_', ' ');   // only within the length
    EXPECT_EQ(s, "a_a");
}

TEST(JoinFields, Cases) {
    // A positive width writes exactly that many bytes, blank-padded. A width of -w writes at most
    // w - 1 bytes of text and then a NUL, with no padding: -6 gives "ABC_D" plus NUL. The result
    // counts text bytes only. The separator goes between pieces, never after the last, and -1
    // means none. Text is cut mid-piece when room runs out.
    struct Case {
        int32_t width, separator, count;
        const char* pieces[3];
        const char* expected;   // the bytes the call may write
        size_t expected_size;
        int32_t result;
    } cases[] = {
        {5, '_', 2, {"ABC", "DE", ""}, "ABC_D", 5, 5},
        {-6, '_', 2, {"ABC", "DE", ""}, "ABC_D\0", 6, 5},
        {10, '_', 2, {"ABC", "DE", ""}, "ABC_DE    ", 10, 6},
        {-10, '_', 2, {"ABC", "DE", ""}, "ABC_DE\0", 7, 6},
        {8, -1, 3, {"AB", "CD", "EF"}, "ABCDEF  ", 8, 6},      // no separator
        {3, '_', 2, {"ABC", "DE", ""}, "ABC", 3, 3},           // no room for the separator
        {4, '_', 2, {"ABC", "DE", ""}, "ABC_", 4, 4},
        {6, ',', 3, {"A", "", "B"}, "A,,B  ", 6, 4},           // an empty piece keeps its separators
        {4, '_', 1, {"AB", "CD", ""}, "AB  ", 4, 2},           // no separator after the last piece
        {3, '_', 0, {"AB", "CD", ""}, "   ", 3, 0},
        {0, '_', 2, {"AB", "CD", ""}, "", 0, 0},
        {-1, '_', 2, {"AB", "CD", ""}, "\0", 1, 0},
    };
    for (const Case& c : cases) {
        char area[16];
        // Filling the area with '#' lets the loop below prove that nothing past the expected bytes
        // is written.
        std::memset(area, '#', sizeof area);
        // All three pieces are always passed, and per the rows only the first count of them are
        // joined.
        int32_t result = join_fields(area, c.width, c.separator, c.count, c.pieces[0], safe_strlen(c.pieces[0]),
                                     c.pieces[1], safe_strlen(c.pieces[1]), c.pieces[2], safe_strlen(c.pieces[2]));
        EXPECT_EQ(result, c.result) << "width " << c.width;
        EXPECT_EQ(std::string(area, c.expected_size), std::string(c.expected, c.expected_size)) << "width " << c.width;
        for (size_t i = c.expected_size; i < sizeof area; ++i) EXPECT_EQ(area[i], '#') << "width " << c.width;
    }
}

TEST(CopyPadded, Cases) {
    // The source is cut to the width or blank-padded to it. A null source counts as empty, and a
    // width of 0 writes nothing.
    struct Case {
        const char* source;
        int32_t source_length, width;
        const char* expected;
    } cases[] = {
        {"ABC", 3, 6, "ABC   "},
        {"ABCDEFG", 7, 4, "ABCD"},
        {"ABC", 0, 4, "    "},
        {nullptr, 3, 2, "  "},
        {"ABC", 3, 0, ""},
    };
    for (const Case& c : cases) {
        char area[12];
        std::memset(area, '#', sizeof area);
        copy_padded(c.source, c.source_length, area, c.width);
        size_t n = std::strlen(c.expected);
        EXPECT_EQ(std::string(area, n), c.expected);
        for (size_t i = n; i < sizeof area; ++i) EXPECT_EQ(area[i], '#');
    }
    // Source and field overlapping, in both directions.
    char forward[] = "..ABCD####";
    // The moves overlap in both directions, and the expected text shows the source read as before
    // the copy.
    copy_padded(forward + 2, 4, forward, 8);
    EXPECT_EQ(std::string(forward, 10), "ABCD    ##");
    char backward[] = "ABCD......";
    copy_padded(backward, 4, backward + 2, 8);
    EXPECT_EQ(std::string(backward, 10), "ABABCD    ");
}

TEST(AllCharsEqual, Cases) {
    // Only the first length bytes are checked, so "YYN" with length 2 passes. An empty or null
    // text gives 1.
    EXPECT_EQ(all_chars_equal('Y', "YYY", 3), 1);
    EXPECT_EQ(all_chars_equal('Y', "YYN", 3), 0);
    EXPECT_EQ(all_chars_equal('Y', "YYN", 2), 1);
    EXPECT_EQ(all_chars_equal('Y', "", 0), 1);
    EXPECT_EQ(all_chars_equal('Y', nullptr, 0), 1);
    EXPECT_EQ(all_chars_equal('\xFF', "\xFF\xFF", 2), 1);
}

TEST(FormatInt, Cases) {
    // The digits, with a leading "-" for negatives, are written and their count returned, with no
    // terminator after them. INT32_MIN prints in full, and 11 characters fit the 16-byte area.
    struct Case {
        int32_t value;
        const char* expected;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {-45, "-45"}, {1000000, "1000000"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        char area[16];
        std::memset(area, '#', sizeof area);
        int32_t n = format_int(c.value, area);
        EXPECT_EQ(std::string(area, static_cast<size_t>(n)), c.expected);
        EXPECT_EQ(area[n], '#') << "no terminator";
    }
}
