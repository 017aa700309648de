// Input that a careless or hostile user may give: deep and large texts,
// names that would change the template, option values in any case, and
// runs where memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/options.h"
#include "data/data_set.h"
#include "data/data_test_support.h"
#include "graph/graph_output.h"
#include "program_runner.h"

namespace {

// Builds n copies of s, so repeat("ab", 3) is "ababab" and n of 0 gives an empty string. The
// reserve avoids regrowing the buffer for the 100,000 and 266,000 copies used below.
std::string repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Wraps the one comparison in depth pairs of parentheses, so nested(2) is "((pop > 4))". The cases
// below use it to sit exactly at the depth limit and one level past it.
std::string nested(size_t depth) { return repeat("(", depth) + "pop > 4" + repeat(")", depth); }

// ---------------------------------------------------------------- WHERE texts

TEST_F(DataTest, WhereNestingIsLimitedWithAnErrorThatNamesTheLimit) {
    // The pop values 3, 40 and 5 decide the expected row counts. "pop > 4" keeps South and East,
    // giving 2. The long OR of ANDs keeps only East: AND binds tighter, so each term reads as pop
    // between 4 and 10.
    write("p.csv", "name,pop\nNorth,3\nSouth,40\nEast,5\n");
    // The error text has to quote the same number as the constant, so the limit is turned into
    // text once here.
    const std::string limit = std::to_string(mh::kMaxWhereDepth);
    // A rows value of 0 can mark a refusal because every condition that is accepted here matches
    // at least one row.
    struct Case {
        const char* what;
        std::string condition;
        size_t rows;   // 0: refused
    } cases[] = {
        {"parentheses at the limit", nested(mh::kMaxWhereDepth), 2},
        {"one level past it", nested(mh::kMaxWhereDepth + 1), 0},
        {"17,000 parentheses", nested(17000), 0},
        {"NOT at the limit", repeat("not not ", mh::kMaxWhereDepth / 2) + "pop > 4", 2},
        {"90,000 NOT", repeat("not ", 90000) + "pop > 4", 0},
        {"266,000 AND stay one level", "pop > 4" + repeat(" and pop > 4", 266000), 2},
        {"a long OR of ANDs", "pop > 100" + repeat(" or pop > 4 and pop < 10", 50000), 1},
    };
    // Each case opens the member anew with its own WHERE= text. An even number of NOTs keeps the
    // meaning of "pop > 4", so that case still expects 2 rows. A flat chain of 266,000 ANDs must
    // pass, which shows that only nesting counts toward the limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* d = open("p", "where=(" + c.condition + ")");
        // rfind(prefix, 0) == 0 tests that the error starts with the prefix. Failure output shows
        // only the first 200 or last 300 characters, so conditions of this size do not flood the
        // test log.
        if (c.rows == 0) {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(error().rfind("ERROR: The WHERE= condition of WORK.P ", 0), 0u) << error().substr(0, 200);
            EXPECT_NE(error().find("more than " + limit + " levels deep"), std::string::npos)
                << error().substr(error().size() > 300 ? error().size() - 300 : 0);
        } else {
            // ASSERT stops at the first case that fails to open, so read_all is never handed a
            // null member.
            ASSERT_NE(d, nullptr) << error().substr(0, 300);
            EXPECT_EQ(read_all(d).size(), c.rows);
        }
    }
}

// A condition in a view file is checked against the same depth limit. The error then starts with
// the view file's path, line and column instead of the WHERE= prefix.
TEST_F(DataTest, DeepWhereInAViewNamesTheViewFile) {
    write("base.csv", "pop\n1\n");
    write("deep.view", "from base where " + nested(20000) + ";\n");
    EXPECT_EQ(open("deep"), nullptr);
    EXPECT_EQ(error().rfind("ERROR: " + path("deep.view") + ", line 1, column ", 0), 0u) << error().substr(0, 200);
    EXPECT_NE(error().find("levels deep"), std::string::npos);
}

// ---------------------------------------------------------------- column names

TEST_F(DataTest, ColumnNamesFollowTheNamingRuleOfTheNameMode) {
    // An empty says marks a header that must open. STANDARD mode refuses semicolons, spaces, a
    // leading digit and quotes, while ANY accepts them. Both modes cap a name at 32 bytes, counted
    // in bytes: 32 letters open, 33 do not, and 17 letters of two bytes each make 34.
    struct Case {
        const char* header;
        bool any_mode;
        const char* says;   // "" when the member opens
    } cases[] = {
        {"id,P;scatterplot x=LONG y=LAT", false, "\"P;scatterplot x=LONG y=LAT\" breaks the naming rule"},
        {"id,my var", false, "\"my var\" breaks the naming rule"},
        {"id,2nd", false, "\"2nd\" breaks the naming rule"},
        {"id,\"a\"\"b\"", false, "breaks the naming rule"},
        {"_id,Name_2,x9", false, ""},
        {"id,P;scatterplot x=LONG y=LAT", true, ""},
        {"id,my var", true, ""},
        {"id,abcdefghijklmnopqrstuvwxyz0123456", false, "longer than 32 bytes: this one has 33."},
        {"id,abcdefghijklmnopqrstuvwxyz 123456", true, "longer than 32 bytes: this one has 33."},
        // Seventeen letters of two bytes each are 34 bytes.
        {"id,\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", true,
         "longer than 32 bytes: this one has 34."},
        {"id,abcdefghijklmnopqrstuvwxyz012345", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The mode is set for each case because the host is shared by every case in this loop.
        host().service<mh::Options>().set("NAMEMODE", c.any_mode ? "ANY" : "STANDARD");
        std::string header = c.header;
        // The data row gets one field per column: a first "1", then ",1" for each comma. So
        // "_id,Name_2,x9" gets "1,1,1".
        std::string row = "1";
        for (char ch : header)
            if (ch == ',') row += ",1";
        write("n.csv", header + "\n" + row + "\n");
        auto* d = open("n");
        if (*c.says) {
            EXPECT_EQ(d, nullptr);
            EXPECT_EQ(error().rfind("ERROR: " + path("n.csv") + ", line 1, column ", 0), 0u) << error();
            EXPECT_NE(error().find(c.says), std::string::npos) << error();
        } else {
            EXPECT_NE(d, nullptr) << error();
        }
        // The step is ended after each case, before the next case changes NAMEMODE and rewrites
        // n.csv.
        host().end_step();
    }
}

TEST_F(DataTest, SidecarNamesFollowTheSameRule) {
    write("s.csv", "id,pop\n1,2\n");
    write("s.vars.csv", "name,type\npop;x,num\n");
    EXPECT_EQ(open("s"), nullptr);
    EXPECT_EQ(error().rfind("ERROR: " + path("s.vars.csv") + ", line 2, column 1: ", 0), 0u) << error();
    EXPECT_NE(error().find("\"pop;x\" breaks the naming rule"), std::string::npos) << error();
}

// Builds a header v0 to v9999 and two identical rows. The checks expect 10,000 variables, 10000
// for v9999 (one more than the k that named it) and a stored count of 2.
TEST_F(DataTest, TenThousandColumnsLoad) {
    std::string header, row;
    for (int k = 0; k < 10000; ++k) {
        // The first column gets no leading comma.
        header += (k ? ",v" : "v") + std::to_string(k);
        row += (k ? "," : "") + std::to_string(k);
    }
    write("wide.csv", header + "\n" + row + "\n" + row + "\n");
    auto* d = open("wide");
    ASSERT_NE(d, nullptr) << error();
    EXPECT_EQ(get_variable_count(d), 10000);
    EXPECT_EQ(var(d, "v9999"), 10000);
    EXPECT_EQ(attr(d, TABLE_STORED_COUNT), 2);
}

// ---------------------------------------------------------------- programs

const char* const kPlot =
    "proc tervo plotdata=points noautolegend;\n"
    "   openstreetmap;\n"
    "   scatter x=long y=lat;\n"
    "run;\n";

// Each test gets a runner of its own with a two-point points.csv. Tests that need other data
// overwrite the file.
class HostileProgramTest : public ::testing::Test {
protected:
    void SetUp() override { runner_.write("points.csv", "LONG,LAT,NAME\n0,0,a\n1,1,b\n"); }
    ProgramRunner runner_;
};

// The quoted header holds a semicolon and a whole plot statement. Under STANDARD the name is
// refused: the single step ends with a nonzero code and writes an empty template.
TEST_F(HostileProgramTest, AColumnNameCannotAddAPlotStatement) {
    runner_.write("points.csv", "LONG,LAT,\"P;scatterplot x=LONG y=LAT\"\n0,0,1\n");
    ProgramOutcome o = runner_.run(std::string(kPlot));
    EXPECT_NE(o.log.find("\"P;scatterplot x=LONG y=LAT\" breaks the naming rule"), std::string::npos) << o.log;
    ASSERT_EQ(o.codes.size(), 1u);
    EXPECT_NE(o.codes[0], 0);
    EXPECT_EQ(o.template_text(), "");

    // With name mode ANY the name is allowed and stays one name literal.
    o = runner_.run("options namemode=any;\nproc tervo plotdata=points noautolegend;\n"
                    "   openstreetmap;\n   scatter x=long y='P;scatterplot x=LONG y=LAT'n;\nrun;\n");
    // Under ANY the column is written as the name literal 'P;...'n.
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    std::string t = o.template_text();
    EXPECT_NE(t.find(" Y='P;scatterplot x=LONG y=LAT'n"), std::string::npos) << t;
    // "scatterplot x=LONG" must first occur exactly 3 characters (quote, P, semicolon) after the
    // literal's start. So it appears nowhere in the template except inside that literal.
    EXPECT_EQ(t.find("scatterplot x=LONG"), t.find("'P;scatterplot x=LONG") + 3) << t;
}

// The after hook runs on the host once the program has run, so the stored options can be read
// there. Unquoted values are upper-cased, the quoted 'Syn a' keeps its case and space, and the NO
// prefix stores "0".
TEST_F(HostileProgramTest, OptionKeywordsAreStoredUpperCasedAndQuotedValuesAsWritten) {
    runner_.after = [](mh::Host& host) {
        auto& options = host.service<mh::Options>();
        EXPECT_EQ(*options.get("NAMEMODE"), "ANY");
        EXPECT_EQ(*options.get("IMAGEFMT"), "SVG");
        EXPECT_EQ(*options.get("DEBUG"), "Syn a");
        EXPECT_EQ(*options.get("NLDECSEPARATOR"), "0");
    };
    ProgramOutcome o = runner_.run("options namemode=any imagefmt=svg debug='Syn a' nonldecseparator;\n");
    EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << o.log;
    runner_.after = {};
}

// Module patterns as the README writes them: unquoted, with a trailing "*",
// and several in parentheses; the module then echoes its template.
TEST_F(HostileProgramTest, OptionValuesMayBePatternsAndListsInParentheses) {
    // stored is the normalised TRACEMODULES value and echoed says whether the module's template
    // appears in the log. The only case without an echo names nothing that kav* or * would match.
    struct Case {
        const char* statement;
        const char* stored;   // TRACEMODULES after it
        bool echoed;
    } cases[] = {
        {"options tracemodules=kav*;", "KAV*", true},
        {"options tracemodules=(other kav*);", "OTHER KAV*", true},
        {"options tracemodules=('x y' Kavtervo);", "x y KAVTERVO", true},
        {"options tracemodules=*;", "*", true},
        {"options tracemodules=(kav * other);", "KAV * OTHER", true},   // a lone "*" is a pattern of its own
        {"options tracemodules=(other kavtervox);", "OTHER KAVTERVOX", false},
    };
    const std::string step = "proc tervo plotdata=points noautolegend;\n   openstreetmap;\n"
                             "   scatter x=long y=lat;\nrun;\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string stored;
        // The hook writes into stored by reference; it is cleared after the loop, once stored's
        // last use is past.
        runner_.after = [&stored](mh::Host& host) { stored = *host.service<mh::Options>().get("TRACEMODULES"); };
        ProgramOutcome o = runner_.run(std::string(c.statement) + "\n" + step);
        EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << o.log;
        EXPECT_EQ(stored, c.stored);
        // The echo is recognised by a line starting with "define statgraph tervo;".
        EXPECT_EQ(o.log.find("\ndefine statgraph tervo;") != std::string::npos, c.echoed) << o.log;
    }
    runner_.after = {};
}

// Each statement must be refused whole. NAMEMODE stays STANDARD even when namemode=any comes
// before the bad part, and exactly one error line is logged. The GRAPHSIZE cases pin each
// dimension to 1..100000, including a width of 20 digits, too large for a 64-bit integer.
TEST_F(HostileProgramTest, UnknownAndMalformedOptionsAreErrorsThatNameThem) {
    struct Case {
        const char* statement;
        const char* says;
    } cases[] = {
        {"options 42;", "OPTIONS expects option names, not \"42\" (line 1)."},
        {"options nosuch=1;", "The option NOSUCH is not known. Known options: NAMEMODE"},
        {"options nosuch;", "The option NOSUCH is not known."},
        {"options namemode=maybe;", "The option NAMEMODE= takes STANDARD or ANY, not \"MAYBE\" (line 1)."},
        {"options namemode;", "The option NAMEMODE takes a value"},
        {"options graphsize=big;", "The option GRAPHSIZE= takes one or more sizes WIDTHxHEIGHT"},
        // A width or height of 0 is no size, and none may exceed its bound.
        {"options graphsize=0x0;", "The option GRAPHSIZE= takes one or more sizes WIDTHxHEIGHT in pixels, such as "
                                   "800x600, each a whole number from 1 to 100000, not \"0X0\" (line 1)."},
        {"options graphsize=640x0;", "The option GRAPHSIZE= takes one or more sizes"},
        {"options graphsize=100001x480;", "The option GRAPHSIZE= takes one or more sizes"},
        {"options graphsize=99999999999999999999x1;", "The option GRAPHSIZE= takes one or more sizes"},
        {"options graphsize=(800x600 0x10);", "The option GRAPHSIZE= takes one or more sizes"},
        {"options missing='ab';", "The option MISSING= takes one character"},
        {"options imagefmt=;", "The option IMAGEFMT= has no value."},
        {"options namemode=any imagefmt==;", "\"=\" is not a value of the option IMAGEFMT=. Give a name, a quoted"},
        {"options namemode=any tracemodules=();", "The list of TRACEMODULES= is empty."},
        {"options namemode=any tracemodules=(kav* other;", "The list of TRACEMODULES= has no closing parenthesis."},
        {"options namemode=any tracemodules=(kav =);", "\"=\" cannot stand in the list of TRACEMODULES=."},
        {"options imagefmt=png*;", "The option IMAGEFMT= takes a name such as PNG or SVG, not \"PNG*\""},
        {"options nldecseparator=2;", "The option NLDECSEPARATOR= takes 1 or 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The check runs on each program's own host, after that program has run.
        runner_.after = [](mh::Host& host) {
            // A refused statement sets none of its options.
            EXPECT_EQ(*host.service<mh::Options>().get("NAMEMODE"), "STANDARD");
            EXPECT_EQ(host.log().error_lines(), 1u);
        };
        ProgramOutcome o = runner_.run(std::string(c.statement) + "\n");
        EXPECT_NE(o.log.find(std::string("ERROR: ") + c.says), std::string::npos) << o.log;
    }
    runner_.after = {};
}

// Both bounds are inclusive, an upper-case X is accepted, and the sizes reach the output list in
// the order given.
TEST_F(HostileProgramTest, GraphSizesAtTheirBoundsReachTheOutputList) {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    runner_.after = [&sizes](mh::Host& host) { sizes = host.service<mh::OutputSettings>().sizes(); };
    ProgramOutcome o = runner_.run("options graphsize=(1x1 100000X100000);\n");
    runner_.after = {};
    EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << o.log;
    EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {100000, 100000}}));
}

// The sink discards output. The expected counts show how errors are counted. line() counts when
// its text starts with "ERROR:". message() counts only when its flag is true, whatever the text
// says. echo() never counts. An embedded newline or CR is shown as \n or \r, so each call adds
// exactly one log line: eight calls, eight newlines.
TEST_F(HostileProgramTest, ErrorsAreCountedAsIssuedNeverReadFromTheText) {
    mh::Log log;
    log.sink = [](const std::string&) {};
    struct Case {
        std::function<void()> issue;
        size_t errors;    // counted after the call
        const char* line; // what the log now ends with
    } cases[] = {
        {[&] { log.line("NOTE: fine"); }, 0, "NOTE: fine\n"},
        {[&] { log.line("ERROR: one"); }, 1, "ERROR: one\n"},
        {[&] { log.message("[854/212] ERROR: two", true); }, 2, "[854/212] ERROR: two\n"},
        {[&] { log.message("NOTE: x\nERROR: forged", false); }, 2, "NOTE: x\\nERROR: forged\n"},
        {[&] { log.line("WARNING: y\r\nERROR: forged"); }, 2, "WARNING: y\\r\\nERROR: forged\n"},
        {[&] { log.message("ERROR: as data", false); }, 2, "ERROR: as data\n"},
        {[&] { log.echo("1      ERROR: an echoed program line"); }, 2, "1      ERROR: an echoed program line\n"},
        {[&] { log.echo("2      \tchoromap x;\r"); }, 2, "2      \tchoromap x;\\r\n"},
    };
    // Each call is checked against the tail of the log, so a line is matched only where it was
    // just written.
    for (const Case& c : cases) {
        c.issue();
        EXPECT_EQ(log.error_lines(), c.errors) << c.line;
        const std::string& all = log.contents();
        const std::string want = c.line;
        ASSERT_GE(all.size(), want.size());
        EXPECT_EQ(all.substr(all.size() - want.size()), want);
    }
    EXPECT_EQ(std::count(log.contents().begin(), log.contents().end(), '\n'), 8);
}

// OPTIONS and TITLE3 inside a PROC step are still host statements. Their two errors must add to
// the host's error count.
TEST_F(HostileProgramTest, HostStatementErrorsInsideAStepAreCounted) {
    runner_.after = [](mh::Host& host) { EXPECT_GE(host.log().error_lines(), 2u) << host.log().contents(); };
    ProgramOutcome o = runner_.run("proc tervo plotdata=points noautolegend;\n   options 42;\n   title3 bogus=1 'x';\n"
                                   "   scatter x=long y=lat;\nrun;\n");
    runner_.after = {};
    EXPECT_NE(o.log.find("ERROR: OPTIONS expects option names, not \"42\""), std::string::npos) << o.log;
}

TEST_F(HostileProgramTest, EachProgramLineIsEchoedOnceAndTheLogStaysLinear) {
    // 100,000 statements on one line.
    std::string line = repeat("symbol A = \"x\";", 100000);
    ProgramOutcome o = runner_.run(line + "\n" + kPlot);
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log.substr(0, 2000);
    EXPECT_LT(o.log.size(), 2 * line.size() + 10000);
    EXPECT_EQ(o.log.rfind("1      symbol A"), 0u);   // echoed once

    // Lines are echoed in order, also the comment lines between statements.
    o = runner_.run("symbol A = 'x'; symbol B = 'y';\n/* a comment */\nsymbol C = 'z';\n/* the end */\n");
    // Symbol statements log nothing of their own, so the log is exactly the four numbered echoes,
    // comment lines included, in order.
    EXPECT_EQ(o.log, "1      symbol A = 'x'; symbol B = 'y';\n2      /* a comment */\n3      symbol C = 'z';\n"
                     "4      /* the end */\n");
}

// A title of 100,000 bytes must appear unbroken in the template.
TEST_F(HostileProgramTest, AVeryLongTitleIsWrittenWhole) {
    std::string text = repeat("abcdefghij", 10000);
    ProgramOutcome o = runner_.run("title \"" + text + "\";\n" + kPlot);
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log.substr(0, 2000);
    EXPECT_NE(o.template_text().find(text), std::string::npos);
}

// Every allocation of a small run failed in turn: when one of minihost's own
// services runs out, it says so once, and the step ends with the
// out-of-memory return code.
TEST_F(HostileProgramTest, MinihostsOwnFailedAllocationsAreReportedAsOutOfMemory) {
    // fail_alloc = n makes the n-th allocation fail. When the host made fewer than n allocations,
    // that failure never happened and the loop ends; 2000 is only an upper bound. Runs whose
    // failure hit no service of minihost's own are skipped. The others must show one report, the
    // out-of-memory code and a single step.
    const std::string program = "title 'T';\n" + std::string(kPlot);
    int service_failures = 0;
    for (long n = 1; n < 2000; ++n) {
        mh::HostSettings s;
        s.fail_alloc = n;
        long made = 0;
        runner_.after = [&](mh::Host& host) { made = host.allocations(); };
        ProgramOutcome o = runner_.run(program, s);
        if (made < n) break;
        SCOPED_TRACE("allocation " + std::to_string(n));
        const std::string oom = "ERROR: minihost's ";
        size_t at = o.log.find(oom);
        if (at == std::string::npos) continue;
        ++service_failures;
        EXPECT_NE(o.log.find("ran out of memory", at), std::string::npos) << o.log;
        // Searching again from at + 1 proves the report is issued only once.
        EXPECT_EQ(o.log.find(oom, at + 1), std::string::npos) << o.log;
        ASSERT_EQ(o.codes.size(), 1u) << o.log;
        EXPECT_EQ(o.codes[0], mh::kOutOfMemoryReturnCode) << o.log;
    }
    runner_.after = {};
    EXPECT_GT(service_failures, 0);
}

// Every allocation of a run with titles, escapes and colors failed in turn:
// the step either writes what the normal run writes, or it does not end
// with 0 and an ERROR line says why.
TEST_F(HostileProgramTest, AfterAFailedAllocationTheStepNeverEndsWithZeroOnAChangedResult) {
    // The title holds quotes, an ampersand and a percent sign, and colors come from three places.
    // This gives the failing allocation many paths that could alter the template without stopping
    // the step.
    runner_.write("pop.csv", "ID,POP\nA,3\nB,40\n");
    runner_.write("regions.csv", "ID,LONG,LAT\nA,0,0\nA,1,1\nB,2,2\nB,3,3\n");
    const std::string program =
        "title color=red 'Say \"hi\" & 50%';\nfootnote 'F';\n"
        "proc tervo mapdata=regions mapresponsedata=pop noautolegend;\n"
        "   styleattrs datacolors=(red blue) backcolor=green;\n"
        "   choromap pop / mapid=id numlevels=2 colormodel=(red blue);\nrun;\n";
    // The run without failures gives the reference template that every run ending with 0 must
    // match.
    ProgramOutcome normal = runner_.run(program);
    ASSERT_EQ(normal.codes, std::vector<int32_t>{0}) << normal.log;
    const std::string want = normal.template_text();
    int failures = 0;
    // Unbounded: it ends at the first n past the run's last allocation. At least 11 runs must
    // fail, so the check is not met trivially.
    for (long n = 1;; ++n) {
        mh::HostSettings s;
        s.fail_alloc = n;
        long made = 0;
        runner_.after = [&](mh::Host& host) { made = host.allocations(); };
        // The previous run's output is removed so that a template left over from it cannot pass
        // for this run's.
        std::filesystem::remove_all(runner_.dir() + "/out");
        ProgramOutcome o = runner_.run(program, s);
        if (made < n) break;
        SCOPED_TRACE("allocation " + std::to_string(n));
        ASSERT_EQ(o.codes.size(), 1u) << o.log;
        if (o.codes[0] == 0) {
            EXPECT_EQ(o.template_text(), want) << o.log;
        } else {
            ++failures;
            EXPECT_NE(o.log.find("ERROR: "), std::string::npos) << o.log;
        }
    }
    runner_.after = {};
    EXPECT_GT(failures, 10);
}

}  // namespace
