// The picture of a graph, looked at as a reader would: the colours at the
// places where regions, markers and legend swatches stand, its size, its
// titles, and what the log says when a picture cannot be drawn as asked.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/graph_description.h"
#include "picture/placed_items.h"
#include "picture/png_mark.h"
#include "picture/style.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;

// Four unit squares a degree apart: A, B below, C, D above; D has no
// response row.
const char* kMap =
    "id,segment,long,lat\n"
    "A,1,0,0\nA,1,1,0\nA,1,1,1\nA,1,0,1\n"
    "B,1,2,0\nB,1,3,0\nB,1,3,1\nB,1,2,1\n"
    "C,1,0,2\nC,1,1,2\nC,1,1,3\nC,1,0,3\n"
    "D,1,2,2\nD,1,3,2\nD,1,3,3\nD,1,2,3\n";

// Colours are 0xRRGGBB values, the same form that Png::at returns once it drops the alpha byte, so
// they compare directly with probed pixels.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kMagenta = 0xFF00FF, kCyan = 0x00FFFF;

// Owns a cairo image surface read from a PNG file and destroys it on scope exit. Tests probe
// pixels through at() and holds(). Callers check ok() first, because cairo reports a failed load
// through the surface's status rather than by returning null.
struct Png {
    cairo_surface_t* surface = nullptr;
    explicit Png(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // Reads the pixel under (x, y). Fractional coordinates from placed items are truncated, so
    // (120.7, 70.2) reads column 120, row 70.
    uint32_t at(double x, double y) const {
        // Cairo requires a flush before its pixel buffer is read directly; otherwise pending
        // drawing may not be there yet.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        uint32_t v;
        // Each row is `stride` bytes apart and each pixel is 4 bytes. For example, pixel (10, 3)
        // with a stride of 1600 starts at byte 3 * 1600 + 40 = 4840. memcpy reads the 32-bit word
        // in native order, which is how cairo's 32-bit formats store a pixel.
        std::memcpy(&v, data + static_cast<int>(y) * stride + static_cast<int>(x) * 4, 4);
        // The top byte is alpha; the low 24 bits hold red, green and blue.
        return v & 0xFFFFFF;
    }
    // Whether any pixel of the rows [top, bottom) has the colour.
    bool holds(uint32_t color, int top, int bottom) const {
        // The row range is clamped to the image, so callers may pass a top below 0 or a bottom
        // past the height.
        for (int y = std::max(0, top); y < std::min(bottom, height()); ++y)
            for (int x = 0; x < width(); ++x)
                if (at(x, y) == color) return true;
        return false;
    }
};

// Reads the whole file as raw bytes, which gives an empty string when the file cannot be opened.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The centre of a polygon's corners.
std::pair<double, double> centre(const mh::PlacedItem& item) {
    // The corners are the flat x, y pairs in `coords`, in picture pixels with y growing downward.
    // For the test's unit squares, the average of the four corners lies inside the region. For
    // example, (100,50), (140,50), (140,90) and (100,90) give (120, 70).
    double x = 0, y = 0;
    size_t n = item.coords.size() / 2;
    for (size_t i = 0; i < n; ++i) x += item.coords[2 * i], y += item.coords[2 * i + 1];
    return {x / static_cast<double>(n), y / static_cast<double>(n)};
}

// Each test writes its CSV inputs in SetUp, may overwrite some of them, and then runs a program.
// After every run, the `after` hook refreshes `drawn` with the host's graphs, so `drawn` always
// describes the latest run only.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        r.write("map.csv", kMap);
        // With the class ranges below, A's 1 falls in [_MIN_, 3) and is red, B's 5 falls in [3, 7)
        // and is green, and C's 9 falls in [7, _MAX_] and is blue. D has no row.
        r.write("resp.csv", "id,val\nA,1\nB,5\nC,9\n");
        r.write("classes.csv",
                "id,min,max,excludemax,color\ncls,_MIN_,3,1,CXFF0000\ncls,3,7,1,CX00FF00\ncls,7,_MAX_,0,CX0000FF\n");
        // Both points lie in the one-degree gaps between squares, (1.5, 1.5) between all four and
        // (1.5, 0.5) between A and B. Their markers are therefore drawn over the background rather
        // than over a fill.
        r.write("pts.csv", "lon,lat,grp\n1.5,1.5,a\n1.5,0.5,b\n");
        r.write("dmap.csv", "id,value,markercolor\ngrp,a,CXFF00FF\ngrp,b,CX00FFFF\n");
        // Copies the graph list out of the host because the host does not outlive the run.
        r.after = [this](mh::Host& host) { drawn = host.service<mh::DrawnGraphs>().graphs; };
    }
    // Wraps `statements` in a fixed title and a proc line that names all five data sets, placing
    // `options` before them. The statements must end with the ';' of their last statement, because
    // "run;" is appended straight after.
    ProgramOutcome run(const std::string& options, const std::string& statements, mh::HostSettings s = {}) {
        return r.run(options + "title \"Probe\";\n"
                               "proc tervo mapdata=map mapresponsedata=resp plotdata=pts rattrmap=classes dattrmap=dmap;\n" +
                         statements + "run;\n",
                     s);
    }
    // Draws the regions of `statements` (the only placed items, A, B and
    // C) and probes their insides.
    void expect_fills(const std::string& statements, const uint32_t (&fills)[3], const std::string& what) {
        // The note checked below would mean that some statement option was left out of the
        // picture, which would make the probed fills meaningless.
        ProgramOutcome o = run("options graphsize=400x300;\n", statements);
        ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << what << "\n" << o.log;
        EXPECT_EQ(o.log.find("does not show"), std::string::npos) << what << "\n" << o.log;
        Png png(o.out_dir + "/tervo-1.png");
        ASSERT_TRUE(png.ok()) << what;
        // With no scatter in `statements`, only the three regions that have response rows carry
        // placed items, in the order A, B, C that `fills` follows.
        ASSERT_EQ(drawn[0].items.size(), 3u) << what;
        for (size_t i = 0; i < 3; ++i) {
            auto [x, y] = centre(drawn[0].items[i]);
            EXPECT_EQ(png.at(x, y), fills[i]) << what << ": region " << i;
        }
    }
    // A map coloured by range classes, two grouped square markers, and a legend of the map's
    // classes. Several tests reuse it, and it is expected to draw cleanly.
    const std::string kPlots =
        "  choromap val / mapid=id rattrid=cls name=\"regions\" tip=(val);\n"
        "  scatter x=lon y=lat / group=grp attrid=grp markerattrs=(symbol=squarefilled size=10px) tip=(grp) "
        "name=\"pts\";\n"
        "  keylegend \"regions\";\n";
    ProgramRunner r;
    std::vector<mh::DrawnGraph> drawn;
};

TEST_F(PictureTest, RegionsMarkersAndLegendHaveTheColoursOfTheirClassesAndGroups) {
    ProgramOutcome o = run("options graphsize=400x300;\n", kPlots);
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    // The log names the full output path, while the drawn graph records only the file name.
    EXPECT_NE(o.log.find("NOTE: Graph 1 was drawn in " + o.out_dir + "/tervo-1.png."), std::string::npos) << o.log;
    Png png(o.out_dir + "/tervo-1.png");
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.width(), 400);
    EXPECT_EQ(png.height(), 300);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].picture, "tervo-1.png");
    EXPECT_EQ(drawn[0].width, 400);

    // The placed regions are A, B and C (D has no row, so no tip), each
    // with its tip; their insides have their class colours.
    std::vector<const mh::PlacedItem*> regions, markers;
    for (const mh::PlacedItem& item : drawn[0].items)
        (item.plot == "regions" ? regions : markers).push_back(&item);
    ASSERT_EQ(regions.size(), 3u);
    const uint32_t classes[] = {kRed, kGreen, kBlue};
    const char* tips[] = {"val: 1", "val: 5", "val: 9"};
    for (size_t i = 0; i < 3; ++i) {
        auto [x, y] = centre(*regions[i]);
        EXPECT_EQ(png.at(x, y), classes[i]) << "region " << i;
        EXPECT_EQ(regions[i]->tip, tips[i]);
        EXPECT_EQ(regions[i]->data_set, "WORK.RESP");
        // Rows count from 1, in response-data order: A is row 1, B row 2 and C row 3.
        EXPECT_EQ(regions[i]->row, static_cast<long long>(i + 1));
    }
    // D stands right of C and above B: drawn without fill.
    EXPECT_EQ(png.at(centre(*regions[1]).first, centre(*regions[2]).second), 0xFFFFFFu);

    // The markers stand where they are placed, in their groups' colours.
    ASSERT_EQ(markers.size(), 2u);
    const uint32_t groups[] = {kMagenta, kCyan};
    for (size_t i = 0; i < 2; ++i) {
        // Whatever symbol is drawn, a marker's placed item is a circle whose first pair of
        // coordinates is where the marker stands.
        ASSERT_EQ(markers[i]->shape, mh::PlacedItem::Shape::Circle);
        EXPECT_EQ(png.at(markers[i]->coords[0], markers[i]->coords[1]), groups[i]) << "marker " << i;
        EXPECT_EQ(markers[i]->tip, i == 0 ? "grp: a" : "grp: b");
    }
    // Below the map, the legend has a swatch of each class's colour.
    double map_bottom = 0;
    // The largest y among the region corners is the map's lowest edge; the legend is searched from
    // 2 pixels below it to the foot of the picture.
    for (const mh::PlacedItem* p : regions)
        for (size_t k = 1; k < p->coords.size(); k += 2) map_bottom = std::max(map_bottom, p->coords[k]);
    for (uint32_t c : classes) EXPECT_TRUE(png.holds(c, static_cast<int>(map_bottom) + 2, png.height())) << std::hex << c;
    // The title band holds drawn text.
    double map_top = png.height();
    for (const mh::PlacedItem* p : regions)
        for (size_t k = 1; k < p->coords.size(); k += 2) map_top = std::min(map_top, p->coords[k]);
    bool dark = false;
    for (int y = 0; y < static_cast<int>(map_top) - 2 && !dark; ++y)
        for (int x = 0; x < png.width() && !dark; ++x) dark = png.at(x, y) < 0x404040 && (png.at(x, y) & 0xFF) < 0x40;
    EXPECT_TRUE(dark);
}

// The pixel in the middle of a placed polygon's first edge.
std::pair<double, double> first_edge(const mh::PlacedItem& item) {
    // The midpoint of the first two corners lies on the outline. With 6-pixel lines, the stroke
    // covers it whatever side the fill is on.
    return {(item.coords[0] + item.coords[2]) / 2, (item.coords[1] + item.coords[3]) / 2};
}

// The lowest point of the placed items of `plot`: what is drawn below it
// is the legend.
double bottom_of(const std::vector<mh::PlacedItem>& items, const std::string& plot) {
    // Starts at 0 and keeps the largest y. Circle items are markers placed by their centre, so 12
    // pixels are added to reach below their drawn extent before the legend begins.
    double bottom = 0;
    for (const mh::PlacedItem& item : items)
        if (item.plot == plot)
            for (size_t k = 1; k < item.coords.size(); k += 2)
                bottom = std::max(bottom, item.coords[k] + (item.shape == mh::PlacedItem::Shape::Circle ? 12 : 0));
    return bottom;
}

// Attribute maps give fills their colour, and markers, lines and outlines
// their alternate or own colour; the legend shows what the map draws.
TEST_F(PictureTest, AttributeMapsColourFillsAndMarksApartAndTheLegendShowsThem) {
    constexpr uint32_t kYellow = 0xFFFF00, kOrange = 0xFF8000, kPurple = 0x800080;
    // Response kinds x, y, x for A, B, C let the discrete case colour A and C alike and B apart.
    r.write("resp.csv", "id,val,kind\nA,1,x\nB,5,y\nC,9,x\n");
    r.write("pts.csv", "lon,lat,val,grp\n2.5,2.5,1,a\n1.5,1.5,9,b\n");
    r.write("classes.csv",
            "id,min,max,excludemax,color,altcolor\n"
            "cls,_MIN_,3,1,CXFF0000,CX00FF00\ncls,3,_MAX_,0,CX0000FF,CXFF00FF\n");
    r.write("dmap.csv",
            "id,value,fillcolor,linecolor,linethickness,markercolor,markersymbol,markersize\n"
            "kinds,x,CXFF0000,CX00FF00,6,,,\nkinds,y,CX0000FF,CXFF00FF,6,,,\n"
            "grp,a,CXFF0000,CXFFFF00,,CX00FFFF,squarefilled,14\ngrp,b,CX0000FF,CXFF8000,,CX800080,squarefilled,14\n");
    // In the range case, regions fill with a class's color and outline in its altcolor, while
    // markers take the altcolor. A has 1 and falls in the first class (red, outline green); B and
    // C fall in the second (blue, outline magenta). The markers' values 1 and 9 give green and
    // magenta. In the discrete case, kinds give fill and line colours and groups give marker
    // colours. The legend of "pts" must show the marker colours and none of the others.
    struct Case {
        const char* what;
        std::string statements;
        uint32_t fills[3], outlines[3];   // of regions A, B, C
        uint32_t marks[2];                // the markers' centres
        std::vector<uint32_t> legend, not_legend;
    } cases[] = {
        {"range classes: fill and alternate colour",
         "  choromap val / mapid=id rattrid=cls tip=(val) name=\"regions\" lineattrs=(thickness=6px);\n"
         "  scatter x=lon y=lat / colorresponse=val rattrid=cls markerattrs=(symbol=squarefilled size=14px) "
         "tip=(val) name=\"pts\";\n"
         "  keylegend \"pts\";\n",
         {kRed, kBlue, kBlue}, {kGreen, kMagenta, kMagenta}, {kGreen, kMagenta}, {kGreen, kMagenta}, {kRed, kBlue}},
        {"discrete values: fill, line and marker attributes",
         "  choromap kind / mapid=id attrid=kinds tip=(kind) name=\"regions\";\n"
         "  scatter x=lon y=lat / group=grp attrid=grp tip=(grp) name=\"pts\";\n"
         "  keylegend \"pts\";\n",
         {kRed, kBlue, kRed}, {kGreen, kMagenta, kGreen}, {kCyan, kPurple}, {kCyan, kPurple},
         {kRed, kBlue, kYellow, kOrange}},
    };
    // Each case rewrites no input, so both cases share the files written above and differ only in
    // statements.
    for (const Case& c : cases) {
        ProgramOutcome o = run("options graphsize=400x300;\n", c.statements);
        ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << c.what << "\n" << o.log;
        Png png(o.out_dir + "/tervo-1.png");
        ASSERT_TRUE(png.ok()) << c.what;
        std::vector<const mh::PlacedItem*> regions, markers;
        for (const mh::PlacedItem& item : drawn[0].items) (item.plot == "regions" ? regions : markers).push_back(&item);
        ASSERT_EQ(regions.size(), 3u) << c.what;
        ASSERT_EQ(markers.size(), 2u) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            auto [x, y] = centre(*regions[i]);
            EXPECT_EQ(png.at(x, y), c.fills[i]) << c.what << ": region " << i;
            auto [ex, ey] = first_edge(*regions[i]);
            // Only the outline colour is tested at the edge midpoint. A thinner default line might
            // not cover the probed pixel, which is why both cases draw 6-pixel lines or take them
            // from the map.
            EXPECT_EQ(png.at(ex, ey), c.outlines[i]) << c.what << ": outline of region " << i;
        }
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(png.at(markers[i]->coords[0], markers[i]->coords[1]), c.marks[i]) << c.what << ": marker " << i;
        // The legend is searched below both the map and the markers, 4 pixels further down, so a
        // marker's own colour cannot be mistaken for a legend swatch.
        const int legend_top = static_cast<int>(std::max(bottom_of(drawn[0].items, "regions"),
                                                         bottom_of(drawn[0].items, "pts"))) + 4;
        for (uint32_t colour : c.legend)
            EXPECT_TRUE(png.holds(colour, legend_top, png.height())) << c.what << ": legend " << std::hex << colour;
        for (uint32_t colour : c.not_legend)
            EXPECT_FALSE(png.holds(colour, legend_top, png.height())) << c.what << ": legend " << std::hex << colour;
    }
}

// Classes bounded by what the data gives, and the classes of missing
// values, of values below or above every class and of any other value.
TEST_F(PictureTest, RangeClassesOfTheDatasBoundsAndOfTheOtherValuesColourTheirRegions) {
    constexpr uint32_t kNone = 0xFFFFFF;
    r.write("resp.csv", "id,val\nA,-4\nB,.\nC,9\n");
    // The classes file has no excludemax column here. Expected fills follow the special bounds as
    // the cases state. _MISSING_ catches B's ".", _OTHER_ catches a 9 that no class holds, and
    // _UNDER_ and _OVER_ catch -4 and 9 outside [-2, 5]. Where no entry catches B's missing value,
    // its region is left unfilled, which is white.
    struct Case {
        const char* classes;
        uint32_t fills[3];   // of regions A (-4), B (missing) and C (9)
    } cases[] = {
        {"cls,_NEGMAX_,0,CXFF0000\ncls,_MISSING_,,CX00FF00\ncls,_OTHER_,,CX0000FF\n", {kRed, kGreen, kBlue}},
        {"cls,-2,5,CXFF0000\ncls,_UNDER_,,CX00FF00\ncls,_OVER_,,CX0000FF\n", {kGreen, kNone, kBlue}},
        {"cls,_NEGMAXABS_,-3,CXFF0000\ncls,3,_MAXABS_,CX0000FF\n", {kRed, kNone, kBlue}},
    };
    for (const Case& c : cases) {
        // Rewrites the classes before each case, so each run sees only that case's entries.
        r.write("classes.csv", std::string("id,min,max,color\n") + c.classes);
        expect_fills("  choromap val / mapid=id rattrid=cls tip=(val);\n", c.fills, c.classes);
    }
}

// A discrete map's entry for other values colours every value it does
// not list, and only those.
TEST_F(PictureTest, TheMissingAndOtherValuesOfADiscreteMapTakeTheirEntries) {
    struct Case {
        const char* responses;
        uint32_t fills[3];   // of regions A, B and C
    } cases[] = {
        {"id,kind\nA,x\nB,y\nC,Other\n", {kRed, kBlue, kBlue}},
        {"id,kind\nA,x\nB,\nC,z\n", {kRed, kGreen, kBlue}},
        {"id,kind\nA,1\nB,.\nC,2\n", {kMagenta, kGreen, kBlue}},
    };
    // The map lists x and 1 by value, plus entries for other and missing values. In the first
    // case, B's y and even C's literal "Other" are unlisted and take the other entry. An empty
    // value or "." takes the missing entry, and "1" matches its own entry.
    r.write("dmap.csv", "id,value,fillcolor\nkinds,x,CXFF0000\nkinds,1,CXFF00FF\nkinds,_OTHER_,CX0000FF\n"
                        "kinds,_MISSING_,CX00FF00\n");
    for (const Case& c : cases) {
        r.write("resp.csv", c.responses);
        // The discrete option makes the numeric-looking kinds of the third case match map values
        // as text.
        expect_fills("  choromap kind / mapid=id attrid=kinds discrete tip=(kind);\n", c.fills, c.responses);
    }
}

// A translucent plot's legend entries are as translucent as its marks.
TEST_F(PictureTest, TheLegendOfATranslucentPlotHasTheColourItsMarksShow) {
    // With half transparency over a white background, the regions show blends rather than their
    // pure class colours.
    ProgramOutcome o = run("options graphsize=400x300;\n",
                           "  choromap val / mapid=id rattrid=cls name=\"regions\" tip=(val) transparency=0.5;\n"
                           "  keylegend \"regions\";\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    Png png(o.out_dir + "/tervo-1.png");
    ASSERT_TRUE(png.ok());
    ASSERT_EQ(drawn[0].items.size(), 3u);
    const int legend_top = static_cast<int>(bottom_of(drawn[0].items, "regions")) + 4;
    for (const mh::PlacedItem& region : drawn[0].items) {
        auto [x, y] = centre(region);
        const uint32_t shown = png.at(x, y);
        // The checks against pure red and blue confirm that the fill is blended. The legend must
        // then hold exactly the blended colour that each region shows.
        EXPECT_NE(shown, kRed);
        EXPECT_NE(shown, kBlue);
        EXPECT_TRUE(png.holds(shown, legend_top, png.height())) << std::hex << shown;
    }
}

// Whether (x, y) lies inside the polygon of `xy` pairs.
bool inside(const std::vector<double>& xy, double x, double y) {
    // Even-odd ray casting: a ray from (x, y) toward larger x crosses the edges, and an odd number
    // of crossings means the point is inside.
    bool in = false;
    // j trails i, starting at the last corner, so the closing edge from the last corner back to
    // the first is tested too.
    for (size_t i = 0, n = xy.size() / 2, j = n - 1; i < n; j = i++) {
        double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // The first test keeps only edges that straddle the ray's y. Horizontal edges therefore
        // never reach the division, and yj - yi is never zero there.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// A turned text's area is the turned outline of its text: every drawn
// pixel of it lies inside, and the outline stands upright for a text
// turned a quarter.
TEST_F(PictureTest, ATurnedTextsAreaIsWhereItIsDrawn) {
    // One long run of wide letters, so the text's area is many times wider than it is tall before
    // it is turned.
    r.write("pts.csv", "lon,lat,name\n1.5,1.5,WWWWWWWWWWWW\n");
    struct Case {
        int angle;
        mh::PlacedItem::Shape shape;
    } cases[] = {{0, mh::PlacedItem::Shape::Rect}, {90, mh::PlacedItem::Shape::Polygon},
                 {30, mh::PlacedItem::Shape::Polygon}};
    for (const Case& c : cases) {
        // The map has no response and no tip, so the text is the only placed item. The 0-degree
        // text is placed as a rectangle and turned texts as four-corner polygons.
        ProgramOutcome o =
            run("options graphsize=400x300;\n", "  choromap;\n  text x=lon y=lat text=name / rotate=" + std::to_string(c.angle) +
                                                     " textattrs=(color=CX0000FF size=14pt) tip=(name);\n  keylegend \"CHOROMAP\";\n");
        ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
        Png png(o.out_dir + "/tervo-1.png");
        ASSERT_TRUE(png.ok());
        ASSERT_EQ(drawn[0].items.size(), 1u) << c.angle;
        const mh::PlacedItem& item = drawn[0].items[0];
        ASSERT_EQ(item.shape, c.shape) << c.angle;
        std::vector<double> xy = item.coords;
        // A rectangle's coords are left, top, right and bottom. They are expanded to its four
        // corners so that the same polygon test serves every case.
        if (c.shape == mh::PlacedItem::Shape::Rect) xy = {xy[0], xy[1], xy[2], xy[1], xy[2], xy[3], xy[0], xy[3]};
        ASSERT_EQ(xy.size(), 8u);
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (size_t i = 0; i < 8; i += 2)
            x0 = std::min(x0, xy[i]), x1 = std::max(x1, xy[i]), y0 = std::min(y0, xy[i + 1]), y1 = std::max(y1, xy[i + 1]);
        if (c.angle == 90) {
            // Turned a quarter, the wide text must stand at least three times taller than it is
            // wide.
            EXPECT_GT(y1 - y0, 3 * (x1 - x0));
        }
        int drawn_pixels = 0, outside = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                uint32_t v = png.at(x, y);
                // Only strongly blue, barely red pixels are counted as the text. Anti-aliased
                // fringes that blend toward white are skipped, so the test does not depend on how
                // far smoothing spreads.
                if ((v & 0xFF) <= 0xC0 || (v >> 16) >= 0x40) continue;   // not of the blue text
                ++drawn_pixels;
                // Each pixel is tested at its centre, half a pixel in.
                if (!inside(xy, x + 0.5, y + 0.5)) ++outside;
            }
        EXPECT_GT(drawn_pixels, 50) << c.angle;
        EXPECT_EQ(outside, 0) << c.angle;
    }
}

TEST_F(PictureTest, TheSameProgramAndDataGiveTheSameMarkedPng) {
    // With no graphsize option, the picture takes its default size, checked at the end as 640x480.
    ProgramOutcome a = run("", kPlots);
    std::string first = file_bytes(a.out_dir + "/tervo-1.png");
    ProgramOutcome b = run("", kPlots);
    std::string second = file_bytes(b.out_dir + "/tervo-1.png");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The mark stands right after the header chunk, with its CRC.
    const std::string chunk = std::string("\0\0\0\x11tEXtSoftware\0minihost", 25);
    // Offset 33 is the 8-byte PNG signature plus the 25-byte IHDR chunk (4 length, 4 type, 13 data
    // and 4 CRC bytes). The mark must be the very next chunk.
    EXPECT_EQ(first.compare(33, chunk.size(), chunk), 0);
    // Removes the mark and its 4-byte CRC, leaving the PNG as it would be unmarked.
    std::string plain = first.substr(0, 33) + first.substr(33 + chunk.size() + 4);
    // Marking the stripped bytes must reproduce the written file exactly, including the CRC.
    ASSERT_TRUE(mh::mark_png(plain));
    EXPECT_EQ(plain, first);
    Png png(a.out_dir + "/tervo-1.png");
    EXPECT_EQ(png.width(), 640);
    EXPECT_EQ(png.height(), 480);
}

// In every case the run still ends with code 0, and a template file is written even when the
// picture is not. The drawn graph's picture name is empty exactly when no PNG was written.
TEST_F(PictureTest, WhatCannotBeDrawnAsAskedIsSaid) {
    struct Case {
        const char* what;
        std::string options, statements;
        const char* line;        // a line the log must hold
        bool error, picture;     // an ERROR; a picture written
    } cases[] = {
        {"a side over the limit", "options graphsize=20001x200;\n", kPlots,
         "ERROR: The picture of graph 1 cannot be drawn: its size 20001x200 is beyond 20,000 pixels a side.", true,
         false},
        {"another format", "options imagefmt=GIF;\n", kPlots,
         "NOTE: The request asks for GIF; minihost draws PNG only, so graph 1 is drawn as PNG.", false, true},
        {"an option the picture does not draw", "",
         "  openstreetmap;\n  series x=lon y=lat / smoothconnect;\n",
         "NOTE: The picture of graph 1 does not show the SeriesPlot option smoothconnect=true", false, true},
    };
    for (const Case& c : cases) {
        ProgramOutcome o = run(c.options, c.statements);
        EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << c.what << "\n" << o.log;
        EXPECT_NE(o.log.find(c.line), std::string::npos) << c.what << "\n" << o.log;
        // The NOTE cases must log no ERROR at all, so a format or option that cannot be honoured
        // stays a note.
        EXPECT_EQ(o.log.find("ERROR") != std::string::npos, c.error) << c.what << "\n" << o.log;
        EXPECT_EQ(fs::exists(o.out_dir + "/tervo-1.png"), c.picture) << c.what;
        EXPECT_TRUE(fs::exists(o.out_dir + "/tervo-1.tmpl")) << c.what;
        ASSERT_EQ(drawn.size(), 1u) << c.what;
        EXPECT_EQ(drawn[0].picture.empty(), !c.picture) << c.what;
    }
}

TEST_F(PictureTest, APictureThatCannotBeWrittenIsAnErrorAndTheGraphStays) {
    // A directory standing at the picture's path makes the PNG impossible to write. The test
    // relies on out_dir being the runner's "out" directory.
    fs::create_directories(r.dir() + "/out/tervo-1.png");
    ProgramOutcome o = run("", kPlots);
    EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_NE(o.log.find("ERROR: The picture of graph 1 cannot be drawn: minihost cannot write " + o.out_dir +
                         "/tervo-1.png"),
              std::string::npos)
        << o.log;
    // The graph's JSON is still written, so a failed picture does not cost the graph itself.
    EXPECT_TRUE(fs::exists(o.out_dir + "/tervo-1.json"));
}

TEST_F(PictureTest, NoPictureLeavesThePictureOut) {
    // Turns picture drawing off in the host settings. The graph must still be recorded, with an
    // empty picture name and no note.
    mh::HostSettings s;
    s.picture = false;
    ProgramOutcome o = run("", kPlots, s);
    EXPECT_FALSE(fs::exists(o.out_dir + "/tervo-1.png"));
    EXPECT_EQ(o.log.find("was drawn in"), std::string::npos);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].picture, "");
}

TEST(PictureText, EscapesTurnBackIntoTheirCharacters) {
    struct Case {
        const char* escaped;
        const char* plain;
    } cases[] = {
        {"Say (*ESC*){unicode '0022'x}hi(*ESC*){unicode '0022'x}", "Say \"hi\""},
        {"a(*ESC*){unicode '0026'x}b(*ESC*){unicode '0025'x}c", "a&b%c"},
        {"(*ESC*){unicode '00e9'x}t(*ESC*){unicode '20AC'x}", "\xC3\xA9t\xE2\x82\xAC"},
        {"<b>not markup</b>", "<b>not markup</b>"},
        {"(*ESC*){unicode 'zz'x} stays", "(*ESC*){unicode 'zz'x} stays"},
        {"(*ESC*){unicode 'D800'x}", "(*ESC*){unicode 'D800'x}"},
        {"cut (*ESC*){unicode '0022", "cut (*ESC*){unicode '0022"},
    };
    // Each unicode escape becomes the UTF-8 bytes of its code point, including multi-byte ones
    // such as U+20AC. An escape with bad hex digits, a lone surrogate or a cut-off end is kept
    // literally, as is markup-like text.
    for (const Case& c : cases) EXPECT_EQ(mh::unescape_template_text(c.escaped), c.plain) << c.escaped;
}

TEST(PictureStyle, SizesReadInTheirUnits) {
    struct Case {
        const char* text;
        double px;
    } cases[] = {{"8px", 8}, {"9pt", 12}, {"1in", 96}, {"2.54cm", 96}, {"25.4mm", 96}, {"10%", 30}, {"10pct", 30}, {"6", 6}};
    // Percentages are taken of the 300 passed as the whole, so 10% gives 30. Absolute units use 96
    // pixels to the inch, so 9pt gives 9 * 96 / 72 = 12. A bare number takes the default unit
    // passed in, here px.
    for (const Case& c : cases) {
        double px = 0;
        ASSERT_TRUE(mh::read_size(c.text, 300, "px", px)) << c.text;
        EXPECT_NEAR(px, c.px, 1e-9) << c.text;
    }
    double px;
    EXPECT_FALSE(mh::read_size("8furlongs", 300, "px", px));
    // Style references are accepted as sizes and colours. The test expects GraphData12 to be read
    // and GraphData13 to be rejected.
    EXPECT_TRUE(mh::read_size("GraphLabelText:fontsize", 300, "px", px));
    mh::Color c;
    EXPECT_FALSE(mh::read_color("nosuchcolour", c));
    EXPECT_TRUE(mh::read_color("GraphData12:color", c));
    EXPECT_FALSE(mh::read_color("GraphData13:color", c));
}

// A range map's colours reach the template as the user typed them: the
// web's colour names colour their regions, in any case.
// Whether a pixel is dark, as drawn text is.
bool dark(uint32_t rgb) { return (rgb >> 16 & 0xFF) < 0x80 && (rgb >> 8 & 0xFF) < 0x80 && (rgb & 0xFF) < 0x80; }

// Whether any pixel of columns [left, right) and rows [top, bottom) is dark.
bool any_dark(const Png& png, int left, int right, int top, int bottom) {
    // Both ranges are clamped to the picture, so callers may pass bounds past its edges.
    for (int y = std::max(0, top); y < std::min(bottom, png.height()); ++y)
        for (int x = std::max(0, left); x < std::min(right, png.width()); ++x)
            if (dark(png.at(x, y))) return true;
    return false;
}

// Titles, footnotes and legend labels wider than a small picture wrap or
// are cut within it: nothing is drawn at its left and right edges.
TEST_F(PictureTest, TextsWiderThanThePictureStayWithinIt) {
    const std::string words = "a long text of many words that is much wider than this small picture";
    r.write("classes.csv", "id,min,max,excludemax,color\ncls,_MIN_,3,1,CXFF0000\ncls,3,_MAX_,0,CX0000FF\n");
    // B's label is one word too long for a 300-pixel picture, so it cannot wrap and must be cut.
    r.write("resp.csv", "id,val,name\nA,1,short\nB,5,a_single_word_label_that_no_small_picture_has_room_for\nC,9,x\n");
    struct Case {
        const char* what;
        std::string statements;
    } cases[] = {
        {"a title and a footnote", "title \"" + words + "\";\nfootnote \"" + words + "\";\n"
                                   "proc tervo mapdata=map mapresponsedata=resp;\n  choromap / mapid=id;\n"},
        {"a legend's title and labels", "proc tervo mapdata=map mapresponsedata=resp;\n"
                                        "  choromap name / mapid=id discrete;\n"
                                        "  keylegend / title=\"" + words + "\";\n"},
    };
    for (const Case& c : cases) {
        // These cases write their own title and proc line, so they call the runner directly rather
        // than run().
        ProgramOutcome o = r.run("options graphsize=300x200;\n" + c.statements + "run;\n");
        ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << c.what << "\n" << o.log;
        Png png(o.out_dir + "/tervo-1.png");
        ASSERT_TRUE(png.ok()) << c.what;
        EXPECT_TRUE(any_dark(png, 0, 300, 0, 200)) << c.what << ": no text drawn";
        // A 3-pixel strip at each side must hold no dark pixel, which shows that wrapped or cut
        // text stops short of the edges.
        EXPECT_FALSE(any_dark(png, 0, 3, 0, 200)) << c.what << ": at the left edge";
        EXPECT_FALSE(any_dark(png, 297, 300, 0, 200)) << c.what << ": at the right edge";
    }
}

// A discrete legend lays its entries out in as many columns as fit, below
// the map.
TEST_F(PictureTest, ALegendsEntriesStandInColumnsAndLeaveTheMapItsRoom) {
    const char* colours[] = {"FF0000", "00FF00", "0000FF", "FF00FF", "00FFFF"};
    std::string classes = "id,min,max,excludemax,color\n";
    // Five classes of width 2 from 0 to 10. A (1), B (5) and C (9) take the first, third and fifth
    // colours, so green and cyan appear only in the legend.
    for (int i = 0; i < 5; ++i)
        classes += "cls," + std::to_string(i * 2) + "," + std::to_string(i * 2 + 2) + ",1,CX" + colours[i] + "\n";
    r.write("classes.csv", classes);
    struct Case {
        const char* size;
        const char* options;
    } cases[] = {{"640x480", ""}, {"300x200", ""}, {"300x200", " / title=\"Classes\""}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.size) + c.options;
        ProgramOutcome o = run(std::string("options graphsize=") + c.size + ";\n",
                               "  choromap val / mapid=id rattrid=cls name=\"regions\";\n  keylegend \"regions\"" +
                                   std::string(c.options) + ";\n");
        ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << what << "\n" << o.log;
        Png png(o.out_dir + "/tervo-1.png");
        ASSERT_TRUE(png.ok()) << what;
        // Each swatch's top row: the lowest pixels of its colour are the
        // swatch's (regions A, B and C stand above the legend).
        std::vector<int> tops;
        for (const char* colour : colours) {
            const uint32_t rgb = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
            int bottom = -1;
            // Scans upward from the foot of the picture for the lowest row that holds the colour.
            // Because the legend stands below the map, this row belongs to the colour's swatch and
            // not to a region.
            for (int y = png.height() - 1; y >= 0 && bottom < 0; --y)
                if (png.holds(rgb, y, y + 1)) bottom = y;
            ASSERT_GE(bottom, 0) << what << ": no swatch of " << colour;
            // Climbs while the row above still holds the colour, which finds the top of the
            // swatch's block.
            int top = bottom;
            while (top > 0 && png.holds(rgb, top - 1, top)) --top;
            tops.push_back(top);
        }
        // Equal tops mean all five entries share one row of columns, at every size and with or
        // without a legend title.
        for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], tops[0]) << what << ": entry " << i;
        // The map's regions stand above the legend, in at least as much room.
        const double map_bottom = bottom_of(drawn[0].items, "regions");
        // The highest swatch top is where the legend begins, and the map's lowest corner must
        // stand above it.
        const int legend_top = *std::min_element(tops.begin(), tops.end());
        EXPECT_LT(map_bottom, legend_top) << what;
    }
}

// In a small picture, a legend of long labels takes more columns, cut
// short, rather than more than half the room the titles leave.
TEST_F(PictureTest, ASmallPicturesLegendLeavesTheMapHalfItsRoom) {
    std::string classes = "id,min,max,excludemax,color\n";
    // The bounds run from 0 to 1,000,000 with six decimal places, making each label long. The
    // colours alternate blue and red.
    for (int i = 0; i < 5; ++i)
        classes += "cls," + std::to_string(i * 200000) + "," + std::to_string(i * 200000 + 200000) +
                   ".123456,1,CX" + std::string(i % 2 ? "FF0000" : "0000FF") + "\n";
    r.write("classes.csv", classes);
    ProgramOutcome o = run("options graphsize=300x200;\n",
                           "  choromap val / mapid=id rattrid=cls tip=(val) name=\"regions\";\n"
                           "  keylegend \"regions\" / title=\"Classes\";\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    Png png(o.out_dir + "/tervo-1.png");
    ASSERT_TRUE(png.ok());
    // The top and bottom of every placed item give the map's vertical extent in pixels.
    double top = png.height(), bottom = 0;
    for (const mh::PlacedItem& item : drawn[0].items)
        for (size_t k = 1; k < item.coords.size(); k += 2) {
            top = std::min(top, item.coords[k]);
            bottom = std::max(bottom, item.coords[k]);
        }
    // The title band is about 25 pixels: the map keeps half the rest.
    EXPECT_GE(bottom - top, (png.height() - 25) / 2.0 - 12) << top << " " << bottom;
    // With about 25 pixels of title band, the map must keep at least (200 - 25) / 2 - 12 = 75.5
    // pixels. The right edge stays free of cut labels.
    EXPECT_FALSE(any_dark(png, 297, 300, 0, 200));
}

TEST_F(PictureTest, WebColourNamesOfARangeMapColourTheirRegions) {
    r.write("classes.csv", "id,min,max,excludemax,color\ncls,_MIN_,3,1,navy\ncls,3,7,1,LightSlateGrey\n"
                           "cls,7,_MAX_,0,YELLOWGREEN\n");
    // Web colour names read in any case: navy is 0x000080, lightslategrey 0x778899 and yellowgreen
    // 0x9ACD32.
    const uint32_t fills[] = {0x000080, 0x778899, 0x9ACD32};
    expect_fills("  choromap val / mapid=id rattrid=cls tip=(val);\n", fills, "web colour names");
}

TEST(PictureStyle, ColoursReadByNameHexOrStyleReference) {
    struct Case {
        const char* text;
        uint32_t rgb;
    } cases[] = {
        {"navy", 0x000080},      {"NAVY", 0x000080},      {"aliceblue", 0xF0F8FF},  {"yellowgreen", 0x9ACD32},
        {"lightgray", 0xD3D3D3}, {"LightGrey", 0xD3D3D3}, {"darkslategrey", 0x2F4F4F}, {"rebeccapurple", 0x663399},
        {"green", 0x008000},     {"lime", 0x00FF00},      {"CX1a2B3c", 0x1A2B3C},   {"#00ff80", 0x00FF80},
    };
    for (const Case& c : cases) {
        mh::Color color;
        ASSERT_TRUE(mh::read_color(c.text, color)) << c.text;
        EXPECT_EQ(color, mh::rgb_color(c.rgb)) << c.text;
    }
    mh::Color c;
    // Rejected are unknown or near-miss names, the empty string, a five-digit CX value and a #
    // value with a non-hex digit.
    for (const char* unread : {"nosuchcolour", "navyblue", "", "lightgreyy", "a", "zzz", "CX12345", "#12345g"})
        EXPECT_FALSE(mh::read_color(unread, c)) << unread;
}

TEST_F(PictureTest, AColourThePictureCannotReadIsDrawnGreyWithAWarning) {
    // A single class covers every value, so each region takes the unreadable colour.
    r.write("classes.csv", "id,min,max,color\ncls,_MIN_,_MAX_,nosuchcolour\n");
    ProgramOutcome o = run("", "  choromap val / mapid=id rattrid=cls tip=(val);\n");
    EXPECT_NE(o.log.find("WARNING: The picture of graph 1 cannot read the colour nosuchcolour and draws it grey."),
              std::string::npos)
        << o.log;
    Png png(o.out_dir + "/tervo-1.png");
    ASSERT_FALSE(drawn.empty());
    ASSERT_FALSE(drawn[0].items.empty());
    auto [x, y] = centre(drawn[0].items[0]);
    // The unreadable colour is drawn as mid grey, 0x808080, and the run logs a warning rather than
    // an error.
    EXPECT_EQ(png.at(x, y), 0x808080u);
}

}  // namespace
