// The structure checks of minihost's template compiler, above all that a
// quote left inside a string breaks the template.
#include <gtest/gtest.h>

#include <string>

#include "graph/template_compiler.h"

namespace {

// Wrapping the inner statements in a fixed graph and overlay block, with its closing lines, lets
// each case vary only the statements inside.
std::string frame(const std::string& inner) {
    return "define statgraph tervo;begingraph /;layout overlaymap;" + inner + "endlayout;endgraph;end;";
}

struct CompileCase {
    // what only labels the case in failure messages.
    const char* what;
    std::string text;
    bool compiles;
};

TEST(TemplateCompiler, QuotedStringsStandApart) {
    // The passing rows keep each quoted string apart: followed by a blank, "/", ")" or ";". Name
    // literals ('…'n with a doubled quote) and an escaped quote written as (*ESC*) also compile.
    // The failing rows put a quote inside a string, join two strings inside parentheses, start a
    // string right after a word, or never close one.
    const CompileCase cases[] = {
        {"plain names and titles", frame("ScatterPlot X=a Y=b / name=\"p 50% & q\";"), true},
        {"a name list", frame("DiscreteLegend \"a\" \"b\" / Title=\"T\";"), true},
        {"a title right after a name", frame("DiscreteLegend \"a\"/ title=\"T\";"), true},
        {"a value in parentheses", frame("X / TitleAttrs=( Family=\"Arial\");"), true},
        {"text segments", frame("EntryTitle textattrs=( weight=bold) \"A\" textattrs=( size=3pt) \"B\";"), true},
        {"a name literal", frame("ScatterPlot X='my var'n Y=b;"), true},
        {"a name literal with a doubled quote", frame("RangeAttrVar attrvar=_CLRRESP_ var='it''s'n;"), true},
        {"an escaped quote", frame("EntryTitle \"(*ESC*){unicode '0022'x}\";"), true},
        {"a quote inside a name", frame("ScatterPlot X=a / name=\"a\"b\";"), false},
        {"a quote inside a list name", frame("DiscreteLegend \"x\"y\" /;"), false},
        {"quotes that pair up in a value", frame("X / TitleAttrs=( Family=\"A\" \"B\");"), false},
        {"a string after a word", frame("X / name=a\"b\";"), false},
        {"an unclosed string", frame("EntryTitle \"open;"), false},
    };
    for (const CompileCase& c : cases) {
        mh::CompiledTemplate out;
        std::string why;
        EXPECT_EQ(mh::compile_template_text(c.text, out, why), c.compiles) << c.what << ": " << why;
        if (!c.compiles) {
            // A rejected text must also come with a reason.
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

TEST(TemplateCompiler, BlocksMustPair) {
    // The same output and reason are reused for all three compiles.
    mh::CompiledTemplate out;
    std::string why;
    // An empty statement inside a GlobalLegend layout still compiles. An endlayout without a
    // layout fails, and so do blocks left open at the end.
    EXPECT_TRUE(mh::compile_template_text(frame("layout GlobalLegend;;endlayout;"), out, why)) << why;
    EXPECT_FALSE(mh::compile_template_text("define statgraph tervo;begingraph /;endlayout;end;", out, why));
    EXPECT_FALSE(mh::compile_template_text("define statgraph tervo;begingraph /;", out, why));
}

}  // namespace
