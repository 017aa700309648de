// Messages, the log, options, symbols and environment values, called as
// the module calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/options.h"
#include "core/text.h"
#include "host/host_calls.h"
#include "test_host.h"

using KernelTest = HostTest;

namespace {

std::string expand(const char* text, ...) {
    va_list args;
    va_start(args, text);
    std::string s = mh::Catalogs::expand(text, args);
    va_end(args);
    return s;
}

}  // namespace

TEST(CatalogText, PlaceholdersTakeTheirArguments) {
    char library[8] = {'D', 'E', 'M', 'O', ' ', ' ', ' ', ' '};
    NameField member{5, {}};
    std::memcpy(member.text, "WORLD", 5);
    std::memset(member.text + 5, ' ', 27);
    EXPECT_EQ(expand("%D has %d rows", library, &member, 7), "DEMO.WORLD has 7 rows");
    EXPECT_EQ(expand("[%T] %s %g%%", 3, "abcdef", "x", 2.5), "[abc] x 2.5%");
    EXPECT_EQ(expand("name %N.", &member), "name WORLD.");
    // %t shows the byte count of the last %T, and takes no argument itself.
    EXPECT_EQ(expand("\"%T\" has %t bytes, more than %d", 6, "\xC3\xA4\xC3\xA4\xC3\xA4", 4), "\"\xC3\xA4\xC3\xA4\xC3\xA4\" has 6 bytes, more than 4");
    EXPECT_EQ(expand("%t, then %T: %t", 2, "ab"), "0, then ab: 2");
    EXPECT_EQ(expand("[%T] %t", 0, "x"), "[] 0");
}

TEST(CatalogText, RejectsMalformedLines) {
    mh::Host host;
    host.log().sink = [](const std::string&) {};
    mh::Catalogs c(host);
    std::string error;
    EXPECT_FALSE(c.load(900, "12 LOUD text\n", error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    EXPECT_TRUE(c.load(900, "# comment\n\n5 NOTE Five %d.\n6 - plain\n", error));
    ASSERT_NE(c.find(900, 5), nullptr);
    EXPECT_EQ(c.find(900, 5)->level, "NOTE");
    EXPECT_EQ(c.find(900, 6)->level, "");
}

TEST_F(KernelTest, IssueMessageLogsLevelAndText) {
    issue_message(854, 200, "TERVO");
    EXPECT_NE(log().find("ERROR: The procedure TERVO does not run on this host platform.\n"), std::string::npos);
    issue_message(854, 99999);
    EXPECT_NE(log().find("Message 854/99999 is not in minihost's catalogs."), std::string::npos);
}

TEST_F(KernelTest, MessageIdsComeFirstWhenAsked) {
    mh::HostSettings s;
    s.message_ids = true;
    start(s);
    issue_message(854, 200, "TERVO");
    EXPECT_EQ(log(), "[854/200] ERROR: The procedure TERVO does not run on this host platform.\n");
}

TEST_F(KernelTest, FormatToBufferStaysWithinSize) {
    char buf[8];
    EXPECT_EQ(format_to_buffer(buf, 8, "%g", 1.5), 3);
    EXPECT_STREQ(buf, "1.5");
    EXPECT_EQ(format_to_buffer(buf, 8, "%s", "0123456789"), 7);
    EXPECT_STREQ(buf, "0123456");
}

TEST_F(KernelTest, MessageTextIsCopiedWithItsLength) {
    char buf[10];
    int32_t n = get_message_text(buf, sizeof buf, 854, 200);
    EXPECT_EQ(n, 9);
    EXPECT_STREQ(buf, "The proce");
    EXPECT_LT(get_message_text(buf, sizeof buf, 854, 99999), 0);
}

TEST_F(KernelTest, LogLinesAndText) {
    write_log_line("NOTE: %d apples.", 3);
    write_log_text("%.*s", 5, "hello world");
    EXPECT_EQ(log(), "NOTE: 3 apples.\nhello\n");
}

TEST(LogText, ControlCharactersAreShownEscaped) {
    struct Case {
        std::string text;
        bool keep_tabs;
        const char* shown;
    } cases[] = {
        {"plain text, UTF-8 \xc3\xa4 and a backslash \\", false, "plain text, UTF-8 \xc3\xa4 and a backslash \\"},
        {"a\nb", false, "a\\nb"},
        {"line end\r", false, "line end\\r"},
        {"\r\n", false, "\\r\\n"},
        {"tab\there", false, "tab\\there"},
        {"tab\there", true, "tab\there"},
        {std::string("nul\0byte", 8), false, "nul\\x00byte"},
        {"\x01\x1b[31m\x1f\x7f", false, "\\x01\\x1B[31m\\x1F\\x7F"},
        // C1 controls (NEXT LINE, CSI) and the Unicode line and paragraph
        // separators, which break lines for some readers, as code points.
        {"a\xc2\x85" "b", false, "a\\u0085b"},
        {"\xc2\x9b" "31m\xc2\x80\xc2\x9f", true, "\\u009B31m\\u0080\\u009F"},
        {"x\xe2\x80\xa8y\xe2\x80\xa9", false, "x\\u2028y\\u2029"},
        // The invisible format characters, which reorder or hide the text
        // around them in a terminal: the directional embeddings, overrides
        // and isolates, the marks, the zero-width characters and U+FEFF.
        {"abc\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae" "cba", false,
         "abc\\u202A\\u202B\\u202C\\u202D\\u202E" "cba"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9 \xd8\x9c \xe1\xa0\x8e", true,
         "\\u2066\\u2067\\u2068\\u2069 \\u061C \\u180E"},
        {"a\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x80\x8e\xe2\x80\x8f" "b\xe2\x81\xa0\xe2\x81\xa4\xe2\x81\xaa\xe2\x81\xaf", false,
         "a\\u200B\\u200C\\u200D\\u200E\\u200F" "b\\u2060\\u2064\\u206A\\u206F"},
        {"\xef\xbb\xbfx\xef\xbf\xb9\xef\xbf\xbb", false, "\\uFEFFx\\uFFF9\\uFFFB"},
        // Above U+FFFF, with all their digits: the tag characters, the
        // musical and shorthand format controls.
        {"\xf3\xa0\x80\x81\xf3\xa0\x81\x81\xf3\xa0\x81\xbf|\xf0\x9d\x85\xb3|\xf0\x9b\xb2\xa0|\xf0\x93\x90\xb0", false,
         "\\U000E0001\\U000E0041\\U000E007F|\\U0001D173|\\U0001BCA0|\\U00013430"},
        // Their neighbours are drawn and stay as they are: no-break space,
        // copyright sign, hyphenation point, hair space, superscript zero,
        // soft hyphen (drawn as a hyphen), the Arabic number sign that spans
        // digits, the object replacement character, a map emoji and a
        // variation selector past the tags.
        {"\x7e\xc2\xa0\xc2\xa9\xe2\x80\xa7\xe2\x80\x8a\xe2\x81\xb0\xc2\xad\xd8\x80\xef\xbf\xbc\xf0\x9f\x97\xba\xf3\xa0\x84\x80", false,
         "\x7e\xc2\xa0\xc2\xa9\xe2\x80\xa7\xe2\x80\x8a\xe2\x81\xb0\xc2\xad\xd8\x80\xef\xbf\xbc\xf0\x9f\x97\xba\xf3\xa0\x84\x80"},
        // A byte that is not part of a UTF-8 character (a lone 0x85 reads as
        // NEXT LINE in Latin-1) is shown as a byte; so are the bytes of an
        // encoded surrogate and a cut character.
        {"caf\xe9 \x85 \x80\xff", false, "caf\\xE9 \\x85 \\x80\\xFF"},
        {"\xed\xa0\x80|\xe2\x80", false, "\\xED\\xA0\\x80|\\xE2\\x80"},
        {"", false, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(mh::escape_controls(c.text, c.keep_tabs), c.shown) << c.shown;
}

TEST_F(KernelTest, WhatTheModuleLogsIsOneLineWithTheLevelItIssued) {
    struct Case {
        std::function<void()> issue;
        const char* line;
        size_t errors;
    } cases[] = {
        // A data text in a catalog message stays inside its line.
        {[] { issue_message(854, 200, "A\nERROR: forged"); }, "ERROR: The procedure A\\nERROR: forged does not", 1},
        // The template echo: a newline of a quoted text is shown.
        {[] { write_log_text("%s", "define \"x\nERROR: y\";\n"); }, "define \"x\\nERROR: y\";\n", 1},
        {[] { write_log_text("%1zNAME= is required."); }, "ERROR: NAME= is required.\n", 2},
        {[] { write_log_line("NOTE: Cannot use %s.", "a\rb"); }, "NOTE: Cannot use a\\rb.\n", 2},
        {[] { write_log_line("%s", "ERROR: from data"); }, "ERROR: from data\n", 2},
    };
    for (const Case& c : cases) {
        c.issue();
        EXPECT_NE(log().find(c.line), std::string::npos) << log();
        EXPECT_EQ(host().log().error_lines(), c.errors) << c.line;
    }
    const std::string all = log();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);
}

TEST_F(KernelTest, ReturnCodeAndStatusReports) {
    set_return_code(1012, 0);
    EXPECT_EQ(host().return_code(), 1012);
    report_status(0, static_cast<int32_t>(0x80008001u));
    EXPECT_NE(log().find("0x80008001"), std::string::npos);
    report_out_of_memory(400);
    EXPECT_NE(log().find("out of memory (400 bytes"), std::string::npos);
}

TEST_F(KernelTest, OptionsByNameAndNumber) {
    auto& options = host().service<mh::Options>();
    EXPECT_EQ(get_boolean_option("NLDECSEPARATOR"), 0);
    EXPECT_EQ(set_boolean_option("NLDECSEPARATOR", 1), 0);
    EXPECT_EQ(get_boolean_option("nldecseparator"), 1);
    EXPECT_LT(get_boolean_option("NOSUCHOPTION"), 0);

    options.set("namemode", "ANYTHING-ELSE");
    char buffer[8];
    char* p = buffer;
    int64_t length = 8;
    EXPECT_EQ(get_option_value_by_id(0, 4429, 0, 0, 0, &p, &length, 0, nullptr), 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "ANYTHING");  // truncated to the buffer
    length = 8;
    EXPECT_LT(get_option_value_by_id(0, 1, 0, 0, 0, &p, &length, 0, nullptr), 0);

    const char* text = nullptr;
    int64_t n = -1;
    EXPECT_LT(get_option_text("DEBUG", &text, &n), 0);
    EXPECT_EQ(n, 0);
    options.set("DEBUG", "syn");
    EXPECT_EQ(get_option_text("debug", &text, &n), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(n)), "syn");

    double v = -1;
    EXPECT_EQ(get_option_value_by_name("RUVLANGCHG", 10, &v), 0);
    EXPECT_EQ(v, 0);
    options.set("RUVLANGCHG", "2");
    EXPECT_EQ(get_option_value_by_name("RUVLANGCHG", 10, &v), 0);
    EXPECT_EQ(v, 2);
}

TEST_F(KernelTest, SymbolsAreCopiedAndFreed) {
    void* table = get_symbol_table();
    char* value = nullptr;
    int64_t length = 0;
    size_t before = host().default_pool().live_blocks();
    ASSERT_NE(get_symbol_value(table, "SYSSCPXX", 6, &value, &length, 89, 0), 0);
    EXPECT_EQ(std::string(value, static_cast<size_t>(length)), "LIN X64");
    free_symbol_value(value);
    EXPECT_EQ(host().default_pool().live_blocks(), before);
    EXPECT_EQ(get_symbol_value(table, "NOSUCH", 6, &value, &length, 89, 0), 0);
}

TEST_F(KernelTest, EnvironmentValues) {
    char buf[8];
    int64_t n = -1;
    unsetenv("KAV_TEST_UNSET_VALUE");
    EXPECT_EQ(get_environment_value("KAV_TEST_UNSET_VALUE", 20, buf, 8, &n), static_cast<int32_t>(0x80002011u));
    setenv("KAV_TEST_VALUE", "/a/long/path", 1);
    EXPECT_EQ(get_environment_value("KAV_TEST_VALUE", 14, buf, 8, &n), 0);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(std::string(buf, 8), "/a/long/");
}

TEST_F(KernelTest, UsedFlagIsSetByTheStub) {
    host().context()->used_flags[41] = 0;
    get_symbol_table();
    EXPECT_EQ(host().context()->used_flags[41], 1);
}

TEST_F(KernelTest, PoolsCountBlocksAndFailOnRequest) {
    mh::HostSettings s;
    s.fail_alloc = 2;
    start(s);
    HostAllocator* a = host().context()->default_allocator;
    size_t before = host().default_pool().live_blocks();
    void* b1 = a->allocate(a, 16, ALLOC_BASE | ALLOC_ZERO);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(b1)[15], 0);
    EXPECT_EQ(a->allocate(a, 16, ALLOC_BASE), nullptr);   // the second allocation fails
    EXPECT_EQ(host().default_pool().live_blocks(), before + 1);
    a->free(a, b1, 0, FREE_SIZE_NOT_GIVEN);
    EXPECT_EQ(host().default_pool().live_blocks(), before);
}

TEST_F(KernelTest, TaskChainAndStepRecord) {
    HostContext* ctx = host().context();
    TaskRecord* step = ctx->current_task;
    ASSERT_NE(step, nullptr);
    ASSERT_NE(step->step_link, nullptr);
    EXPECT_EQ(step->step_link->step, &host().step_task().step);
    TaskRecord* program = step->parent;
    TaskRecord* top = program->parent;
    EXPECT_EQ(top->parent, TASK_PARENT_TOP);
    EXPECT_EQ(ctx->top_task_cell, top);
    EXPECT_EQ(step->kernel->parent, program->kernel);
    EXPECT_EQ(program->kernel->parent, top->kernel);
    EXPECT_NE(ctx->task_pool, ctx->default_allocator);
}
