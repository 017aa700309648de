// The graph request names every data set the renderer must read so that it
// reads the rows the step read: by LIBRARY.MEMBER or by its file, with the
// data-set options and the condition the step applied that select them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text.h"
#include "data/csv_reader.h"
#include "program_runner.h"

namespace {

std::string request(const ProgramOutcome& o) {
    std::ifstream in(o.out_dir + "/tervo-1.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_data(ProgramRunner& r) {
    std::filesystem::create_directories(r.dir() + "/geo");
    const char* map = "id,long,lat,density\nA,0,0,1\nA,1,0,3\nB,2,2,1\nB,3,2,5\n";
    r.write("geo/world.csv", map);
    r.write("geo/popdens.csv", "id,density,name\nA,120,a\nB,80,b\n");
    r.write("geo/pts.csv", "x,y,pop\n1,2,10\n3,4,20\n5,6,30\n");
    r.write("geo/big.view", "from pts where pop > 15\n");
    r.write("geo/named.csv", "x,y,my pop\n1,2,10\n3,4,20\n");
}

}  // namespace

TEST(GraphRequest, DataSetsCarryWhatSelectsTheirRows) {
    struct Case {
        const char* what;
        std::string step;                    // after "library geo "geo"; "
        std::vector<std::string> expected;   // fragments of the request; "@" stands for the run's folder
    } cases[] = {
        {"WHERE= and OBS= of the response data",
         "proc tervo mapdata=geo.world mapresponsedata=geo.popdens(where=(density ge 100) obs=10);"
         "choromap density / mapid=id; run;",
         {"\"map_data\": {\"data_set\": \"GEO.WORLD\"},",
          "{\"name\": \"RESPONSEDATA\", \"data_set\": \"GEO.POPDENS\", \"where\": \"density ge 100\", \"obs\": 10, "
          "\"columns\": ["}},
        {"data sets opened by their paths",
         "proc tervo mapdata=\"geo/world.csv\" mapresponsedata=\"geo/popdens.csv\"(obs=1); choromap density;"
         "run;",
         {"\"map_data\": {\"path\": \"@/geo/world.csv\"},",
          "{\"name\": \"RESPONSEDATA\", \"path\": \"@/geo/popdens.csv\", \"obs\": 1, \"columns\": ["}},
        {"the level of detail the step applies to the map",
         "proc tervo mapdata=geo.world noautolegend; choromap / density=2; run;",
         {"\"map_data\": {\"data_set\": \"GEO.WORLD\", \"step_where\": \"density<=2\"},"}},
        {"the map's own WHERE=, which leaves out the level of detail",
         "proc tervo mapdata=geo.world(where=(long < 3)) noautolegend; choromap / density=2; run;",
         {"\"map_data\": {\"data_set\": \"GEO.WORLD\", \"where\": \"long < 3\"},"}},
        {"a WHERE= that names a column with a name literal, as it was given",
         "options namemode=any; proc tervo plotdata=geo.named(where=('my pop'n > 15)) noautolegend; openstreetmap;"
         "scatter x=x y=y; run;",
         {"{\"name\": \"PLOTDATA\", \"data_set\": \"GEO.NAMED\", \"where\": \"'my pop'n > 15\", \"columns\": ["}},
        {"plot data through a view, capped",
         "proc tervo plotdata=geo.big(obs=1) noautolegend; openstreetmap; scatter x=x y=y; run;",
         {"\"map_data\": null,", "{\"name\": \"PLOTDATA\", \"data_set\": \"GEO.BIG\", \"obs\": 1, \"columns\": ["}},
    };
    for (const Case& c : cases) {
        ProgramRunner r;
        write_data(r);
        ProgramOutcome o = r.run("library geo \"geo\"; " + c.step);
        std::string j = request(o);
        EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << c.what << "\n" << o.log;
        for (std::string want : c.expected) {
            for (size_t at = want.find('@'); at != std::string::npos; at = want.find('@'))
                want.replace(at, 1, std::filesystem::path(r.dir()).lexically_normal().string());
            EXPECT_NE(j.find(want), std::string::npos) << c.what << ": " << want << "\n" << j;
        }
        // No data set is named by an empty library and a leading dot.
        EXPECT_EQ(j.find("\"."), std::string::npos) << c.what << "\n" << j;
    }
}

// A folder whose name is not UTF-8 has no JSON form: the request names it
// with U+FFFD in place of each such byte, stays UTF-8, and the log says so.
TEST(GraphRequest, APathThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    ProgramRunner r("caf\xE9");
    write_data(r);
    ProgramOutcome o = r.run("proc tervo mapdata=\"geo/world.csv\" noautolegend; choromap; run;");
    std::string j = request(o);
    ASSERT_FALSE(j.empty()) << o.log;
    EXPECT_EQ(mh::text_fault("tervo-1.json", j), "") << j;
    std::string folder = std::filesystem::path(r.dir()).lexically_normal().string();
    std::string shown = folder.substr(0, folder.size() - 1);
    EXPECT_NE(j.find("\"map_data\": {\"path\": \"" + shown + "\\uFFFD/geo/world.csv\"}"), std::string::npos) << j;
    // The log shows the byte as a byte.
    const std::string warning = "WARNING: The graph request " + o.out_dir + "/tervo-1.json holds 1 text(s) that are "
                                "not UTF-8, the first \"" + folder + "/geo/world.csv\"; each byte of them that is not "
                                "UTF-8 is written as U+FFFD.";
    EXPECT_NE(o.log.find(mh::escape_controls(warning)), std::string::npos) << o.log;
    EXPECT_NE(o.log.find("/caf\\xE9/geo/world.csv"), std::string::npos) << o.log;
    EXPECT_EQ(o.codes, std::vector<int32_t>{0});
}
