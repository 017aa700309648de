// Reading programs: statements, comments, quotes and steps.
#include <gtest/gtest.h>

#include "program/program.h"

namespace {

mh::Program parse(const std::string& text) {
    mh::Program p;
    std::string error;
    EXPECT_TRUE(mh::parse_program("/tmp/t.prog", text, p, error)) << error;
    return p;
}

std::vector<std::string> words(const mh::Step& s) {
    std::vector<std::string> out;
    for (auto& st : s.statements) out.push_back(mh::first_word(st.text));
    return out;
}

}  // namespace

TEST(ProgramReader, SplitsGlobalStatementsAndSteps) {
    mh::Program p = parse(
        "library demo \"data\";\n"
        "/* a comment; with a semicolon */ options debug=\"A;B\";\n"
        "proc tervo mapdata=demo.m;\n"
        "  by year;\n"
        "  choromap pop / mapid=id;\n"
        "  title 'it''s; here';\n"
        "run;\n"
        "proc TERVO plotdata=p; scatter x=a y=b;\n"
        "proc tervo; text x=a y=b text=c;\n");
    ASSERT_EQ(p.items.size(), 5u);
    EXPECT_FALSE(p.items[0].is_step);
    EXPECT_EQ(mh::first_word(p.items[1].global.text), "OPTIONS");
    EXPECT_NE(p.items[1].global.text.find("\"A;B\""), std::string::npos);
    EXPECT_EQ(p.items[1].global.first_line, 2);

    const mh::Step& s1 = p.items[2].step;
    EXPECT_EQ(s1.procedure, "TERVO");
    EXPECT_EQ(words(s1), (std::vector<std::string>{"PROC", "CHOROMAP"}));
    ASSERT_EQ(s1.host_statements.size(), 2u);
    EXPECT_EQ(mh::first_word(s1.host_statements[0].text), "BY");
    EXPECT_NE(s1.host_statements[1].text.find("'it''s; here'"), std::string::npos);
    EXPECT_EQ(s1.first_line, 3);
    EXPECT_EQ(s1.last_line, 7);

    // A step ends at the next PROC, or at the end of the program.
    EXPECT_EQ(words(p.items[3].step), (std::vector<std::string>{"PROC", "SCATTER"}));
    EXPECT_EQ(p.items[3].step.first_line, 8);
    EXPECT_EQ(words(p.items[4].step), (std::vector<std::string>{"PROC", "TEXT"}));
}

TEST(ProgramReader, CommentsSpanningLinesKeepLineNumbers) {
    mh::Program p = parse("/* one\n two\n three */\nproc tervo\n  mapdata=a;\nrun;\n");
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(p.items[0].step.statements[0].first_line, 4);
    EXPECT_EQ(p.items[0].step.statements[0].last_line, 5);
    EXPECT_EQ(p.folder, "/tmp");
}

TEST(ProgramReader, TitleNumbersAreHostStatementsInsideSteps) {
    mh::Program p = parse("proc tervo; title3 'x'; footnote10 'y'; titlex 'z'; run;");
    const mh::Step& s = p.items[0].step;
    EXPECT_EQ(s.host_statements.size(), 2u);
    EXPECT_EQ(words(s), (std::vector<std::string>{"PROC", "TITLEX"}));
}

TEST(ProgramReader, AStatementThatDoesNotBeginWithANameIsKeptAndToldApart) {
    struct Case {
        const char* statement;   // the second line of a program
        const char* error;       // what the host says of it outside a step
    } cases[] = {
        {". title 'x';", "begins with \". title 'x'\", not with a name"},
        {")x;", "begins with \")x\""},
        {"-1;", "begins with \"-1\""},
        {"@abc;", "begins with \"@abc\""},
        {"= 3;", "begins with \"= 3\""},
        {"# keylegend;", "begins with \"# keylegend\""},
        {"'quoted' text;", "begins with \"'quoted' text\""},
        {"\xc3\xa4rea;", "begins with \"\xc3\xa4rea\""},
        {"/* a */ */\n  proc   tervo mapdata=d.regions;",
         "begins with \"*/ proc tervo mapdata=d....\", not with a name; begin each statement with its keyword. "
         "This \"*/\" closes no comment."},
        // At most 24 bytes are shown, cut between characters: the first
        // "\xc3\xa4" would end at byte 25.
        {"\"aaaaaaaaaaaaaaaaaaaaaa\xc3\xa4\xc3\xa4" "b\";", "begins with \"\"aaaaaaaaaaaaaaaaaaaaaa...\""},
        {"\"aaaaaaaaaaaaaaaaaaaaa\xc3\xa4\xc3\xa4" "b\";", "begins with \"\"aaaaaaaaaaaaaaaaaaaaa\xc3\xa4...\""},
        // Blanks after the first 24 bytes are no more text.
        {"@aaaaaaaaaaaaaaaaaaaaaaa   ;", "begins with \"@aaaaaaaaaaaaaaaaaaaaaaa\", not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // A global statement of its own, on the line where its text begins.
        mh::Program p = parse(std::string("title;\n") + c.statement + "\nrun;\n");
        ASSERT_EQ(p.items.size(), 3u);
        const mh::Statement& s = p.items[1].global;
        EXPECT_FALSE(p.items[1].is_step);
        EXPECT_EQ(s.first_line, 2);
        const std::string error = mh::not_a_name_error(s);
        EXPECT_EQ(error.rfind("ERROR: The statement on line 2 ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Inside a step it goes to the module's parser with the statements.
        mh::Program q = parse(std::string("proc tervo;\n") + c.statement + "\nrun;\n");
        ASSERT_EQ(q.items.size(), 1u);
        ASSERT_EQ(q.items[0].step.statements.size(), 2u);
        EXPECT_EQ(q.items[0].step.statements[1].first_line, 2);
    }
    // Blank statements are still nothing at all.
    mh::Program p = parse("title; ; /* only a comment */ ;\n;");
    EXPECT_EQ(p.items.size(), 1u);
}

TEST(ProgramReader, UnterminatedCommentOrStringIsAnErrorNamingFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"proc tervo;\n/* never\nclosed", "ends inside a comment that begins on line 2"},
        {"options a=1;\n\ntitle 'open;\nrun;", "ends inside a quoted string that begins on line 3"},
        {"title \"a\"\"", "ends inside a quoted string that begins on line 1"},
    };
    for (const Case& c : cases) {
        mh::Program p;
        std::string error;
        EXPECT_FALSE(mh::parse_program("dir/bad.prog", c.text, p, error));
        EXPECT_NE(error.find("dir/bad.prog"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.rfind("ERROR: ", 0), 0u);
    }
}

// A program's texts reach the log, the template and the graph request, so
// its bytes are checked as a data file's are, wherever they stand.
TEST(ProgramReader, TextThatIsNotUtf8IsAnErrorNamingLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;   // empty: the program is read
    } cases[] = {
        {"Latin-1 letter in a quoted text", "proc tervo des=\"caf\xE9\";",
         "ERROR: dir/p.prog, line 1, column 20: the file is not UTF-8 text here. Save it as UTF-8."},
        {"after a UTF-8 letter, in a comment, on line 3", "title \"\xC3\xA9\";\n\n/* \x96 */",
         "ERROR: dir/p.prog, line 3, column 4: the file is not UTF-8 text here. Save it as UTF-8."},
        {"before an unclosed comment", "x\xFF; /* open", "ERROR: dir/p.prog, line 1, column 2: the file is not UTF-8"},
        {"encoded surrogate", "title '\xED\xA0\x80';", "ERROR: dir/p.prog, line 1, column 8: the file is not UTF-8"},
        {"NUL byte", std::string("title 'a\0';", 11), "ERROR: dir/p.prog, line 1, column 9: the file holds a NUL byte."},
        {"letters of two to four bytes and C1 controls", "title \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x97\xBA\xC2\x85\";", ""},
        // A byte-order mark is no part of the first line's columns.
        {"after a byte-order mark", "\xEF\xBB\xBFtitle 'caf\xE9';",
         "ERROR: dir/p.prog, line 1, column 11: the file is not UTF-8 text here."},
    };
    for (const Case& c : cases) {
        mh::Program p;
        std::string error;
        const bool read = mh::parse_program("dir/p.prog", c.text, p, error);
        EXPECT_EQ(read, *c.error == '\0') << c.what << ": " << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
        if (!read) {
            EXPECT_TRUE(p.items.empty()) << c.what;
        }
    }
}

// Editors that save UTF-8 may begin the file with a byte-order mark; the
// program is read as if it were not there, and only there.
TEST(ProgramReader, AByteOrderMarkAtTheStartIsSkipped) {
    mh::Program p = parse("\xEF\xBB\xBFlibrary d \"data\";\nproc tervo mapdata=d.m;\nrun;\n");
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].global.text, "library d \"data\"");
    EXPECT_EQ(p.items[0].global.first_line, 1);
    EXPECT_EQ(p.lines.at(0), "library d \"data\";");   // the echo shows no mark
    EXPECT_EQ(p.items[1].step.first_line, 2);

    // Anywhere else it is a character of the text, not a mark to skip.
    mh::Program q = parse("title 'a';\n\xEF\xBB\xBFtitle2 'b';\n");
    ASSERT_EQ(q.items.size(), 2u);
    EXPECT_EQ(mh::first_word(q.items[1].global.text), "");
    EXPECT_NE(mh::not_a_name_error(q.items[1].global).find("begins with \"\xEF\xBB\xBFtitle2 'b'\""), std::string::npos);
    mh::Program r = parse("\xEF\xBB\xBF\xEF\xBB\xBFtitle 'a';");
    EXPECT_EQ(mh::first_word(r.items.at(0).global.text), "");
}

TEST(ProgramReader, UnreadableFileIsAnError) {
    mh::Program p;
    std::string error;
    EXPECT_FALSE(mh::read_program("/nonexistent/x.prog", p, error));
    EXPECT_NE(error.find("/nonexistent/x.prog cannot be read"), std::string::npos);
}

TEST(ProgramReader, HostTokens) {
    auto t = mh::host_tokens("title2 justify=left height=12pt \"it\"\"s\" 'a''b' x.y;");
    std::vector<std::string> texts;
    for (auto& k : t) texts.push_back(k.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"title2", "justify", "=", "left", "height", "=", "12pt", "it\"s",
                                               "a'b", "x.y", ";"}));
    EXPECT_EQ(t[7].kind, mh::HostToken::String);
    // A number is one word as the language writes it, its exponent's sign
    // and a unit after it included; a sign stands only in front.
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"2.5e-1pt 1e+1 1E+2 -1e-2 .5e3in", {"2.5e-1pt", "1e+1", "1E+2", "-1e-2", ".5e3in"}},
        {"2e 1e+ 1e-pt 2em", {"2e", "1e", "+", "1e", "-pt", "2em"}},
        {"a-b 800x600 1.2.3 5- --5", {"a", "-b", "800x600", "1.2.3", "5", "-", "-", "-5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        for (auto& k : mh::host_tokens(c.text)) words.push_back(k.text);
        EXPECT_EQ(words, c.words) << c.text;
    }
    // Whether a token follows the one before it without a blank.
    auto p = mh::host_tokens("a=kav* x *");
    std::vector<bool> joined;
    for (auto& k : p) joined.push_back(k.joined);
    EXPECT_EQ(joined, (std::vector<bool>{false, true, true, true, false, false}));
}
