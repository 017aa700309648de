// The renderer's check of the column references of plot statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/column_check.h"
#include "test_host.h"

namespace {

// Wraps the plot statements in a one-layout statgraph template, with `before` placed between
// `begingraph /;` and `layout overlaymap;`. For example, `graph("", "P;")` gives `define statgraph
// tervo;begingraph /;layout overlaymap;P;endlayout;endgraph;end;`.
std::string graph(const std::string& before, const std::string& plots) {
    return "define statgraph tervo;begingraph /;" + before + "layout overlaymap;" + plots + "endlayout;endgraph;end;";
}

// One template and the references it must leave unresolved, listed in the order the check reports
// them.
struct ColumnCase {
    const char* what;
    std::string before, plots;
    std::vector<std::string> unresolved;   // "Keyword option column"
};

TEST(ColumnCheck, ResolvesAgainstBoundColumnsAndTemplateNames) {
    // Each source gives a data name and its columns. POP is only in RESPONSEDATA, so a plot
    // reading PLOTDATA cannot use it: a plot's columns resolve only in the data its dataID= names.
    const std::vector<mh::GraphSource> sources = {{"PLOTDATA", nullptr, {"LONG", "LAT", "NAME", "it's"}},
                                                  {"RESPONSEDATA", nullptr, {"ID", "POP"}}};
    // The map's columns. Under dataID=__MAP__ every reference resolves here. The mapid= option
    // resolves here even when the plot reads RESPONSEDATA: KEY passes in the map-identifier case
    // although RESPONSEDATA has no KEY.
    const std::vector<std::string> map = {"ID", "KEY", "LONG", "LAT"};
    // An attribute variable is reported by its underlying column, so g_POP appears as POP. The
    // same g_POP on the RESPONSEDATA layer passes because RESPONSEDATA holds POP. A rolename=
    // entry is reported under its own role name (_tipvar2_), and an undeclared tip variable under
    // `tip`.
    const ColumnCase cases[] = {
        {"bound roles", "", "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA subpixel=off Markerattrs=(size=5px);", {}},
        {"an unbound role", "", "ScatterPlot X=LONG Y=POP / dataID=PLOTDATA;", {"ScatterPlot Y POP"}},
        {"names compare without regard to case", "", "TextPlot X=long Y=Lat text=name / dataID=PLOTDATA;", {}},
        {"name literals", "", "ScatterPlot X='it''s'n Y='LAT'n / dataID=PLOTDATA;", {}},
        {"a numeric rotation is no column", "", "TextPlot X=LONG Y=LAT text=NAME / dataID=PLOTDATA Rotate=-45;", {}},
        {"map identifiers resolve in the map data", "",
         "mapRegionLayer mapProvider=dataset / dataID=RESPONSEDATA mapid=KEY id=ID ColorResponse=POP;", {}},
        {"a map identifier the map lacks", "", "mapRegionLayer mapProvider=dataset / dataID=__MAP__ mapid=POP;",
         {"mapRegionLayer mapid POP"}},
        {"the map data binds every map variable", "", "mapRegionLayer mapProvider=dataset / dataID=__MAP__ mapid=ID colorGroup=KEY;", {}},
        {"attribute variables of the template",
         "RangeAttrMap name=\"_clrrespmap_\";Range 1-2 / RangeColor=CX000000;EndRangeAttrMap;"
         "RangeAttrVar attrvar=_CLRRESP_ var=POP attrmap=\"_clrrespmap_\";",
         "mapRegionLayer mapProvider=dataset / dataID=RESPONSEDATA mapid=ID id=ID colorResponse=_CLRRESP_;", {}},
        {"an attribute variable the template lacks", "",
         "mapRegionLayer mapProvider=dataset / dataID=RESPONSEDATA mapid=ID id=ID colorResponse=_CLRRESP_;",
         {"mapRegionLayer colorResponse _CLRRESP_"}},
        {"attribute variables of the automatic group maps",
         "DiscreteAttrVar attrvar=__ATTRVAR1__ var=NAME attrmap=\"__ATTRMAP__\";"
         "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"a\";EndDiscreteAttrMap;",
         "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA Group=__ATTRVAR1__;"
         "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA Group=__ATTRVAR2__;",
         {"ScatterPlot Group __ATTRVAR2__"}},
        {"an attribute variable's column, a name literal too, resolves in the plot's data",
         "DiscreteAttrVar attrvar=g_IT_S var='IT''S'n attrmap=\"m\";"
         "DiscreteAttrMap name=\"m\" /;Value \"a\";EndDiscreteAttrMap;",
         "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA Group=g_IT_S;", {}},
        {"an attribute variable whose column the plot's data lacks",
         "DiscreteAttrVar attrvar=g_POP var=POP attrmap=\"m\";"
         "DiscreteAttrMap name=\"m\" /;Value \"a\";EndDiscreteAttrMap;",
         "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA Group=g_POP;"
         "mapRegionLayer mapProvider=dataset / dataID=RESPONSEDATA mapid=ID id=ID colorGroup=g_POP;",
         {"ScatterPlot Group POP"}},
        {"tip roles", "",
         "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA rolename=( _tipvar1_=  NAME _tipvar2_=  POP) tip=( _tipvar1_ _tipvar2_ _tipvar3_);",
         {"ScatterPlot _tipvar2_ POP", "ScatterPlot tip _tipvar3_"}},
        {"a plot without data binds nothing", "", "ScatterPlot X=LONG Y=LAT;",
         {"ScatterPlot X LONG", "ScatterPlot Y LAT"}},
        {"map layers have no columns", "", "MapLayer mapProvider=_OPENSTREETMAPPROVIDER_;", {}},
    };
    // A fresh graph is built for each case, so no declaration from one case can satisfy another.
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> got;
        // The three parts are joined by single spaces so the whole vector, order included, can be
        // compared with one expectation.
        for (const mh::UnresolvedColumn& u : mh::find_unresolved_columns(graph(c.before, c.plots), sources, map))
            got.push_back(u.statement + " " + u.option + " " + u.column);
        // The comparison includes order, so reports must follow statement order and then option
        // order within a statement.
        EXPECT_EQ(got, c.unresolved);
    }
}

TEST(ColumnCheck, BrokenTemplatesAreLeftToTheCompiler) {
    // A template cut off mid-statement, and an empty text, both give no reports rather than
    // partial ones.
    EXPECT_TRUE(mh::find_unresolved_columns("define statgraph tervo; ScatterPlot X=A", {}, {}).empty());
    EXPECT_TRUE(mh::find_unresolved_columns("", {}, {}).empty());
}

TEST(LegendCheck, LegendEntriesNameThePlotsOfTheTemplate) {
    // The template names three plots: "base", "a" and "BUBBLE". The name="m" inside markerattrs=(
    // ... ) belongs to an attribute group and is no plot name. The case of the NAME= keyword does
    // not matter; the case of the value is kept.
    const std::string plots = "MapLayer mapProvider=_OPENSTREETMAPPROVIDER_ name=\"base\";"
                              "ScatterPlot X=LONG Y=LAT / dataID=PLOTDATA markerattrs=(name=\"m\") name=\"a\";"
                              "BubblePlot X=LONG Y=LAT size=W / dataID=PLOTDATA NAME=\"BUBBLE\";";
    // Legends in `legends` share the overlay layout with the plots. Statements in `global` get a
    // second layout of their own.
    struct Case {
        const char* what;
        std::string legends;               // after the plots, inside the layout
        std::string global;                // the GlobalLegend layout's statements
        std::vector<std::string> undefined;   // "legend | plot"
    } cases[] = {
        {"every name defined", "ContinuousLegend \"a\" / Location=Outside;", "DiscreteLegend \"a\" \"BUBBLE\" /;", {}},
        {"a base map's name counts", "", "DiscreteLegend \"base\" /;", {}},
        {"one name undefined", "", "DiscreteLegend \"b\" \"a\" / Title=\"t\";", {"DiscreteLegend \"b\" \"a\" | b"}},
        {"a continuous legend", "ContinuousLegend \"c\" / Location=Outside valign=bottom;", "",
         {"ContinuousLegend \"c\" | c"}},
        {"the automatic legend's form", "", "DiscreteLegend \"x\"/ title=\"T\";", {"DiscreteLegend \"x\" | x"}},
        {"names compare exactly", "", "DiscreteLegend \"A\" \"bubble\" /;",
         {"DiscreteLegend \"A\" \"bubble\" | A", "DiscreteLegend \"A\" \"bubble\" | bubble"}},
        {"a name inside an attribute group names no plot", "", "DiscreteLegend \"m\" /;", {"DiscreteLegend \"m\" | m"}},
        {"owner texts are not plot names", "", "DiscreteLegend \"<Group>\" \"<Empty>\" \"a\" /;", {}},
        {"an owner text in a continuous legend is", "ContinuousLegend \"<Group>\" / Location=Outside;", "",
         {"ContinuousLegend \"<Group>\" | <Group>"}},
        {"options are not names", "", "DiscreteLegend \"a\" / Title=\"zz\" TitleAttrs=( Family=\"yy\");", {}},
        {"a legend without names", "", ";", {}},
    };
    // The expected strings repeat the legend's statement text up to the slash, so two names
    // undefined in one legend produce two entries with the same prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = graph("", plots + c.legends);
        // An empty `global` adds no GlobalLegend layout at all. That keeps cases whose legends
        // stand only in the overlay layout apart from those that use it.
        if (!c.global.empty()) {
            const std::string end = "endgraph;end;";
            // Inserting just before the closing `endgraph;end;` puts the GlobalLegend layout after
            // the overlay layout's `endlayout;`, still inside the graph.
            text.insert(text.size() - end.size(), "layout GlobalLegend;" + c.global + "endlayout;");
        }
        // `defined` is an out-parameter that the call fills with the template's plot names.
        std::vector<std::string> defined, got;
        for (const mh::UndefinedLegendPlot& u : mh::find_undefined_legend_plots(text, defined))
            got.push_back(u.legend + " | " + u.plot);
        EXPECT_EQ(got, c.undefined) << text;
        // Checked in every case: the plot names come back in template order with their own case,
        // whatever the legends say.
        EXPECT_EQ(defined, (std::vector<std::string>{"base", "a", "BUBBLE"}));
    }
    // Seeding the vector with "stale" shows the call replaces its contents rather than appending
    // to them.
    std::vector<std::string> defined = {"stale"};
    // A broken template reports nothing and leaves `defined` empty.
    EXPECT_TRUE(mh::find_undefined_legend_plots("define statgraph tervo; DiscreteLegend \"x\"", defined).empty());
    EXPECT_TRUE(defined.empty());
}

// HostTest supplies the host() and log() the warning tests read.
class ColumnWarningTest : public HostTest {};

TEST_F(ColumnWarningTest, ALegendNamingAnUndefinedPlotIsAWarningNamingBoth) {
    mh::GraphRequest request;
    request.template_text = graph("", "ScatterPlot X=LAT Y=LAT / dataID=PLOTDATA name=\"a\";");
    // 13 is the length of "endgraph;end;", so this inserts the GlobalLegend layout in the same
    // place as the legend loop above.
    request.template_text.insert(request.template_text.size() - 13, "layout GlobalLegend;DiscreteLegend \"b\" /;endlayout;");
    request.sources = {{"PLOTDATA", nullptr, {"LAT"}}};
    // The column check also runs the legend check, and it words each undefined name as a warning
    // that lists the defined plots.
    mh::check_template_columns(host(), request);
    EXPECT_EQ(log(), "WARNING: The legend DiscreteLegend \"b\" names the plot \"b\", but no plot of the template has "
                     "that name. The plots are named \"a\".\n");

    // The log is cleared so the next expectation sees only the second run's output.
    host().log().clear();
    // The continuous legend is the layout's only statement, so no plot is named and the warning's
    // ending changes to "The template names no plot."
    request.template_text = graph("", "ContinuousLegend \"c\" / Location=Outside;");
    mh::check_template_columns(host(), request);
    EXPECT_NE(log().find("names the plot \"c\", but no plot of the template has that name. The template names no "
                         "plot.\n"),
              std::string::npos)
        << log();
}

TEST_F(ColumnWarningTest, EachUnresolvedReferenceIsAWarning) {
    mh::GraphRequest request;
    request.template_text = graph("", "ScatterPlot X=FOO Y=LAT / dataID=PLOTDATA;");
    request.sources = {{"PLOTDATA", nullptr, {"LAT"}}};
    mh::check_template_columns(host(), request);
    EXPECT_NE(log().find("WARNING: The ScatterPlot statement refers to the column FOO (X=), but the data PLOTDATA "
                         "has no column of that name. Name one of its columns."),
              std::string::npos)
        << log();
    // Only the unresolved reference is reported. LAT resolves, so it appears nowhere in the log.
    EXPECT_EQ(log().find("LAT"), std::string::npos);
}

TEST_F(ColumnWarningTest, APlotWithoutDataIsToldToBindSome) {
    mh::GraphRequest request;
    // No source and no dataID= are given, so the warning tells the plot to bind data instead of
    // naming columns.
    request.template_text = graph("", "ScatterPlot X=LAT Y=LAT;");
    mh::check_template_columns(host(), request);
    EXPECT_NE(log().find("refers to the column LAT (X=), but it is bound to no data. Give it a dataID= whose data "
                         "holds the column."),
              std::string::npos)
        << log();
}

}  // namespace
