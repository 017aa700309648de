// Every text of a graph request is written as a JSON string that a parser
// reads back as the same characters, whatever bytes the text holds.
#include <gtest/gtest.h>

#include <string>

#include "graph/json_text.h"

TEST(JsonText, EveryTextBecomesAStringAParserReads) {
    struct Case {
        const char* what;
        std::string text;
        const char* literal;
        bool replaced;
    } cases[] = {
        {"plain text", "GEO.WORLD", "\"GEO.WORLD\"", false},
        {"empty", "", "\"\"", false},
        {"quote and backslash", "a \"b\" c:\\d\\", "\"a \\\"b\\\" c:\\\\d\\\\\"", false},
        {"line ends and tab", "a\nb\r\tc", "\"a\\nb\\r\\tc\"", false},
        {"backspace and form feed", "\b\f", "\"\\b\\f\"", false},
        {"other C0 controls, NUL and DEL", std::string("\0\x01\x1b[\x1f\x7f", 6), "\"\\u0000\\u0001\\u001B[\\u001F\\u007F\"",
         false},
        {"C1 controls and the line separators", "\xc2\x85\xc2\x9b\xe2\x80\xa8\xe2\x80\xa9",
         "\"\\u0085\\u009B\\u2028\\u2029\"", false},
        {"letters of two, three and four bytes", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\xba\"", false},
        {"a Latin-1 byte", "caf\xe9.csv", "\"caf\\uFFFD.csv\"", true},
        {"a stray continuation byte and 0xFF", "\x80x\xff", "\"\\uFFFDx\\uFFFD\"", true},
        {"a character cut at the end", "ab\xe2\x82", "\"ab\\uFFFD\\uFFFD\"", true},
        {"an encoded surrogate", "\xed\xa0\x80", "\"\\uFFFD\\uFFFD\\uFFFD\"", true},
        {"an overlong slash", "\xc0\xaf", "\"\\uFFFD\\uFFFD\"", true},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\"", true},
        {"a quote after a bad byte", "\xe9\"", "\"\\uFFFD\\\"\"", true},
    };
    for (const Case& c : cases) {
        // The flag is set false for each case, so a true left by an earlier case cannot carry
        // over.
        bool replaced = false;
        EXPECT_EQ(mh::json_string(c.text, replaced), c.literal) << c.what;
        EXPECT_EQ(replaced, c.replaced) << c.what;
    }
}
