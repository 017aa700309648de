// The template-out file never makes or changes a file that is read as data
// or written as a graph, nor the program, however the name reaches it, and
// never writes through a link; any other file is written as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/host.h"
#include "core/protected_files.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool is_link_or_exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

const char* const kMap = "ID,LONG,LAT\nA,0,0\nA,1,0\nB,2,2\n";
const char* const kByName = "a data set's file by its name: minihost reads a file whose name ends in .csv or .view as data";
const char* const kLink = "a symbolic link";

// The folders and files every refusal case starts from.
void write_fixture(ProgramRunner& r) {
    for (const char* folder : {"lib", "other", "later", "out"}) fs::create_directories(r.dir() + "/" + folder);
    r.write("map.csv", kMap);
    r.write("map.vars.csv", "name,label\nID,Region\n");
    r.write("pts.csv", "x,y\n1,2\n");
    r.write("lib/pop.csv", "ID,POP\nA,1\n");
    r.write("lib/big.view", "from pop where POP > 0\n");
    r.write("other/shapes.csv", kMap);
    r.write("other/shapes.txt", kMap);
    r.write("other/pts.csv", "x,y\n1,2\n");
    r.write("other/sel.view", "from pts\n");
    r.write("later/pop.csv", "ID,POP\nA,1\n");
    fs::create_symlink(r.dir() + "/map.csv", r.dir() + "/link.txt");
    fs::create_symlink(r.dir() + "/missing.txt", r.dir() + "/dangling.txt");
    fs::create_hard_link(r.dir() + "/map.csv", r.dir() + "/other/hard.txt");
}

const char* const kGraphStep = "proc tervo mapdata=map noautolegend; choromap; run;";

}  // namespace

TEST(TemplateOutFile, NeverMakesOrChangesAFileReadAsDataOrWrittenAsAGraph) {
    // What is at the name after the run: what was there before; nothing;
    // graph 1's template; a graph request.
    enum After { Same, Absent, GraphTemplate, GraphRequest };
    struct Case {
        const char* what;
        const char* data;     // the PROC statement's data-set options
        std::string target;   // relative to the run's folder
        const char* owner;    // what the ERROR says the file is
        After after = Same;   // what is at the name after the run
        const char* before_step = "";   // program text before the TMPLOUT= step
        const char* after_step = "";    // and after it
    } cases[] = {
        {"the step's member", "mapdata=map plotdata=pts", "map.csv", "the member file of the data set WORK.MAP"},
        {"its sidecar", "mapdata=map plotdata=pts", "map.vars.csv", "the sidecar of the data set WORK.MAP"},
        {"another spelling", "mapdata=map plotdata=pts", "lib/../map.csv", "the member file of the data set WORK.MAP"},
        {"a hard link", "mapdata=map plotdata=pts", "other/hard.txt", "the member file of the data set WORK.MAP"},
        {"a member the step does not read", "mapdata=map plotdata=pts", "lib/pop.csv",
         "the member file of the data set GEO.POP"},
        {"a view", "mapdata=map plotdata=pts", "lib/big.view", "the view GEO.BIG"},
        {"a file opened by its path", "mapdata=\"other/shapes.csv\" plotdata=pts", "other/shapes.csv",
         "a file that the step's data set \"other/shapes.csv\" is read from"},
        {"the member a view opened by its path reads", "mapdata=map plotdata=\"other/sel.view\"", "other/pts.csv",
         "a file that the step's data set \"other/sel.view\" is read from"},
        {"the program", "mapdata=map plotdata=pts", "program.prog", "the program itself"},
        // By the name alone, also where no file is yet.
        {"an absent sidecar", "mapdata=map plotdata=pts", "pts.vars.csv", kByName, Absent},
        {"an absent view beside a member", "mapdata=map plotdata=pts", "pts.view", kByName, Absent},
        {"a member's name in another case", "mapdata=map plotdata=pts", "PTS.csv", kByName, Absent},
        {"upper case in a folder no library holds", "mapdata=map plotdata=pts", "other/new.CSV", kByName, Absent},
        {"mixed case", "mapdata=map plotdata=pts", "other/new.View", kByName, Absent},
        {"a member of a library assigned later", "mapdata=map plotdata=pts", "later/pop.csv", kByName, Same, "",
         "library later \"later\";"},
        // Files of earlier steps and of the graphs.
        {"a file an earlier step read by its path", "mapdata=map plotdata=pts", "other/shapes.txt",
         "a file that the data set \"other/shapes.txt\" was read from earlier in the run", Same,
         "proc tervo mapdata=\"other/shapes.txt\" noautolegend; choromap; run;"},
        {"graph 1's request, written before", "mapdata=map plotdata=pts", "out/tervo-1.json",
         "the file that the renderer writes graph 1's request to", GraphRequest, kGraphStep},
        {"graph 1's template, written after", "mapdata=map plotdata=pts", "out/tervo-1.tmpl",
         "the file that the renderer writes graph 1's template to", GraphTemplate},
        {"the output folder spelt another way", "mapdata=map plotdata=pts", "other/../out/tervo-1.tmpl",
         "the file that the renderer writes graph 1's template to", GraphTemplate},
        {"a later step's graph", "mapdata=map plotdata=pts", "out/tervo-2.json",
         "the file that the renderer writes graph 2's request to", GraphRequest, "", kGraphStep},
        // Links are never followed: the file behind one is left as it is.
        {"a symbolic link", "mapdata=map plotdata=pts", "link.txt", kLink},
        {"a dangling symbolic link", "mapdata=map plotdata=pts", "dangling.txt", kLink},
    };
    for (const Case& c : cases) {
        ProgramRunner r;
        write_fixture(r);
        const std::string target = r.dir() + "/" + c.target;
        const std::string program = std::string("library geo \"lib\"; ") + c.before_step + " proc tervo " + c.data +
                                    " tmplout=\"" + target + "\" noautolegend; choromap; scatter x=x y=y; run; " +
                                    c.after_step;
        const bool is_program = c.target == "program.prog";
        if (!is_program && (c.after == Same || c.after == Absent)) {
            ASSERT_EQ(is_link_or_exists(target), c.after == Same) << c.what;   // the program is written by run()
        }
        const std::string before = is_program ? program : contents(target);
        ProgramOutcome o = r.run(program);
        EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + target + "\", which is " + c.owner + "."),
                  std::string::npos)
            << c.what << "\n" << o.log;
        EXPECT_TRUE(o.has_id("860/45")) << c.what;
        EXPECT_TRUE(o.has_id("854/215")) << c.what;
        for (int32_t code : o.codes) EXPECT_EQ(code, 0) << c.what << "\n" << o.log;
        EXPECT_FALSE(o.template_text().empty()) << c.what;   // the graph is still made
        if (c.after == Same) {
            EXPECT_EQ(contents(target), before) << c.what;
        }
        if (c.after == Absent) {
            EXPECT_FALSE(is_link_or_exists(target)) << c.what;   // nothing is made
        }
        if (c.after == GraphTemplate) {
            EXPECT_EQ(contents(target), o.template_text()) << c.what;
        }
        if (c.after == GraphRequest) {
            EXPECT_EQ(contents(target).rfind("{\n  \"name\": ", 0), 0u) << c.what;
        }
        EXPECT_FALSE(is_link_or_exists(r.dir() + "/missing.txt")) << c.what;   // not made through the link
    }
}

// A name ending in "/" or "/." names a folder: no file is made there, and
// a member behind it is left as it is.
TEST(TemplateOutFile, AFolderNameMakesNothing) {
    for (const char* target : {"map.csv/", "fresh.csv/", "fresh.csv/.", "other/.."}) {
        ProgramRunner r;
        write_fixture(r);
        const std::string path = r.dir() + "/" + target;
        ProgramOutcome o = r.run(std::string("proc tervo mapdata=map tmplout=\"") + path +
                                 "\" noautolegend; choromap; run;");
        EXPECT_NE(o.log.find("ERROR: The file \"" + path + "\" cannot be opened for writing"), std::string::npos)
            << target << "\n" << o.log;
        EXPECT_TRUE(o.has_id("860/45")) << target;
        EXPECT_EQ(contents(r.dir() + "/map.csv"), kMap) << target;
        EXPECT_FALSE(is_link_or_exists(r.dir() + "/fresh.csv")) << target;
        EXPECT_FALSE(o.template_text().empty()) << target;
    }
}

// Files that are no data set's and no graph's, also inside a library's
// folder or the output folder, are replaced by the template program, whole.
TEST(TemplateOutFile, ReplacesAnyOtherFile) {
    for (const char* target : {"notes.txt", "lib/README", "lib/map.csv.old", "fresh.tmpl", "map.csv.",
                               "out/mine.tmpl", "out/tervo-01.json", "out/tervo-1.tmpl.txt"}) {
        ProgramRunner r;
        fs::create_directories(r.dir() + "/lib");
        fs::create_directories(r.dir() + "/out");
        r.write("map.csv", kMap);
        if (std::string(target) != "fresh.tmpl") r.write(target, std::string(5000, 'x'));
        const std::string path = r.dir() + "/" + target;
        ProgramOutcome o = r.run("library geo \"lib\"; proc tervo mapdata=map tmplout=\"" + path +
                                 "\" noautolegend; choromap; run;");
        EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << target << "\n" << o.log;
        std::string written = contents(path);
        EXPECT_EQ(written.rfind("proc template;\n", 0), 0u) << target;
        EXPECT_EQ(written.find("xxxxx"), std::string::npos) << target;   // nothing of what was there is left
        EXPECT_EQ(written.substr(written.size() - 5), "run;\n") << target;
        EXPECT_EQ(contents(r.dir() + "/map.csv"), kMap) << target;
    }
}

// A graph file written so far is the graph's under any other name too.
TEST(TemplateOutFile, AHardLinkToAWrittenGraphFileIsRefused) {
    ProgramRunner r;
    r.write("map.csv", kMap);
    r.after = [&](mh::Host& host) {
        const std::string link = r.dir() + "/copy.json";
        fs::create_hard_link(r.dir() + "/out/tervo-1.json", link);
        mh::ProtectedFiles::WriteOpen opened = host.service<mh::ProtectedFiles>().open_for_writing(link, true);
        EXPECT_LT(opened.fd, 0);
        EXPECT_EQ(opened.owner, "the file that the renderer writes graph 1's request to");
    };
    ProgramOutcome o = r.run(kGraphStep);
    EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_EQ(contents(r.dir() + "/out/tervo-1.json").rfind("{", 0), 0u);
}

// Between the look at an absent name and the making of the file, another
// process may put a link or a file there: what is written is what is
// opened and checked, never the file behind a link.
TEST(TemplateOutFile, WhatIsPutAtTheNameAfterTheCheckIsCheckedAsItIs) {
    enum Planted { Nothing, LinkToMember, LinkToOther, DanglingLink, HardLinkToMember, PlainFile };
    struct Case {
        const char* what;
        Planted planted;
        const char* error;   // the ERROR's start after the name, or "" when the file is written
    } cases[] = {
        {"nothing", Nothing, ""},
        {"a link to the step's member", LinkToMember, ", which is a symbolic link."},
        {"a link to another file", LinkToOther, ", which is a symbolic link."},
        {"a dangling link", DanglingLink, ", which is a symbolic link."},
        {"a hard link to the step's member", HardLinkToMember, ", which is the member file of the data set WORK.MAP."},
        {"a plain file", PlainFile, ""},
    };
    for (const Case& c : cases) {
        ProgramRunner r;
        r.write("map.csv", kMap);
        r.write("notes.txt", "notes");
        const std::string target = r.dir() + "/fresh.tmpl";
        int hook_runs = 0;
        auto plant = [&] {
            ++hook_runs;
            switch (c.planted) {
            case Nothing: break;
            case LinkToMember: fs::create_symlink(r.dir() + "/map.csv", target); break;
            case LinkToOther: fs::create_symlink(r.dir() + "/notes.txt", target); break;
            case DanglingLink: fs::create_symlink(r.dir() + "/missing.txt", target); break;
            case HardLinkToMember: fs::create_hard_link(r.dir() + "/map.csv", target); break;
            case PlainFile: r.write("fresh.tmpl", std::string(5000, 'x')); break;
            }
        };
        // Only the TMPLOUT= file is made: the hook sees no picture.
        mh::HostSettings no_picture;
        no_picture.picture = false;
        ProgramOutcome o = r.run("proc tervo mapdata=map tmplout=\"" + target + "\" noautolegend; choromap; run;",
                                 no_picture,
                                 [&](mh::Host& host) { host.service<mh::ProtectedFiles>().before_create = plant; });
        EXPECT_EQ(hook_runs, 1) << c.what;
        EXPECT_EQ(contents(r.dir() + "/map.csv"), kMap) << c.what;
        EXPECT_EQ(contents(r.dir() + "/notes.txt"), "notes") << c.what;
        EXPECT_FALSE(is_link_or_exists(r.dir() + "/missing.txt")) << c.what;
        EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << c.what << "\n" << o.log;
        if (*c.error) {
            EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + target + "\"" + c.error), std::string::npos)
                << c.what << "\n" << o.log;
            EXPECT_TRUE(o.has_id("860/45")) << c.what;
        } else {
            EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << c.what << "\n" << o.log;
            EXPECT_EQ(contents(target).rfind("proc template;\n", 0), 0u) << c.what;
            EXPECT_EQ(contents(target).find("xxxxx"), std::string::npos) << c.what;
        }
    }
}

// A name that is refused only once the file is made there (a kept path that
// had no file yet) is taken away again: a refusal leaves nothing behind.
TEST(TemplateOutFile, AFileMadeAndThenRefusedIsTakenAway) {
    ProgramRunner r;
    const std::string target = r.dir() + "/kept.txt";
    mh::Host host;
    mh::ProtectedFiles& files = host.service<mh::ProtectedFiles>();
    files.add_file(target, "a kept file");
    mh::ProtectedFiles::WriteOpen opened = files.open_for_writing(target, true);
    EXPECT_LT(opened.fd, 0);
    EXPECT_EQ(opened.owner, "a kept file");
    EXPECT_FALSE(is_link_or_exists(target));
}
