// BY mode's automatic maps. Every attribute-variable name that a plot or
// layer writes is defined by one DiscreteAttrVar with a map of the plot
// data's values, whichever data sets its variable is in and in whatever
// order the statements come. With a DATTRMAP= data set, a group variable
// drawn only through a map of that data set has no attribute-variable name
// and gets no automatic map; the others get theirs. The maps of the
// DATTRMAP= data set come from their own writer, so these tests look only
// for the automatic maps and the plots.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "program_runner.h"

namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ByModeMaps, OnlyVariablesWithAttributeVariableNamesGetAutomaticMaps) {
    ProgramRunner r;
    r.write("pts.csv", "year,lon,lat,grp,kind,zone\n2020,10,50,a,x,n\n2021,11,51,b,y,s\n");
    r.write("dmap.csv", "id,value,markercolor\ncars,a,red\ncars,b,blue\n");
    ProgramOutcome o = r.run(
        "proc tervo plotdata=pts dattrmap=dmap nocycleattrs noautolegend;\n"
        "  by year;\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat / group=zone attrid=cars;\n"    // resolved only: no automatic map
        "  scatter x=lon y=lat / group=grp;\n"
        "  scatter x=lon y=lat / group=kind attrid=boats;\n"   // not an id: an attribute-variable name
        "  scatter x=lon y=lat / group=kind attrid=cars;\n"    // resolved, and named before
        "run;\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_EQ(o.ids, (std::vector<std::string>{"854/80"})) << o.log;
    std::string t = o.template_text();
    for (const char* plot : {"Group=cars_ZONE NAME=\"SCATTER\"", "Group=__ATTRVAR1__ NAME=\"SCATTER1\"",
                             "Group=__ATTRVAR2__ NAME=\"SCATTER2\"", "Group=cars_KIND NAME=\"SCATTER3\""})
        EXPECT_NE(t.find(plot), std::string::npos) << plot << "\n" << t;
    EXPECT_NE(t.find("DiscreteAttrVar attrvar=__ATTRVAR1__ var=grp attrmap=\"__ATTRMAP__\";"
                     "DiscreteAttrMap name=\"__ATTRMAP__\" / autocycleattrs=1;Value \"a\";Value \"b\";"
                     "EndDiscreteAttrMap;"
                     "DiscreteAttrVar attrvar=__ATTRVAR2__ var=kind attrmap=\"__ATTRMAP__1\";"
                     "DiscreteAttrMap name=\"__ATTRMAP__1\" / autocycleattrs=1;Value \"x\";Value \"y\";"
                     "EndDiscreteAttrMap;"),
              std::string::npos)
        << t;
    EXPECT_EQ(occurrences(t, "DiscreteAttrVar attrvar=__ATTRVAR"), 2u) << t;   // none for zone
    EXPECT_EQ(occurrences(t, "attrvar= "), 0u) << t;   // no statement without a name
    // Every map closed once, although the first variable got none.
    EXPECT_EQ(occurrences(t, "EndDiscreteAttrMap;"), occurrences(t, "DiscreteAttrMap name=")) << t;
}

// The attribute-variable names that the plots and layers refer to.
std::set<std::string> referred_attrvars(const std::string& t) {
    std::set<std::string> names;
    std::regex role("(?:Group|colorGroup)=(__ATTRVAR[0-9]+__)");
    for (std::sregex_iterator i(t.begin(), t.end(), role), end; i != end; ++i) names.insert((*i)[1]);
    return names;
}

TEST(ByModeMaps, EveryAttributeVariableAPlotNamesIsDefinedWithValues) {
    struct Case {
        const char* what;
        const char* statements;
    };
    // kind is in the response and the plot data, city in the plot data
    // only, region is the BY variable of both.
    const Case cases[] = {
        {"response of both data sets, then a plot grouped by a plot variable",
         "choromap kind / mapid=id;\n scatter x=lon y=lat / group=city;\n"},
        {"the same, plot first", "scatter x=lon y=lat / group=city;\n choromap kind / mapid=id;\n"},
        {"the BY variable as response", "choromap region / mapid=id;\n scatter x=lon y=lat / group=kind;\n"},
        {"the BY variable as response, plot first",
         "scatter x=lon y=lat / group=kind;\n choromap region / mapid=id;\n"},
        {"a response through a DATTRMAP= map, held by the plot data too",
         "choromap kind / mapid=id attrid=kinds;\n scatter x=lon y=lat / group=city;\n"
         " bubble x=lon y=lat size=pop / group=region;\n"},
        {"two plots and the response sharing a variable",
         "choromap kind / mapid=id;\n scatter x=lon y=lat / group=kind;\n"
         " bubble x=lon y=lat size=pop / group=city;\n"},
    };
    for (const Case& c : cases) {
        ProgramRunner r;
        r.write("map.csv", "id,long,lat\n1,0,0\n1,1,0\n1,1,1\n2,2,0\n2,3,0\n2,3,1\n");
        r.write("resp.csv", "id,kind,region\n1,wood,north\n2,lake,south\n");
        r.write("pts.csv", "region,lon,lat,city,kind,pop\nnorth,0.5,0.5,Oulu,wood,3\nnorth,0.6,0.4,Kemi,lake,2\n"
                           "south,2.5,0.5,Turku,field,5\n");
        r.write("dmap.csv", "id,value,fillcolor\nkinds,wood,green\nkinds,lake,blue\n");
        ProgramOutcome o = r.run(std::string("proc tervo mapdata=map mapresponsedata=resp plotdata=pts dattrmap=dmap "
                                             "nocycleattrs noautolegend;\n by region;\n ") +
                                 c.statements + "run;\n");
        ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << c.what << "\n" << o.log;
        EXPECT_EQ(o.log.find("WARNING"), std::string::npos) << c.what << "\n" << o.log;
        std::string t = o.template_text();
        std::set<std::string> names = referred_attrvars(t);
        EXPECT_FALSE(names.empty()) << c.what << "\n" << t;
        for (const std::string& name : names) {
            std::string head = "DiscreteAttrVar attrvar=" + name + " ";
            EXPECT_EQ(occurrences(t, head), 1u) << c.what << ": " << name << "\n" << t;
            size_t at = t.find(head);
            if (at == std::string::npos) continue;
            size_t values = t.find("/ autocycleattrs=1;", at);
            ASSERT_NE(values, std::string::npos) << c.what << "\n" << t;
            EXPECT_EQ(t.compare(values + 19, 7, "Value \""), 0) << c.what << ": " << name << " has no values\n" << t;
        }
        EXPECT_EQ(occurrences(t, "EndDiscreteAttrMap;"), occurrences(t, "DiscreteAttrMap name=")) << c.what << t;
    }
}

}  // namespace
