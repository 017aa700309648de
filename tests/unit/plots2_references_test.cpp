// Group and colour-response variables written through attribute-map
// references and attribute-variable names, in whole runs. The template
// statements that define those names come from the attribute-map writers;
// these tests look at the plot statements only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.h"

namespace {

void write_data(ProgramRunner& r) {
    r.write("pts.csv", "year,lon,lat,t,grp,kind\n2020,10,50,3.5,a,x\n2020,11,51,7.25,b,y\n");
    r.write("dmap.csv", "id,value,markercolor\ncars,a,red\ncars,b,blue\ntrucks,a,green\n");
    r.write("rmap.csv", "id,min,max,color\ntemps,0,5,blue\ncold,-10,0,white\n");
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

TEST(Plots2References, GroupThroughDiscreteMapReferences) {
    ProgramRunner r;
    write_data(r);
    ProgramOutcome o = r.run(
        "proc tervo plotdata=pts dattrmap=dmap nocycleattrs;\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat / group=grp attrid=cars;\n"
        "  series x=lon y=lat / group=GRP attrid=cars;\n"     // same variable, same map: same name
        "  bubble x=lon y=lat size=t / group=grp attrid=trucks;\n"   // bound to cars already
        "  text x=lon y=lat text=kind / group=kind attrid=boats;\n"  // no such id
        "run;\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_EQ(o.ids, (std::vector<std::string>{"854/81", "854/80"})) << o.log;
    EXPECT_EQ(plot_statements(o.template_text()),
              (std::vector<std::string>{
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off Group=cars_GRP NAME=\"SCATTER\"",
                  "SeriesPlot X=lon Y=lat / dataID=PLOTDATA smoothconnect=false break=true Group=cars_GRP "
                  "NAME=\"SERIES\"",
                  "BubblePlot X=lon Y=lat SIZE=t / dataID=PLOTDATA Group=grp NAME=\"BUBBLE\"",
                  "TextPlot X=lon Y=lat text=kind / dataID=PLOTDATA Group=kind LegendLabel=\"kind\" "
                  "NAME=\"TEXT\""}));
}

TEST(Plots2References, ColorResponseThroughRangeMapReferences) {
    ProgramRunner r;
    write_data(r);
    // Range map ids are collected together with those of a DATTRMAP= data set.
    ProgramOutcome o = r.run(
        "proc tervo plotdata=pts dattrmap=dmap rattrmap=rmap nocycleattrs;\n"
        "  openstreetmap;\n"
        "  scatter x=lon y=lat / colorresponse=t rattrid=temps;\n"
        "  bubble x=lon y=lat size=t / colorresponse=T rattrid=temps;\n"
        "  scatter x=lon y=lat / colorresponse=t rattrid=cold;\n"      // bound to temps already
        "  scatter x=lon y=lat / colorresponse=lat rattrid=nosuch;\n"  // no such id
        "run;\n");
    ASSERT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_EQ(o.ids, (std::vector<std::string>{"854/123", "854/122"})) << o.log;
    EXPECT_EQ(plot_statements(o.template_text()),
              (std::vector<std::string>{
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off colorResponse=temps_T NAME=\"SCATTER\"",
                  "BubblePlot X=lon Y=lat SIZE=t / dataID=PLOTDATA colorResponse=temps_T NAME=\"BUBBLE\"",
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off ColorResponse=t NAME=\"SCATTER1\"",
                  "ScatterPlot X=lon Y=lat / dataID=PLOTDATA subpixel=off ColorResponse=lat "
                  "NAME=\"SCATTER2\""}));
}

}  // namespace
