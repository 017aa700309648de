// The language's numbers as minihost reads them wherever a program gives
// one: the statement parser's number tokens and the host statements' values
// share one reader, so that they take the same texts.
#include <gtest/gtest.h>

#include <string>

#include "core/numbers.h"
#include "core/statements.h"
#include "program/program.h"
#include "titles/title_lines.h"
#include "parser/grammar_view.h"
#include "parser/lexer.h"
#include "run/statement_parse.h"
#include "run/titles.h"
#include "test_host.h"

namespace {

struct NumberCase {
    const char* text;
    bool number;
    double value;
    bool lexer_too = true;   // false: blanks, which separate the parser's tokens
};

const NumberCase kCases[] = {
    {"0", true, 0},
    {"12", true, 12},
    {"-5", true, -5},
    {"00012", true, 12},
    {"1.", true, 1},
    {".5", true, 0.5},
    {"-.5", true, -0.5},
    {"1.25", true, 1.25},
    {"1e5", true, 1e5},
    {"1E+5", true, 1e5},
    {"2.5e-3", true, 2.5e-3},
    {"16879714", true, 16879714},
    {"1e-400", true, 0},   // too small for a double: 0, as the parser always read it
    // What C's conversions take and the language does not.
    {"0x10", false, 0},
    {"0X20", false, 0},
    {"0x1p3", false, 0},
    {"inf", false, 0},
    {"-inf", false, 0},
    {"infinity", false, 0},
    {"nan", false, 0},
    {"+5", false, 0},
    {" 12", false, 0, false},
    {"\t12", false, 0, false},
    {"12 ", false, 0, false},
    // Not numbers at all.
    {"", false, 0, false},
    {".", false, 0},
    {"-", false, 0},
    {"--5", false, 0},
    {"5-", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {".e5", false, 0},
    {"1.2.3", false, 0},
    {"1,5", false, 0},
    {"1e400", false, 0},
};

TEST(LanguageNumbers, WholeTexts) {
    for (const NumberCase& c : kCases) {
        double value = -99;
        EXPECT_EQ(mh::read_number(c.text, value), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(LanguageNumbers, WhereANumberEnds) {
    struct Case {
        const char* text;
        size_t end;
        bool integer;
    } cases[] = {
        {"12pt", 2, true},   {"2em", 1, true},    {"1.5e3cm", 5, false}, {"1e-2in", 4, false}, {".5pct", 2, false},
        {"5.", 2, false},    {"0x10", 1, true},   {"x", 0, true},        {".e", 0, true},      {"-5", 0, true},
    };
    for (const Case& c : cases) {
        bool integer = !c.integer;
        EXPECT_EQ(mh::number_end(c.text, 0, &integer), c.end) << c.text;
        if (c.end > 0) {
            EXPECT_EQ(integer, c.integer) << c.text;
        }
    }
    EXPECT_EQ(mh::number_end("-5", 1), 2u);
}

// A plain decimal is a number without its exponent.
TEST(LanguageNumbers, WhereAPlainDecimalEnds) {
    struct Case {
        const char* text;
        size_t end;
    } cases[] = {
        {"15", 2}, {"15.5", 4}, {"15.", 3}, {".5", 2}, {"1e1", 1}, {"2.5E-1", 3}, {".", 0}, {"x", 0}, {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mh::decimal_end(c.text), c.end) << c.text;
}

class LexerNumbersTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        GrammarDescriptor* grammar = build_statement_grammar();
        ASSERT_NE(grammar, nullptr);
        std::string error;
        ASSERT_TRUE(view_.load(grammar, error)) << error;
    }

    // The text as the whole of a statement: one number token, read well.
    bool one_number(const std::string& text, double& value) {
        mh::Lexer lexer(view_, text, 1);
        mh::Token t = lexer.next();
        value = t.number;
        bool number = t.code == TOKEN_INT || t.code == TOKEN_NBR || t.code == TOKEN_TIME || t.code == TOKEN_DATETIME;
        return number && !t.bad && lexer.next().code == TOKEN_ENDJB;
    }

    mh::GrammarView view_;
};

TEST_F(LexerNumbersTest, TheParserTakesTheSameNumbers) {
    for (const NumberCase& c : kCases) {
        if (!c.lexer_too) continue;
        double value = -99;
        EXPECT_EQ(one_number(c.text, value), c.number) << '"' << c.text << '"';
        if (c.number) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
    // The seconds of a time literal are such a number too.
    double value = 0;
    EXPECT_TRUE(one_number("'12:30:15.5't", value));
    EXPECT_EQ(value, 12 * 3600 + 30 * 60 + 15.5);
    EXPECT_FALSE(one_number("'12:30:0x10't", value));
    EXPECT_FALSE(one_number("'12:30:inf't", value));
    // They are plain decimals: no exponent.
    EXPECT_TRUE(one_number("'12:30:10.'t", value));
    EXPECT_EQ(value, 12 * 3600 + 30 * 60 + 10);
    EXPECT_TRUE(one_number("'01JAN1960:00:00:10.5'dt", value));
    EXPECT_EQ(value, 10.5);
    for (const char* t : {"'12:30:1e1't", "'12:30:1E+1't", "'12:30:1.5e0't", "'01JAN1960:00:00:1e1'dt"}) {
        EXPECT_FALSE(one_number(t, value)) << t;
    }
}

// The items of a TITLE statement take the same texts, as one word each.
TEST_F(LexerNumbersTest, TitleItemsTakeTheSameNumbers) {
    host().service<mh::TitleLines>();
    const mh::HostStatementHandler* title = mh::find_host_statement("TITLE");
    ASSERT_NE(title, nullptr);
    for (const NumberCase& c : kCases) {
        if (!c.lexer_too) continue;
        for (const char* unit : {"", "pt"}) {
            const std::string text = std::string("title pad=") + c.text + unit + " \"A\"";
            mh::Program program;
            mh::StatementContext ctx{host(), program, nullptr};
            std::string error;
            const bool taken = (*title)(ctx, mh::Statement{text, 1, 1}, error);
            EXPECT_EQ(taken, c.number && c.value >= 0 && c.value <= 10000) << text << ": " << error;
            if (!taken) continue;
            int32_t number = 1, length = 0, item_bytes = 0;
            const char* line_text = nullptr;
            TitleItem* items = nullptr;
            get_title_line('T', &number, &length, &line_text, &item_bytes, &items);
            ASSERT_NE(items, nullptr) << text;
            EXPECT_EQ(items[0].size.value, c.value) << text;
        }
    }
}

}  // namespace
