// The run's results page: what it makes a link of, how it escapes what the
// program and the data hold, the image map over each picture, and the page
// as a run builds it, from drawn graphs made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_writer.h"
#include "core/host.h"
#include "graph/graph_output.h"
#include "picture/placed_items.h"
#include "program/program.h"
#include "program/results_page.h"
#include "test_host.h"
#include "titles/title_lines.h"

namespace {

namespace fs = std::filesystem;
using mh::PlacedItem;

// Wraps append_html so a case can compare one returned string; keep_tabs passes straight through,
// and by default a tab is shown as the two characters \t like every other control.
std::string html(const std::string& text, bool keep_tabs = false) {
    std::string out;
    mh::append_html(out, text, keep_tabs);
    return out;
}

TEST(ResultsPageText, EveryTextIsEscapedAndShowsItsControlsAsTheLogDoes) {
    // Each case pairs a label, which is printed when the case fails, with the input text and the
    // exact HTML expected. The text is a std::string so that the controls case can give its
    // length, 6, and keep every byte it holds.
    struct Case {
        const char* what;
        std::string text;
        const char* shown;
    } cases[] = {
        {"plain", "Helsinki", "Helsinki"},
        {"markup", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"quotes that would end an attribute", "a\" onmouseover='x'", "a&quot; onmouseover=&#39;x&#39;"},
        {"a reference of its own", "&amp; &#60;", "&amp;amp; &amp;#60;"},
        {"controls", std::string("a\nb\r\x01\x7f", 6), "a\\nb\\r\\x01\\x7F"},
        {"a C1 control and a line separator", "a\xc2\x85<\xe2\x80\xa8", "a\\u0085&lt;\\u2028"},
        {"a byte that is not UTF-8", "caf\xe9 & co", "caf\\xE9 &amp; co"},
        {"letters beyond ASCII", "Bokm\xc3\xa5l \xe2\x82\xac", "Bokm\xc3\xa5l \xe2\x82\xac"},
    };
    for (const Case& c : cases) EXPECT_EQ(html(c.text), c.shown) << c.what;
    EXPECT_EQ(html("a\tb"), "a\\tb");
    // With keep_tabs set, only the tab survives raw; the < after it is still escaped, so keeping
    // tabs never lets markup through.
    EXPECT_EQ(html("a\tb<", true), "a\tb&lt;");
}

TEST(ResultsPageLinks, OnlyHttpHttpsAndMailtoBecomeLinks) {
    // link is what link_of gives back, and refused is whether it marked the value as refused. An
    // empty or all-blank value yields no link and is not refused, so a missing URL is never warned
    // of.
    struct Case {
        const char* what;
        std::string url;
        const char* link;   // "" when none is made
        bool refused;
    } cases[] = {
        {"https", "https://example.org/a?b=1&c=2", "https://example.org/a?b=1&c=2", false},
        {"http in capitals", "HTTP://EXAMPLE.ORG", "HTTP://EXAMPLE.ORG", false},
        {"mailto with blanks around", "  mailto:someone@example.org  ", "mailto:someone@example.org", false},
        {"no value", "", "", false},
        {"only blanks", "   ", "", false},
        {"javascript", "javascript:alert(1)", "", true},
        {"javascript in mixed case", "JavaScript:alert(1)", "", true},
        {"javascript after a blank", " javascript:alert(1)", "", true},
        {"javascript split by a tab", "java\tscript:alert(1)", "", true},
        {"javascript split by a newline", "java\nscript:alert(1)", "", true},
        {"https split by a tab", "ht\ttps://example.org", "", true},
        {"a control before https", "\x01https://example.org", "", true},
        {"a tab before https", "\thttps://example.org", "", true},
        {"a newline inside https", "https://exa\nmple.org", "", true},
        {"a C1 control inside https", "https://exa\xc2\x85mple.org", "", true},
        {"a byte that is not UTF-8", "https://caf\xe9.example", "", true},
        {"data", "data:text/html,<script>alert(1)</script>", "", true},
        {"file", "file:///etc/passwd", "", true},
        {"vbscript", "vbscript:msgbox", "", true},
        {"relative", "tervo-1.json", "", true},
        {"no scheme, another host", "//example.org", "", true},
        {"a full-width h", "\xef\xbd\x88ttps://example.org", "", true},
        {"https spelled short", "https//example.org", "", true},
    };
    // Per the table, blanks around a value are trimmed, as in the mailto case. A tab, newline,
    // control, C1 control, non-UTF-8 byte or full-width letter anywhere, even before or inside
    // http or https, refuses the value, as does any scheme other than http, https and mailto.
    for (const Case& c : cases) {
        // Reset before every call, so a call that leaves the flag alone reads as not refused
        // instead of carrying over the last case.
        bool refused = false;
        EXPECT_EQ(std::string(mh::link_of(c.url, refused)), c.link) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

// Builds one PlacedItem for the image map tests. url defaults to none, row to 1 and plot to PTS,
// and data_set is always WORK.PTS, so refused links are grouped and reported under that data set
// unless a test passes another plot.
PlacedItem item(PlacedItem::Shape shape, std::vector<double> coords, std::string tip, std::string url = "",
                long long row = 1, std::string plot = "PTS") {
    PlacedItem i;
    i.shape = shape;
    i.coords = std::move(coords);
    i.tip = std::move(tip);
    i.url = std::move(url);
    i.plot = std::move(plot);
    i.data_set = "WORK.PTS";
    i.row = row;
    return i;
}

TEST(ResultsPageImageMap, EachTippedOrLinkedItemGetsAnAreaTheLastDrawnFirst) {
    mh::DrawnGraph g;
    g.number = 1;
    // The items are listed in drawing order, and the expected map reverses it. In an HTML map the
    // first matching area wins, so the item drawn on top answers a pointer where areas overlap.
    g.items = {
        item(PlacedItem::Shape::Polygon, {0, 0, 0.2, 0.3, 100.4, 0, 100.3, 0.1, 100.6, 50}, "region: A"),
        item(PlacedItem::Shape::Polygon, {5, 5, 5.2, 5.1, 4.9, 5.3, 6, 5}, "smaller than a pixel"),
        item(PlacedItem::Shape::Rect, {30.7, 20.2, 10.2, 5.9}, "", "https://example.org/r"),
        item(PlacedItem::Shape::Circle, {10.4, 20.5, 2.2}, "city: Oslo\npop: 700,000", "mailto:a@example.org"),
        item(PlacedItem::Shape::Circle, {1, 1, 3}, "", ""),                         // neither: no area
        item(PlacedItem::Shape::Circle, {1, 1}, "too few coordinates"),             // no shape
        item(PlacedItem::Shape::Polygon, {1, 1, 2, 2}, "too few vertices"),
        item(PlacedItem::Shape::Circle, {std::nan(""), 1, 3}, "not a number"),
        item(PlacedItem::Shape::Circle, {1e300, -1e300, 0.1}, "far away"),
    };
    std::string out;
    std::vector<mh::RefusedLinks> refused;
    // Arguments are the graph, the map's name, a byte limit (1 << 20 is far above this map's size)
    // and the list that collects refused links; true means the map was appended.
    ASSERT_TRUE(mh::append_image_map(out, g, "graph-1-map", 1 << 20, refused));
    // Worked numbers: circle {10.4, 20.5, 2.2} rounds its centre to 10,21 and takes its radius up
    // to 3. Rect {30.7, 20.2, 10.2, 5.9} becomes left 10, top 5 (rounded down) and right 31,
    // bottom 21 (rounded up). The first polygon's five vertices round to
    // (0,0),(0,0),(100,0),(100,0),(101,50); repeats are dropped, leaving three. The second polygon
    // is left with (5,5),(6,5), too few, so it has no area. 1e300 is held to one million and
    // radius 0.1 becomes 1.
    EXPECT_EQ(out,
              "<map name=\"graph-1-map\">\n"
              "<area shape=\"circle\" coords=\"1000000,-1000000,1\" title=\"far away\">\n"
              "<area shape=\"circle\" coords=\"10,21,3\" title=\"city: Oslo&#10;pop: 700,000\" "
              "href=\"mailto:a@example.org\" alt=\"city: Oslo&#10;pop: 700,000\">\n"
              "<area shape=\"rect\" coords=\"10,5,31,21\" href=\"https://example.org/r\" alt=\"https://example.org/r\">\n"
              "<area shape=\"poly\" coords=\"0,0,100,0,101,50\" title=\"region: A\">\n"
              "</map>\n");
    // Every link in this graph is mailto or https, so nothing is refused.
    EXPECT_TRUE(refused.empty());
}

TEST(ResultsPageImageMap, AHostileTipOrLinkStaysInsideItsAttribute) {
    mh::DrawnGraph g;
    // The link is https, so it is kept as a link even though it holds quotes and markup. Only
    // escaping keeps it inside its href.
    g.items = {item(PlacedItem::Shape::Circle, {5, 5, 2}, "name: \"><script>alert(1)</script>\nx: '&'",
                    "https://example.org/?q=\"><img src=x onerror=alert(1)>")};
    std::string out;
    std::vector<mh::RefusedLinks> refused;
    ASSERT_TRUE(mh::append_image_map(out, g, "m", 1 << 20, refused));
    // The first < after the map's own tag must open the area, so no text of the item wrote a tag
    // ahead of it.
    EXPECT_EQ(out.find('<', 1), out.find("<area"));
    // The tip's newline becomes &#10; and its quotes, apostrophes, ampersand and angle brackets
    // become references inside title.
    EXPECT_NE(out.find("title=\"name: &quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&#10;x: &#39;&amp;&#39;\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("href=\"https://example.org/?q=&quot;&gt;&lt;img src=x onerror=alert(1)&gt;\""), std::string::npos)
        << out;
}

// The items are set up so the javascript and data links in PTS and the file link in OTHER are
// refused, while the https link stays.
TEST(ResultsPageImageMap, RefusedLinksAreCountedByPlotWithTheirLowestRow) {
    mh::DrawnGraph g;
    g.items = {
        item(PlacedItem::Shape::Circle, {5, 5, 2}, "a", "javascript:one()", 4),
        item(PlacedItem::Shape::Circle, {6, 5, 2}, "", "data:two", 2),     // no tip, no link: no area
        item(PlacedItem::Shape::Circle, {7, 5, 2}, "c", "https://ok.example", 3),
        item(PlacedItem::Shape::Circle, {8, 5, 2}, "d", "file:///x", 9, "OTHER"),
    };
    std::string out;
    std::vector<mh::RefusedLinks> refused;
    ASSERT_TRUE(mh::append_image_map(out, g, "m", 1 << 20, refused));
    // Refusals are grouped by plot. The item without a tip still counts, at row 2, although it
    // gets no area; PTS therefore has count 2, lowest row 2 and that row's URL, even though row 4
    // came first.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].plot, "OTHER");
    EXPECT_EQ(refused[0].count, 1);
    EXPECT_EQ(refused[1].plot, "PTS");
    EXPECT_EQ(refused[1].data_set, "WORK.PTS");
    EXPECT_EQ(refused[1].count, 2);
    EXPECT_EQ(refused[1].first_row, 2);
    EXPECT_EQ(refused[1].first_url, "data:two");
    // A refused item that has a tip still gets an area, with a title and no href, so the page
    // never holds the refused text.
    EXPECT_EQ(out.find("javascript"), std::string::npos);
    EXPECT_EQ(out.find("href=\"data"), std::string::npos);
    EXPECT_NE(out.find("href=\"https://ok.example\""), std::string::npos);
    // Five lines are expected: <map>, areas for the rows 4, 3 and OTHER items (the row 4 and OTHER
    // ones with title only), and </map>.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;   // map, three areas, end
}

TEST(ResultsPageImageMap, AMapLongerThanTheLimitLeavesNothingBehind) {
    mh::DrawnGraph g;
    for (int i = 0; i < 100; ++i) g.items.push_back(item(PlacedItem::Shape::Circle, {1, 1, 1}, "tip", "javascript:x"));
    std::string out = "before";
    // An existing entry with count 7 shows that a failed append leaves the caller's refusals
    // untouched.
    std::vector<mh::RefusedLinks> refused(1);
    refused[0].plot = "PTS";
    refused[0].data_set = "WORK.PTS";
    refused[0].count = 7;
    // A hundred areas cannot fit in 1000 bytes, so the call returns false, out keeps only "before"
    // and the refusals of the map that was dropped are not recorded.
    EXPECT_FALSE(mh::append_image_map(out, g, "m", 1000, refused));
    EXPECT_EQ(out, "before");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].count, 7);
    // Nothing to show is no map at all.
    g.items.assign(3, item(PlacedItem::Shape::Circle, {1, 1, 1}, ""));
    // When no item has a tip or a link, the call returns true and writes nothing, not even an
    // empty <map>.
    EXPECT_TRUE(mh::append_image_map(out, g, "m", 1000, refused));
    EXPECT_EQ(out, "before");
}

// ---------------------------------------------------------------- the page of a run

std::string read(const std::string& path) {
    // Reads the whole file in binary; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own output folder, a started host writing there, and kProgram parsed. A test
// then drives ResultsPage section by section and reads back index.html.
class ResultsPageRun : public HostTest {
protected:
    void SetUp() override {
        // Anything left in the folder by an earlier run is removed first, so an index.html from
        // before cannot pass for this one.
        out_ = test_file_path("-out");
        fs::remove_all(out_);
        mh::HostSettings s;
        s.out_dir = out_;
        start(s);
        std::string error;
        // The program is parsed under a path beside the folder. This is done after start, since
        // parse_program is given no host.
        ASSERT_TRUE(mh::parse_program(out_ + ".prog", kProgram, program_, error)) << error;
    }
    void TearDown() override { fs::remove_all(out_); }

    // Graph k as the renderer leaves it: its description, and what was drawn.
    void render(int k, const std::string& description, std::vector<PlacedItem> items, bool picture = true) {
        auto& settings = host().service<mh::OutputSettings>();
        settings.rendered = k;
        // Resizing to k keeps the descriptions of lower-numbered graphs already set and makes room
        // for index k-1.
        settings.descriptions.resize(static_cast<size_t>(k));
        settings.descriptions[static_cast<size_t>(k - 1)] = description;
        mh::DrawnGraph g;
        g.number = k;
        g.picture = picture ? "tervo-" + std::to_string(k) + ".png" : "";
        g.width = 640;
        g.height = 480;
        g.items = std::move(items);
        host().service<mh::DrawnGraphs>().graphs.push_back(std::move(g));
    }
    std::string written() const { return read(out_ + "/index.html"); }

    static constexpr const char* kProgram =
        "title \"Cities <&> towns\";\n"
        "proc tervo plotdata=pts;\n"
        "   scatter x=x y=y / tip=(name);\n"
        "run;\n";
    std::string out_;
    mh::Program program_;
};

TEST_F(ResultsPageRun, AStepHasItsLinesMessagesByLevelReturnCodeAndGraphs) {
    mh::ResultsPage page(host(), program_);
    // Constructing the page already writes the head and a note that the run has not ended, so a
    // page of a run cut short is still readable.
    EXPECT_EQ(written().substr(0, std::strlen(mh::kResultsPageHead)), mh::kResultsPageHead);
    EXPECT_NE(written().find("The run has not ended"), std::string::npos);
    // Section 0 is headed "Statements outside a step" and section n "Step n". Log lines written
    // after open_section go into that section.
    page.open_section(0);
    page.add_lines(1, 1);
    host().log().line("ERROR: Something <b>bold</b> went wrong.");
    page.open_section(1);
    page.add_lines(2, 4);
    // The level is found after a [854/1] prefix as well. A message with no level gets class line,
    // and the ERROR after [854/2] gets class error.
    host().log().line("[854/1] NOTE: A note.");
    host().log().line("WARNING: A warning.");
    host().log().message("a line of no level", false);
    host().log().message("[854/2] ERROR: an error of the module", true);
    render(1, "The TERVO Procedure", {item(PlacedItem::Shape::Circle, {5, 5, 2}, "name: A")});
    page.add_graphs(1, 1);
    // The expected page marks return code 1012 with class rc-failed.
    page.step_ended(1012);
    page.open_section(2);
    host().log().line("ERROR: Procedure X is not known; only TERVO runs here.");
    // Step 2 ends without step_ended, so it shows "The step did not run." finish replaces the
    // not-ended note with "The run has ended." and closes the page.
    page.finish();

    const std::string p = written();
    // rfind at position 0 is true only when the page begins with the head.
    EXPECT_EQ(p.rfind(mh::kResultsPageHead, 0), 0u);
    EXPECT_EQ(p.find("The run has not ended"), std::string::npos);
    EXPECT_NE(p.find("<p class=\"run\">The run has ended.</p>\n</body>\n</html>\n"), std::string::npos);
    // The template and request links are expected from the graph number alone, tervo-1.tmpl and
    // tervo-1.json; the test writes neither file.
    for (const char* part : {
             "<h2>Statements outside a step</h2>\n<pre class=\"program\"><span class=\"ln\">1</span>"
             "title &quot;Cities &lt;&amp;&gt; towns&quot;;\n</pre>\n"
             "<ul class=\"messages\">\n<li class=\"error\">ERROR: Something &lt;b&gt;bold&lt;/b&gt; went wrong.</li>",
             "<section id=\"step-1\">\n<h2>Step 1</h2>\n<pre class=\"program\"><span class=\"ln\">2</span>proc tervo",
             "<span class=\"ln\">4</span>run;\n</pre>",
             "<li class=\"note\">[854/1] NOTE: A note.</li>\n<li class=\"warning\">WARNING: A warning.</li>\n"
             "<li class=\"line\">a line of no level</li>\n<li class=\"error\">[854/2] ERROR: an error of the module</li>",
             "<p class=\"rc rc-failed\">Return code 1012</p>\n<figure id=\"graph-1\">\n"
             "<div class=\"picture\"><img src=\"tervo-1.png\" width=\"640\" height=\"480\" "
             "alt=\"The TERVO Procedure\" usemap=\"#graph-1-map\"></div>\n<map name=\"graph-1-map\">",
             "(template <a href=\"tervo-1.tmpl\">tervo-1.tmpl</a>, request <a href=\"tervo-1.json\">tervo-1.json</a>)",
             "<section id=\"step-2\">\n<h2>Step 2</h2>\n<ul class=\"messages\">\n<li class=\"error\">ERROR: Procedure X",
             "<p class=\"rc rc-failed\">The step did not run.</p>",
         })
        EXPECT_NE(p.find(part), std::string::npos) << part << "\n" << p;
}

// What minihost says before the run begins (of its command line) stands in
// the first section, by level, before what the first statements say.
TEST_F(ResultsPageRun, MessagesBeforeTheRunOpenTheFirstSection) {
    // These lines reach the log before the page exists. The page must still pick them up, by
    // level, at the top of the first section, without an open_section(0).
    host().log().line("WARNING: The registry file c.reg of --registry has no ACTIVE= line.");
    host().log().line("NOTE: A note <before> the run.");
    host().log().line("ERROR: An error before the run.");
    mh::ResultsPage page(host(), program_);
    page.open_section(1);
    page.add_lines(2, 4);
    host().log().line("NOTE: In the step.");
    page.step_ended(0);
    page.finish();
    const std::string p = written();
    const std::string first =
        "<h2>Statements outside a step</h2>\n<ul class=\"messages\">\n"
        "<li class=\"warning\">WARNING: The registry file c.reg of --registry has no ACTIVE= line.</li>\n"
        "<li class=\"note\">NOTE: A note &lt;before&gt; the run.</li>\n"
        "<li class=\"error\">ERROR: An error before the run.</li>\n</ul>\n</section>\n<section id=\"step-1\">";
    EXPECT_NE(p.find(first), std::string::npos) << p;
    // Matching the first and last occurrence proves the registry warning is on the page only once,
    // not also under step 1.
    EXPECT_EQ(p.find("ACTIVE="), p.rfind("ACTIVE=")) << "said once\n" << p;
    EXPECT_NE(p.find("<li class=\"note\">NOTE: In the step.</li>"), std::string::npos) << p;
}

TEST_F(ResultsPageRun, TheAlternativeTextIsTheDescriptionElseTheFirstTitle) {
    mh::ResultsPage page(host(), program_);
    page.open_section(1);
    // A description of only blanks counts as none, and no title has been set, so graph 1's text
    // falls back to "Graph 1". Without a picture the page says none was written.
    render(1, "  ", {}, false);   // DESCRIPTION=" ", and the host's default title: none to take
    page.add_graphs(1, 1);
    render(2, "Capitals and \"ports\"", {});
    page.add_graphs(2, 2);
    mh::TitleLineInput title;
    title.text = "Area by country";
    // With title 1 set, graph 3's description "The TERVO Procedure" gives way to the title, while
    // graph 2's own description was kept and escaped.
    host().service<mh::TitleLines>().set_line('T', 1, title);
    render(3, "The TERVO Procedure", {});
    page.add_graphs(3, 3);
    page.step_ended(0);
    page.finish();
    const std::string p = written();
    EXPECT_NE(p.find("<p>No picture of graph 1 was written.</p>\n<figcaption>Graph 1: Graph 1 ("), std::string::npos) << p;
    EXPECT_NE(p.find("alt=\"Capitals and &quot;ports&quot;\"></div>"), std::string::npos) << p;
    EXPECT_NE(p.find("alt=\"Area by country\"></div>"), std::string::npos) << p;
}

TEST_F(ResultsPageRun, RefusedLinksGetOneWarningAPlotAndATooLargeMapANote) {
    // The third argument is the page's byte limit.
    mh::ResultsPage page(host(), program_, 20000);
    page.open_section(1);
    std::vector<PlacedItem> items;
    for (int row = 1; row <= 3; ++row)
        items.push_back(item(PlacedItem::Shape::Circle, {5, 5, 2}, "t", "javascript:alert(" + std::to_string(row) + ")",
                             row));
    // The blank before data:x is kept in the warning's quoted URL, so it shows the value as given.
    items.push_back(item(PlacedItem::Shape::Circle, {5, 5, 2}, "t", " data:x", 7, "OTHER"));
    render(1, "d", items);
    page.add_graphs(1, 1);
    // Two thousand areas cannot fit in 20000 bytes, so graph 2 loses its whole map.
    std::vector<PlacedItem> many(2000, item(PlacedItem::Shape::Circle, {5, 5, 2}, "a tip of some length", "javascript:x"));
    render(2, "d", many);
    page.add_graphs(2, 2);
    page.step_ended(0);
    page.finish();
    const std::string log = host().log().contents();
    // PTS's three refused rows make one warning with count 3, giving the lowest row and its URL.
    // OTHER's single row is worded "row 7".
    EXPECT_NE(log.find("WARNING: The results page makes no link of 3 rows, the first row 1 of WORK.PTS of the plot PTS "
                       "in graph 1: \"javascript:alert(1)\" is not an http:, https: or mailto: link.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING: The results page makes no link of row 7 of WORK.PTS of the plot OTHER in graph 1: "
                       "\" data:x\" is not an http:, https: or mailto: link.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("NOTE: The results page leaves out the tips and links of graph 2: with them it would be larger "
                       "than 20000 bytes.\n"),
              std::string::npos)
        << log;
    // Three lines: the two warnings and the note. The refused links of graph 2's dropped map are
    // not warned of.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;   // the map left out makes no link to warn of
    const std::string p = written();
    EXPECT_LE(p.size(), 20000u);
    // Without its map, graph 2's img has no usemap. The note is also listed on the page, since it
    // was logged inside the section.
    EXPECT_NE(p.find("<img src=\"tervo-2.png\" width=\"640\" height=\"480\" alt=\"d\"></div>"), std::string::npos);
    EXPECT_NE(p.find("<li class=\"note\">NOTE: The results page leaves out"), std::string::npos);
}

TEST_F(ResultsPageRun, AGraphWithoutTipsOrLinksLosesNothingOnAFullPage) {
    // The limit is below even the head, yet graph 1, having no tips or links, has no map to drop
    // and causes no note.
    mh::ResultsPage page(host(), program_, 1000);   // less than the page's head
    page.open_section(1);
    render(1, "d", {item(PlacedItem::Shape::Circle, {5, 5, 2}, "", "")});
    page.add_graphs(1, 1);
    render(2, "d", {item(PlacedItem::Shape::Circle, {5, 5, 2}, "a tip")});
    page.add_graphs(2, 2);
    page.finish();
    // The log holds only graph 2's note, with no other message about the page.
    EXPECT_EQ(host().log().contents(), "NOTE: The results page leaves out the tips and links of graph 2: with them it "
                                       "would be larger than 1000 bytes.\n");
}

TEST_F(ResultsPageRun, APageThatCannotBeWrittenIsOneError) {
    // A plain file where the folder should be makes index.html impossible to write.
    std::ofstream(out_) << "a file where the folder should be";
    {
        // The scope ends the page before the log is read, so anything it writes while being
        // destroyed is counted too.
        mh::ResultsPage page(host(), program_);
        page.finish();
    }
    const std::string log = host().log().contents();
    // The reason is the system's text for the failure, here "Not a directory", followed by what to
    // do with --out.
    EXPECT_EQ(log, "ERROR: The results page " + out_ + "/index.html cannot be written: Not a directory. Give --out a "
                   "folder that minihost can write.\n");
    // Construction and finish both write the page, yet only one error line is expected.
    EXPECT_EQ(host().log().error_lines(), 1u);
    fs::remove(out_);
}

}  // namespace
