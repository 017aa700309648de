// BY mode with a DATTRMAP= data set: a group variable drawn only through a
// map of that data set has no attribute-variable name and gets no
// automatic map; the others get theirs. The maps of the DATTRMAP= data set
// come from their own writer, so these tests look only for the automatic
// maps and the plots.
#include <gtest/gtest.h>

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

}  // namespace
