// Group variables written under attribute-variable names in BY mode, in
// whole runs; these tests look at the plot statements only. (The runs
// through DATTRMAP= and RATTRMAP= maps are end-to-end cases.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace {

void write_data(ProgramRunner& r) {
    r.write("pts.csv", "year,lon,lat,t,grp,kind\n2020,10,50,3.5,a,x\n2020,11,51,7.25,b,y\n");
    r.write("dmap.csv", "id,value,markercolor\ncars,a,red\ncars,b,blue\ntrucks,a,green\n");
}

// The plot statements of the template, one a line, in order.
std::vector<std::string> plot_statements(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find(';', start)) != std::string::npos; start = end + 1) {
        std::string s = text.substr(start, end - start);
        for (const char* head : {"ScatterPlot", "SeriesPlot", "BubblePlot", "TextPlot"})
            if (s.rfind(head, 0) == 0) out.push_back(s);
    }
    return out;
}

TEST(Plots2References, ByGroupsGiveAttributeVariableNames) {
    ProgramRunner r;
    write_data(r);
    ProgramOutcome o = r.run(
        "proc tervo plotdata=pts dattrmap=dmap nocycleattrs;\n"
        "  by year;\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat / group=grp;\n"
        "  series x=lon y=lat / group=GRP;\n"
        "  scatter x=lon y=lat / group=kind attrid=boats;\n"
        "  scatter x=lon y=lat / group=kind attrid=cars;\n"
        "run;\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_EQ(o.ids, (std::vector<std::string>{"854/80"})) << o.log;
    EXPECT_EQ(plot_statements(o.template_text()),
              (std::vector<std::string>{
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off Group=__ATTRVAR1__ NAME=\"SCATTER\"",
                  "SeriesPlot X=lon Y=lat / dataID=PLOTDATA smoothconnect=false break=true Group=__ATTRVAR1__ "
                  "NAME=\"SERIES\"",
                  // An id that is not found still gives the attribute-variable name in BY mode.
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off Group=__ATTRVAR2__ NAME=\"SCATTER1\"",
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off Group=cars_KIND NAME=\"SCATTER2\""}));
}

}  // namespace
