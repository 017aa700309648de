// Pieces of the procedure run: gradient-legend positions, the overlay
// class, the module-trace option and the template-out file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "core/options.h"
#include "host/host_calls.h"
#include "legends/legend_writers.h"
#include "run/run_steps.h"
#include "step/statement_slots.h"
#include "test_host.h"

namespace {

// A statement with its own option block.
struct Statement {
    // Zeroing the whole statement leaves next null and every other field zero. The keyword field
    // is then blank-padded, and the keyword is copied in without a terminator. The slot vector
    // gets SLOTS_PROC + 1 entries, so any slot index up to SLOTS_PROC is valid. options points
    // into this vector's storage, so the vector must keep its size for as long as the statement is
    // used.
    explicit Statement(const char* keyword) {
        std::memset(&s, 0, sizeof s);
        std::memset(s.keyword, ' ', sizeof s.keyword);
        std::memcpy(s.keyword, keyword, std::strlen(keyword));
        slots.assign(SLOTS_PROC + 1, OptionSlot{});
        s.options = slots.data();
    }
    ParsedStatement s;
    std::vector<OptionSlot> slots;
};

// Positions given to a sequence of GRADLEGEND statements (0: no POSITION=).
std::vector<int> place(const std::vector<int>& given) {
    // One RunLocals is shared by the whole sequence, so each placement sees the ones before it. A
    // zero leaves the slot as the constructor zeroed it, and the value read back is whatever
    // place_gradient_legend stored there.
    RunLocals locals{};
    std::vector<int> out;
    for (int p : given) {
        Statement g("GRADLEGEND");
        if (p) {
            g.slots[SLOT_GRADLEGEND_POSITION].kind = OPTION_NUMBER;
            g.slots[SLOT_GRADLEGEND_POSITION].value.number = p;
        }
        place_gradient_legend(locals, &g.s);
        out.push_back(static_cast<int>(g.slots[SLOT_GRADLEGEND_POSITION].value.number));
    }
    return out;
}

}  // namespace

using RunStepsTest = HostTest;

TEST_F(RunStepsTest, GradientLegendPositions) {
    // Each row gives the requested positions, the positions read back and the count of messages
    // naming POSITION=. For example, {3,0,0} becomes {3,5,1}. In {3,3} the repeated 3 is moved to
    // 5 with one message. In {7,7,7} both repeats move to 5, giving two messages.
    struct Case {
        std::vector<int> given, placed;
        int messages;   // 854/115
    } cases[] = {
        {{0, 0, 0, 0}, {5, 5, 5, 5}, 0},
        {{3, 0, 0}, {3, 5, 1}, 0},
        {{3, 3}, {3, 5}, 1},
        {{0, 5}, {5, 5}, 1},
        {{1, 0}, {1, 5}, 0},
        {{3, 0, 0, 0}, {3, 5, 1, 7}, 0},
        {{7, 7, 7}, {7, 5, 5}, 2},
    };
    for (const Case& c : cases) {
        // The log grows across cases, so only the text added by this case is counted.
        size_t before = log().size();
        EXPECT_EQ(place(c.given), c.placed);
        std::string added = log().substr(before);
        int n = 0;
        // Each search restarts one byte past the previous hit, so every occurrence is counted
        // once.
        for (size_t at = added.find("POSITION="); at != std::string::npos; at = added.find("POSITION=", at + 1)) ++n;
        EXPECT_EQ(n, c.messages) << added;
    }
}

TEST_F(RunStepsTest, OverlayClass) {
    // Per the rows, the result is 1 only where CHOROMAP and SCATTER both follow the procedure
    // statement, in either order and with other statements between them. CHOROMAP with OSM, or
    // SCATTER alone, gives 0.
    struct Case {
        std::vector<const char*> keywords;
        int32_t expected;
    } cases[] = {
        {{"CHOROMAP", "SCATTER", "SCATTER"}, 1},
        {{"SCATTER", "SERIES"}, 0},
        {{"SCATTER"}, 0},
        {{"SCATTER", "KEYLEGEND", "SCATTER", "CHOROMAP", "SCATTER"}, 1},
        {{"TEXT", "TEXT", "BUBBLE"}, 0},
        {{"CHOROMAP", "OSM"}, 0},
    };
    for (const Case& c : cases) {
        // The procedure statement heads the chain, and each keyword statement is linked after it
        // through next.
        Statement proc("TERVO");
        // Holding each Statement through unique_ptr keeps its address fixed while the vector
        // grows. The next links and each statement's options pointer therefore stay valid.
        std::vector<std::unique_ptr<Statement>> chain;
        ParsedStatement* last = &proc.s;
        for (const char* k : c.keywords) {
            chain.push_back(std::make_unique<Statement>(k));
            last->next = &chain.back()->s;
            last = last->next;
        }
        EXPECT_EQ(classify_plot_overlay(&proc.s), c.expected) << c.keywords.size();
    }
}

TEST_F(RunStepsTest, ModuleTraceOption) {
    // Per the rows, the module name matches as a whole word, ignoring case. A trailing * matches
    // any rest of the name, but an inner * does not. =n gives the level, and a later setting for
    // the same name replaces an earlier one.
    struct Case {
        const char* value;   // null: not set
        int expected;
    } cases[] = {
        {nullptr, 0},        {"", 0},
        {"kavtervo", 1},     {"KavTervo", 1},
        {"other kavtervo more", 1},
        {"KAV*", 1},         {"*", 1},
        {"KAVTERVO*", 1},    {"KAVTERVOX", 0},
        {"KAV", 0},          {"K*O", 0},
        {"KAVTERVO=3", 3},   {"KAVTERVO=0", 0},
        {"KAVTERVO OTHER", 1},
        {"KAVTERVO other KAVTERVO=0", 0},
        {"KAVTERVO_X", 0},
    };
    auto& options = host().service<mh::Options>();
    for (const Case& c : cases) {
        if (c.value)
            options.set("TRACEMODULES", c.value);
        else
            options.unset("TRACEMODULES");
        // Clearing the record leaves only the host calls made by this one module_traced call.
        options.trace_calls.clear();
        EXPECT_EQ(module_traced("kavtervo"), c.expected) << (c.value ? c.value : "(not set)");
        // A traced module is expected to make exactly these three option-service calls in this
        // order. An untraced one is expected to make none.
        std::vector<std::string> calls =
            c.expected ? std::vector<std::string>{"state -1", "option 28 1", "state 0"} : std::vector<std::string>{};
        EXPECT_EQ(options.trace_calls, calls) << (c.value ? c.value : "(not set)");
    }
}

namespace {

std::string write_file(HostTest& t, const std::string& text) {
    // Removing any earlier file first means a write that fails cannot leave an old file to be read
    // back.
    std::string path = test_file_path(".tmpl");
    std::remove(path.c_str());
    HostObject* root = nullptr;
    get_root_object(&root);
    write_template_file(root, static_cast<int32_t>(path.size()), path.c_str(), text.data(),
                        static_cast<int32_t>(text.size()));
    (void)t;
    // Binary mode returns the bytes unchanged, so line ends are compared exactly.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(RunStepsTest, TemplateFileLinesAndIndentation) {
    // Per the rows, the output is wrapped in "proc template;" and "run;", with one statement per
    // line. Each open layout level indents the next lines by three blanks, and "endlayout" closes
    // a level before its own line is written.
    struct Case {
        const char* text;
        const char* file;
    } cases[] = {
        {"define statgraph tervo;begingraph /;layout overlaymap;ScatterPlot X=a Y=b;endlayout;endgraph;end;",
         "proc template;\ndefine statgraph tervo;\nbegingraph /;\nlayout overlaymap;\n   ScatterPlot X=a Y=b;\n"
         "endlayout;\nendgraph;\nend;\nrun;\n"},
        {"define statgraph tervo;layout overlaymap;a;endlayout;layout GlobalLegend;b;endlayout;end;",
         "proc template;\ndefine statgraph tervo;\nlayout overlaymap;\n   a;\nendlayout;\nlayout GlobalLegend;\n   b;\n"
         "endlayout;\nend;\nrun;\n"},
        // "endlayout" never opens a level; an unmatched one takes the count below 0.
        {"endlayout;layout x;a;end;", "proc template;\nendlayout;\nlayout x;\na;\nend;\nrun;\n"},
        // A title holding "layout " adds a level; text after the last ";" is not written.
        {"EntryTitle \"my layout here\";a;end; trailing",
         "proc template;\nEntryTitle \"my layout here\";\n   a;\n   end;\nrun;\n"},
        // A ";" inside a quoted text or a name literal does not end the statement.
        {"EntryTitle \"a;b\" \"c;\";ScatterPlot X='x;y'n Y=b;end;",
         "proc template;\nEntryTitle \"a;b\" \"c;\";\nScatterPlot X='x;y'n Y=b;\nend;\nrun;\n"},
        {"EntryTitle \"it's;\";end;", "proc template;\nEntryTitle \"it's;\";\nend;\nrun;\n"},
        // A quote that never closes is a plain character.
        {"a \"b;c;end;", "proc template;\na \"b;\nc;\nend;\nrun;\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(write_file(*this, c.text), c.file) << c.text;
    EXPECT_EQ(log(), "");
}

TEST_F(RunStepsTest, TemplateFileIndentsAtMostThirtyBlanks) {
    std::string text;
    // Twelve open levels at three blanks each would be 36 blanks, but the line is expected at 30.
    for (int i = 0; i < 12; ++i) text += "layout x;";
    text += "a;end;";
    std::string file = write_file(*this, text);
    EXPECT_NE(file.find("\n" + std::string(30, ' ') + "a;\n"), std::string::npos) << file;
}

TEST_F(RunStepsTest, TemplateFileThatCannotBeOpenedIsReported) {
    mh::HostSettings s;
    // With message ids on, each report in the log carries its id prefix, which the check below
    // looks for.
    s.message_ids = true;
    start(s);
    HostObject* root = nullptr;
    get_root_object(&root);
    // The folder does not exist, so opening the file fails and the failure is expected in the log.
    const char* path = "/nonexistent-folder/x.tmpl";
    write_template_file(root, static_cast<int32_t>(std::strlen(path)), path, "end;", 4);
    EXPECT_NE(log().find("[860/45] "), std::string::npos) << log();
}
