// The checks of the procedure run, end to end: each row is a program over a
// few small data sets, with the messages and the return code it must give.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graph/graph_output.h"
#include "core/options.h"
#include "program_runner.h"

namespace {

// Every case gets the same files, each a header line and then rows, shaped for particular checks.
// Some have no rows; nocoord uses other coordinate names; upper has LA, a leading part of LAT;
// respnum and mapnum have numeric identifiers; the _bad attribute maps lack the VALUE or MIN
// column; the .view files are used as views.
void write_data(ProgramRunner& r) {
    r.write("map.csv", "id,long,lat\nA,0,0\nA,1,0\nA,1,1\nB,2,2\nB,3,2\nB,3,3\n");
    r.write("resp.csv", "id,value\nA,10\nB,20\n");
    r.write("resp2.csv", "key,value\nA,10\nB,20\n");
    r.write("respnum.csv", "id,value\n1,10\n2,20\n");
    r.write("mapnum.csv", "id,long,lat\n1,0,0\n1,1,0\n2,1,1\n");
    r.write("emptyresp.csv", "id,value\n");
    r.write("emptymap.csv", "id,long,lat\n");
    r.write("nocoord.csv", "id,east,north\nA,0,0\n");
    r.write("onlyxy.csv", "id,X,Y\nA,0,0\n");
    r.write("noid.csv", "code,long,lat\nA,0,0\n");
    r.write("upper.csv", "ID,LA,LONG,LAT\nA,1,0,0\n");
    r.write("upper_noid.csv", "CODE,LONG,LAT\nA,0,0\n");
    r.write("plot.csv", "x,y,name\n1,2,a\n3,4,b\n");
    r.write("emptyplot.csv", "x,y\n");
    r.write("mapview.view", "from map\n");
    r.write("plotview.view", "from plot\n");
    r.write("dattr.csv", "id,value,fillcolor\nm1,A,red\n");
    r.write("dattr_bad.csv", "id,other\nm1,A\n");
    r.write("rattr.csv", "id,min,max,color\nr1,0,10,red\n");
    r.write("rattr_bad.csv", "id,low\nr1,0\n");
}

// ids are the message identifiers the run must give, in order; code is the one return code
// expected.
struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> ids;
    int32_t code;
};

// The expected ids are compared as a whole, so a missing, extra or reordered message fails the
// case. The length cases mark limits: ATTRID= of 38 characters passes and 39 gives 854/252;
// RATTRID= of 46 passes and 47 does not; a color of 81 characters (40 and 41 c's) fails in a list
// and in a legend alike.
const Case kCases[] = {
    // set-up and the manager
    {"no data set", "proc tervo; openstreetmap;", {"854/201"}, 112},
    {"platform not supported", "symbol SYSSCP = \"SOLARIS\"; proc tervo mapdata=map; choromap;", {"854/200"}, 1012},
    {"WIN with a 64-bit long name", "symbol SYSSCP = \"WIN\"; symbol SYSSCPL = \"X64_10PRO\";"
                                    "proc tervo mapdata=map; choromap;", {"854/242"}, 0},
    {"WIN with another long name", "symbol SYSSCP = \"WIN\"; symbol SYSSCPL = \"X86_PRO\";"
                                   "proc tervo mapdata=map; choromap;", {"854/200"}, 1012},
    // the first pass
    {"no map statement", "proc tervo plotdata=plot; scatter x=x y=y;", {"854/202"}, 1012},
    {"only STYLEATTRS", "proc tervo mapdata=map; styleattrs datacolors=(red);", {"854/202"}, 1012},
    {"base map alone", "proc tervo mapdata=map; openstreetmap;", {"854/231"}, 1012},
    {"fifth GRADLEGEND", "proc tervo mapdata=map; choromap; gradlegend; gradlegend; gradlegend; gradlegend; "
                         "gradlegend;", {"854/114", "854/242"}, 0},
    {"GRADLEGEND position taken", "proc tervo mapdata=map; choromap; gradlegend / position=right; "
                                  "gradlegend / position=right;", {"854/115", "854/242"}, 0},
    // response data
    {"CHOROMAP without response variable", "proc tervo mapdata=map mapresponsedata=resp; choromap / mapid=id;",
     {"854/234", "854/242"}, 0},
    {"response without observations", "proc tervo mapdata=map mapresponsedata=emptyresp; choromap value;",
     {"854/236"}, 1012},
    {"response without CHOROMAP still gets its object", "proc tervo mapdata=map mapresponsedata=resp plotdata=plot;"
                                                        "openstreetmap; scatter x=x y=y;", {"854/238"}, 0},
    // plot data
    {"plot data without plot statements", "proc tervo mapdata=map plotdata=plot; choromap;", {"854/235", "854/242"}, 0},
    {"plot data without observations", "proc tervo mapdata=map plotdata=emptyplot; choromap; scatter x=x y=y;",
     {"854/237"}, 1012},
    {"plot data capped to nothing", "proc tervo mapdata=map plotdata=plot(obs=0); choromap; scatter x=x y=y;", {}, 0},
    {"SERIES over a view", "proc tervo mapdata=map plotdata=plotview; choromap; series x=x y=y;",
     {"854/242", "854/240"}, 1012},
    // map data
    {"map data without CHOROMAP", "proc tervo mapdata=map plotdata=plot; openstreetmap; scatter x=x y=y;",
     {"854/238"}, 0},
    {"map data is a view", "proc tervo mapdata=mapview; choromap;", {"854/239"}, 1012},
    {"map data without observations", "proc tervo mapdata=emptymap; choromap;", {"854/206"}, 1012},
    {"response data is the map data", "proc tervo mapdata=map mapresponsedata=map; choromap long;", {"854/203"}, 1012},
    {"no coordinates", "proc tervo mapdata=nocoord; choromap;", {"854/243"}, 1012},
    {"X and Y as coordinates", "proc tervo mapdata=onlyxy; choromap;", {"854/242"}, 0},
    {"MAPID= a leading part of LAT", "proc tervo mapdata=upper; choromap / mapid=LA;", {"854/242"}, 0},
    {"MAPID= a coordinate without ID", "proc tervo mapdata=upper_noid; choromap / mapid=LAT;", {"854/227"}, 1012},
    // identifiers
    {"MAPID variable not in the map data", "proc tervo mapdata=noid mapresponsedata=resp; choromap value;",
     {"854/242", "854/219"}, 1012},
    {"response identifier not found", "proc tervo mapdata=map mapresponsedata=resp2; choromap value;",
     {"854/242", "854/232"}, 1012},
    {"response identifier from ID=", "proc tervo mapdata=map mapresponsedata=resp2; choromap value / id=key;",
     {"854/242"}, 0},
    {"character map id, numeric response id", "proc tervo mapdata=map mapresponsedata=respnum; choromap value;",
     {"854/242", "854/222"}, 1012},
    {"numeric map id, character response id", "proc tervo mapdata=mapnum mapresponsedata=resp; choromap value;",
     {"854/242", "854/223"}, 1012},
    // output settings and attribute maps
    {"SVG becomes PNG", "options imagefmt=SVG; proc tervo mapdata=map; choromap;", {"854/242", "854/207"}, 0},
    {"a longer PDF format without a message", "options imagefmt=PDFA; proc tervo mapdata=map; choromap;",
     {"854/242"}, 0},
    {"DATTRMAP= a view", "proc tervo mapdata=map plotdata=plot dattrmap=mapview; choromap; scatter x=x y=y;",
     {"854/242", "854/134"}, 0},
    {"DATTRMAP= without VALUE", "proc tervo mapdata=map dattrmap=dattr_bad; choromap;", {"854/242", "854/68"}, 0},
    {"RATTRMAP= without MIN", "proc tervo mapdata=map rattrmap=rattr_bad; choromap;", {"854/242", "854/103"}, 0},
    {"usable attribute maps", "proc tervo mapdata=map plotdata=plot dattrmap=dattr rattrmap=rattr; choromap;"
                              "scatter x=x y=y;", {"854/242"}, 0},
    // program texts that go into the template as they stand
    {"ATTRID= of 38 characters", "proc tervo mapdata=map; choromap / attrid="
                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", {"854/242"}, 0},
    {"ATTRID= of 39 characters on CHOROMAP", "proc tervo mapdata=map; choromap / attrid="
                                            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", {"854/252"}, 1012},
    {"ATTRID= of 39 characters on SERIES", "proc tervo mapdata=map plotdata=plot; osm; series x=x y=y / attrid="
                                          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", {"854/252"}, 1012},
    {"RATTRID= of 46 characters", "proc tervo mapdata=map; choromap / rattrid="
                                 "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr;", {"854/242"}, 0},
    {"RATTRID= of 47 characters", "proc tervo mapdata=map; choromap / rattrid="
                                 "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr;", {"854/252"}, 1012},
    {"each text of a statement is reported", "proc tervo mapdata=map; choromap / colormodel='a b' attrid="
                                            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;", {"854/251", "854/252"}, 1012},
    {"a color of 81 characters in a list", "proc tervo mapdata=map; choromap; styleattrs datacolors=(red "
                                          "cccccccccccccccccccccccccccccccccccccccc"
                                          "ccccccccccccccccccccccccccccccccccccccccc);", {"854/252"}, 1012},
    {"a color of 81 characters in a legend", "proc tervo mapdata=map; choromap; gradlegend / titleattrs=(color="
                                            "cccccccccccccccccccccccccccccccccccccccc"
                                            "ccccccccccccccccccccccccccccccccccccccccc);", {"854/252"}, 1012},
    {"a quoted symbol of one word", "proc tervo mapdata=map plotdata=plot; choromap; "
                                   "scatter x=x y=y / markerattrs=(symbol='Circle_2');", {"854/242"}, 0},
    // base maps in the second pass
    {"second OPENSTREETMAP", "proc tervo mapdata=map; choromap; openstreetmap; openstreetmap;",
     {"854/242", "854/208"}, 0},
    {"ESRIMAP after OPENSTREETMAP", "proc tervo mapdata=map; choromap; osm; esrimap url=\"http://tiles\";",
     {"854/242", "854/209"}, 0},
};

}  // namespace

TEST(RunChecks, MessagesAndReturnCodes) {
    for (const Case& c : kCases) {
        // A new runner per case, with the data written again, keeps one program's files and
        // settings out of the next.
        ProgramRunner r;
        write_data(r);
        ProgramOutcome o = r.run(c.program);
        EXPECT_EQ(o.ids, c.ids) << c.name << "\n" << o.log;
        // ASSERT ends the whole test at the first case that gives other than one return code,
        // since later checks read codes[0].
        ASSERT_EQ(o.codes.size(), 1u) << c.name << "\n" << o.log;
        EXPECT_EQ(o.codes[0], c.code) << c.name << "\n" << o.log;
        // No case may log "is not offered", whatever its other messages.
        EXPECT_EQ(o.log.find("is not offered"), std::string::npos) << c.name << "\n" << o.log;
    }
}

TEST(RunChecks, ParseErrorEndsTheRunWithTheParserStatus) {
    ProgramRunner r;
    write_data(r);
    ProgramOutcome o = r.run("proc tervo mapdata=map; choromap / nosuchoption=1;");
    ASSERT_EQ(o.codes.size(), 1u);
    EXPECT_NE(o.codes[0], 0);
    // rfind with position 0 tests for a prefix. No id may start with 854/, so a parse error stops
    // the run before the procedure's own checks.
    for (auto& id : o.ids) EXPECT_NE(id.rfind("854/", 0), 0u) << id;
}

TEST(RunChecks, MapIdOnACoordinateUsesIdWithANote) {
    ProgramRunner r;
    write_data(r);
    // In upper, LA is a leading part of LAT and ID exists, so the run is expected to fall back to
    // ID with a note; the note has two spaces before "Using".
    ProgramOutcome o = r.run("proc tervo mapdata=upper; choromap / mapid=LA;");
    EXPECT_NE(o.log.find("NOTE: Cannot use LA for the MAPID variable.  Using ID instead.\n"), std::string::npos)
        << o.log;
    std::ifstream json(o.out_dir + "/tervo-1.json");
    std::string j((std::istreambuf_iterator<char>(json)), {});
    // The request file must name ID, not LA, as __MAPID__.
    EXPECT_NE(j.find("{\"name\": \"__MAPID__\", \"value\": \"ID\"}"), std::string::npos) << j;
}

TEST(RunChecks, LowerCaseMapIdIsNoCoordinate) {
    ProgramRunner r;
    r.write("lower.csv", "ID,la,LONG,LAT\nA,1,0,0\n");
    // Only the upper-case LA is treated as part of a coordinate here, so la in lower case brings
    // no note and code 0.
    ProgramOutcome o = r.run("proc tervo mapdata=lower; choromap / mapid=la;");
    EXPECT_EQ(o.log.find("Cannot use"), std::string::npos) << o.log;
    EXPECT_EQ(o.codes, std::vector<int32_t>{0});
}

TEST(RunChecks, BaseMapProviderAndUrlAreDynamicVariables) {
    ProgramRunner r;
    write_data(r);
    // After the first base map, the second gives 854/208, and the request keeps the first one's
    // provider and URL.
    ProgramOutcome o = r.run("proc tervo mapdata=map; choromap; esrimap url=\"https://tiles.example/{z}\"; osm;");
    EXPECT_EQ(o.ids, (std::vector<std::string>{"854/242", "854/208"}));
    std::ifstream json(o.out_dir + "/tervo-1.json");
    std::string j((std::istreambuf_iterator<char>(json)), {});
    EXPECT_NE(j.find("{\"name\": \"MapProvider\", \"value\": \"EsriMapProvider\"}"), std::string::npos) << j;
    EXPECT_NE(j.find("{\"name\": \"url\", \"value\": \"https://tiles.example/{z}\"}"), std::string::npos) << j;
}

TEST(RunChecks, SettingsAreRestoredAfterEveryEnd) {
    // Each program ends a different way, per the comments beside them; all must leave the settings
    // as the options statement set them.
    const char* programs[] = {
        "proc tervo mapdata=map; choromap;",                         // normal end
        "proc tervo mapdata=emptymap; choromap;",                    // RC_ERROR
        "proc tervo; openstreetmap;",                                // RC_STOPPED
        "proc tervo mapdata=map; choromap / nosuchoption=1;",        // parse status
        "proc tervo mapdata=map plotdata=plot(obs=0); choromap; scatter x=x y=y;",   // quiet end
    };
    for (const char* program : programs) {
        ProgramRunner r;
        write_data(r);
        std::string format;
        int32_t check = -1;
        std::string nldec;
        std::vector<int32_t> flags;
        // The hook reads the host's settings after the run, so the test sees what each kind of
        // ending left behind.
        r.after = [&](mh::Host& host) {
            flags = host.service<mh::OutputSettings>().manager_flags_at_release;
            format = host.service<mh::OutputSettings>().image_format();
            check = host.service<mh::OutputSettings>().render_check_word();
            nldec = *host.service<mh::Options>().get("NLDECSEPARATOR");
        };
        r.run(std::string("options imagefmt=SVG nldecseparator;") + program);
        // The SVG set before the step must be back, even where a run turns SVG into PNG with
        // 854/207.
        EXPECT_EQ(format, "SVG") << program;
        EXPECT_EQ(check, 0) << program;
        EXPECT_EQ(nldec, "1") << program;
        for (int32_t f : flags) EXPECT_EQ(f, 0) << program;   // the manager's run flag as it was made
        // This compares pointers, which works because program comes from the same array. Only the
        // normal end must show exactly one manager flag.
        if (program == programs[0]) {
            EXPECT_EQ(flags.size(), 1u);
        }
    }
}

TEST(RunChecks, UnreadableRendererPathEndsWithItsStatus) {
    ProgramRunner r;
    write_data(r);
    // The variable is set for this run only and removed before the checks, so later tests do not
    // see it.
    setenv("KAV_RUVG_CRENDER_PATH", "\xff\xfe", 1);
    ProgramOutcome o = r.run("proc tervo mapdata=map; choromap;");
    unsetenv("KAV_RUVG_CRENDER_PATH");
    EXPECT_EQ(o.ids, (std::vector<std::string>{"854/242", "854/226"}));
    ASSERT_EQ(o.codes.size(), 1u);
    // Besides 854/226, the run is expected to end with a negative return code.
    EXPECT_LT(o.codes[0], 0);
}

TEST(RunChecks, EveryFailedAllocationEndsTheRunCleanly) {
    // Count the host allocations of one good run, then fail each in turn.
    ProgramRunner counting;
    write_data(counting);
    const char* program = "proc tervo mapdata=map mapresponsedata=resp plotdata=plot; choromap value;"
                          "scatter x=x y=y;";
    // The counting run only confirms that the program succeeds when nothing fails.
    ProgramOutcome good = counting.run(program);
    ASSERT_EQ(good.codes, std::vector<int32_t>{0}) << good.log;
    bool saw_no_memory = false;
    // fail_alloc = n fails the n-th host allocation. Every run must still give one return code, no
    // "The step left" warning and no live block in the default pool.
    for (long n = 1; n < 400; ++n) {
        ProgramRunner r;
        write_data(r);
        mh::HostSettings s;
        s.fail_alloc = n;
        size_t default_live = 0;
        r.after = [&](mh::Host& host) { default_live = host.default_pool().live_blocks(); };
        ProgramOutcome o = r.run(program, s);
        ASSERT_EQ(o.codes.size(), 1u) << "allocation " << n << "\n" << o.log;
        // Only runs that end with code 1016 must say "out of memory"; a failure may surface
        // otherwise.
        if (o.codes[0] == 1016) {
            saw_no_memory = true;
            EXPECT_NE(o.log.find("out of memory"), std::string::npos) << "allocation " << n;
        }
        EXPECT_EQ(o.log.find("WARNING: The step left"), std::string::npos) << "allocation " << n << "\n" << o.log;
        EXPECT_EQ(default_live, 0u) << "allocation " << n;
        // Once n is above 50 and a run succeeds and writes graph 1, the loop stops, since later
        // allocations give the same success.
        if (o.codes[0] == 0 && o.log.find("Graph 1 was written") != std::string::npos && n > 50) break;
    }
    // At least one failed allocation must have ended a run with 1016.
    EXPECT_TRUE(saw_no_memory);
}
