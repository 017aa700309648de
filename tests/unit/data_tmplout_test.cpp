// The template-out file never makes or changes a file that is read as data
// or written as a graph, nor the program, however the name reaches it, and
// never writes through a link; any other file is written as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include <unistd.h>

#include "core/host.h"
#include "core/file_writer.h"
#include "core/file_writer_testing.h"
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
    // graph 1's template; a graph request; the results page; a picture.
    enum After { Same, Absent, GraphTemplate, GraphRequest, ResultsPage, Picture };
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
        {"a member of a library assigned later", "mapdata=map plotdata=pts", "later/pop.csv",
         "the member file of the data set LATER.POP", Same, "", "library later \"later\";"},
        // Files of earlier steps and of the graphs.
        {"a file an earlier step read by its path", "mapdata=map plotdata=pts", "other/shapes.txt",
         "a file that the program reads as data (MAPDATA=\"other/shapes.txt\" on line 1)", Same,
         "proc tervo mapdata=\"other/shapes.txt\" noautolegend; choromap; run;"},
        {"graph 1's request, written before", "mapdata=map plotdata=pts", "out/tervo-1.json",
         "the file that the renderer writes graph 1's request to", GraphRequest, kGraphStep},
        {"graph 1's template, written after", "mapdata=map plotdata=pts", "out/tervo-1.tmpl",
         "the file that the renderer writes graph 1's template to", GraphTemplate},
        {"the output folder spelt another way", "mapdata=map plotdata=pts", "other/../out/tervo-1.tmpl",
         "the file that the renderer writes graph 1's template to", GraphTemplate},
        {"a later step's graph", "mapdata=map plotdata=pts", "out/tervo-2.json",
         "the file that the renderer writes graph 2's request to", GraphRequest, "", kGraphStep},
        {"the results page", "mapdata=map plotdata=pts", "out/index.html", "the results page that minihost writes",
         ResultsPage},
        {"a later step's picture", "mapdata=map plotdata=pts", "out/tervo-2.png",
         "the file that the renderer writes graph 2's picture to", Picture, "", kGraphStep},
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
        EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + target + "\", but it is " + c.owner + "."),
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
        if (c.after == ResultsPage) {
            EXPECT_EQ(contents(target).rfind(mh::kResultsPageHead, 0), 0u) << c.what;
        }
        if (c.after == Picture) {
            EXPECT_EQ(contents(target).rfind("\x89PNG", 0), 0u) << c.what;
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

// A file that is no data set's and no graph's, also inside a library's
// folder or the output folder, is replaced by the template program, whole,
// when it is one that minihost wrote: empty, or beginning as one of the
// files minihost writes. Any other file is left as it is.
TEST(TemplateOutFile, ReplacesOnlyAFileMinihostWrote) {
    const std::string own_picture = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, 'w') +
                                    std::string("\0\0\0\x11tEXtSoftware\0minihost", 25) + "IDAT...";
    const std::string other_picture = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, 'w') +
                                      std::string("\0\0\0\x10tEXtSoftware\0painter", 24) + "IDAT...";
    struct Case {
        const char* target;
        std::string before;   // "" with `absent`: no file is there
        bool replaced;
        bool absent = false;
    } cases[] = {
        {"fresh.tmpl", "", true, true},
        {"notes.txt", "", true},
        {"lib/README", "proc template;\ndefine statgraph old;\nrun;\n", true},
        {"lib/map.csv.old", "define statgraph tervo;begingraph /;endgraph;end;", true},
        {"out/mine.json", "{\n  \"name\": \"Tervo\",\n  \"description\": \"x\"\n}\n", true},
        {"out/tervo-01.json", own_picture, true},
        {"out/old-page.html",
         "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta name=\"generator\" "
         "content=\"minihost\">\n<title>x</title>",
         true},
        {"map.csv.", std::string(5000, 'x'), false},
        {"notes2.txt", "ID,POP\nA,1\n", false},
        {"out/tervo-1.tmpl.txt", "proc  template;\n", false},
        {"other.png", other_picture, false},
        {"page.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", false},
    };
    for (const Case& c : cases) {
        ProgramRunner r;
        fs::create_directories(r.dir() + "/lib");
        fs::create_directories(r.dir() + "/out");
        r.write("map.csv", kMap);
        if (!c.absent) r.write(c.target, c.before);
        const std::string path = r.dir() + "/" + c.target;
        ProgramOutcome o = r.run("library geo \"lib\"; proc tervo mapdata=map tmplout=\"" + path +
                                 "\" noautolegend; choromap; run;");
        std::string written = contents(path);
        if (c.replaced) {
            EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << c.target << "\n" << o.log;
            EXPECT_EQ(written.rfind("proc template;\n", 0), 0u) << c.target;
            EXPECT_EQ(written.substr(written.size() - 5), "run;\n") << c.target;
            EXPECT_EQ(written.find("old"), std::string::npos) << c.target;   // nothing of what was there is left
        } else {
            EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + path +
                                 "\", but it is not a file minihost wrote. The template is not written to it"),
                      std::string::npos)
                << c.target << "\n" << o.log;
            EXPECT_EQ(written, c.before) << c.target;
        }
        EXPECT_EQ(contents(r.dir() + "/map.csv"), kMap) << c.target;
        EXPECT_FALSE(o.template_text().empty()) << c.target;   // the graph is made either way
    }
}

// A graph file written so far is the graph's under any other name too.
TEST(TemplateOutFile, AHardLinkToAWrittenGraphFileIsRefused) {
    ProgramRunner r;
    r.write("map.csv", kMap);
    r.after = [&](mh::Host& host) {
        const std::string link = r.dir() + "/copy.json";
        fs::create_hard_link(r.dir() + "/out/tervo-1.json", link);
        mh::OwnFile opened = mh::open_own_file(host, link, mh::OwnFileKind::TemplateProgram, true);
        EXPECT_LT(opened.fd, 0);
        EXPECT_TRUE(opened.refused);
        EXPECT_EQ(opened.why, "it is the file that the renderer writes graph 1's request to");
    };
    ProgramOutcome o = r.run(kGraphStep);
    EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;
    EXPECT_EQ(contents(r.dir() + "/out/tervo-1.json").rfind("{", 0), 0u);
}

// Between the look at an absent name and the making of the file, another
// process may put a link or a file there: what is written is what is
// opened and checked, never the file behind a link, for the template-out
// file and for each of the graph's two files.
TEST(OneFileWriter, WhatIsPutAtTheNameAfterTheCheckIsCheckedAsItIs) {
    enum Planted { Nothing, LinkToMember, LinkToOther, DanglingLink, HardLinkToMember, EmptyFile, OtherFile };
    struct Case {
        const char* what;
        Planted planted;
        const char* why;   // the reason the ERROR gives, or "" when the file is written
    } cases[] = {
        {"nothing", Nothing, ""},
        {"a link to the step's member", LinkToMember, "it is a symbolic link"},
        {"a link to another file", LinkToOther, "it is a symbolic link"},
        {"a dangling link", DanglingLink, "it is a symbolic link"},
        {"a hard link to the step's member", HardLinkToMember, "it is the member file of the data set WORK.MAP"},
        {"an empty file", EmptyFile, ""},
        {"a file of someone else's", OtherFile, "it is not a file minihost wrote"},
    };
    // The name each run makes, in the order the run makes them.
    enum Target { TemplateOut, GraphTemplate, GraphRequest };
    for (Target target : {TemplateOut, GraphTemplate, GraphRequest})
        for (const Case& c : cases) {
            ProgramRunner r;
            r.write("map.csv", kMap);
            r.write("notes.txt", "notes");
            const std::string name = target == TemplateOut     ? "fresh.tmpl"
                                     : target == GraphTemplate ? "out/tervo-1.tmpl"
                                                               : "out/tervo-1.json";
            const std::string path = r.dir() + "/" + name;
            // The results page is made first, when the run begins; the
            // request after the template.
            const int plant_at = target == GraphRequest ? 3 : 2;
            int hook_runs = 0;
            mh::testing::set_before_create([&] {
                if (++hook_runs != plant_at) return;
                switch (c.planted) {
                case Nothing: break;
                case LinkToMember: fs::create_symlink(r.dir() + "/map.csv", path); break;
                case LinkToOther: fs::create_symlink(r.dir() + "/notes.txt", path); break;
                case DanglingLink: fs::create_symlink(r.dir() + "/missing.txt", path); break;
                case HardLinkToMember: fs::create_hard_link(r.dir() + "/map.csv", path); break;
                case EmptyFile: r.write(name, ""); break;
                case OtherFile: r.write(name, std::string(5000, 'x')); break;
                }
            });
            const std::string tmplout = target == TemplateOut ? " tmplout=\"" + path + "\"" : "";
            ProgramOutcome o = r.run("proc tervo mapdata=map" + tmplout + " noautolegend; choromap; run;");
            mh::testing::set_before_create({});
            const std::string what = std::string(c.what) + " at " + name;
            EXPECT_GE(hook_runs, plant_at) << what;
            EXPECT_EQ(contents(r.dir() + "/map.csv"), kMap) << what;
            EXPECT_EQ(contents(r.dir() + "/notes.txt"), "notes") << what;
            EXPECT_FALSE(is_link_or_exists(r.dir() + "/missing.txt")) << what;
            const std::string graph_written = "NOTE: Graph 1 was written to " + r.dir() + "/out/tervo-1.tmpl.";
            if (!*c.why) {
                EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << what << "\n" << o.log;
                EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << what << "\n" << o.log;
                EXPECT_EQ(contents(path).find("xxxxx"), std::string::npos) << what;
                EXPECT_FALSE(contents(path).empty()) << what;
                continue;
            }
            if (target == TemplateOut) {
                EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + path + "\", but " + c.why + "."),
                          std::string::npos)
                    << what << "\n" << o.log;
                EXPECT_TRUE(o.has_id("860/45")) << what;
                EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << what << "\n" << o.log;
                continue;
            }
            EXPECT_NE(o.log.find("ERROR: The renderer cannot write " + path + ": " + c.why + "."), std::string::npos)
                << what << "\n" << o.log;
            EXPECT_EQ(o.codes, std::vector<int32_t>{112}) << what << "\n" << o.log;
            EXPECT_EQ(o.log.find(graph_written), std::string::npos) << what;
            // Both files or neither: a template written before a refused request is taken back.
            if (target == GraphRequest) {
                EXPECT_FALSE(is_link_or_exists(r.dir() + "/out/tervo-1.tmpl")) << what;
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
    mh::OwnFile opened = mh::open_own_file(host, target, mh::OwnFileKind::GraphTemplate, true);
    EXPECT_LT(opened.fd, 0);
    EXPECT_EQ(opened.why, "it is a kept file");
    EXPECT_FALSE(is_link_or_exists(target));
}

// Every refusal of the one writer, for the template-out file and for a
// graph's template and request alike: the ERROR names the file and says
// why, and nothing at the name or behind it changes. A FIFO must not
// hold the run (the alarm ends a run that waits on it).
TEST(OneFileWriter, RefusesWhatItMayNotReplace) {
    enum Target { TemplateOut, GraphTemplate, GraphRequest };
    struct Case {
        const char* what;
        std::function<void(const std::string& dir, const std::string& at)> put;   // what stands at the name
        const char* why;
    } cases[] = {
        {"a symbolic link", [](auto& dir, auto& at) { fs::create_symlink(dir + "/map.csv", at); },
         "it is a symbolic link"},
        {"a hard link", [](auto& dir, auto& at) { fs::create_hard_link(dir + "/blank.txt", at); },
         "it has 2 links (a hard link)"},
        {"a FIFO", [](auto&, auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
         "it is a FIFO, not a regular file"},
        {"a folder", [](auto&, auto& at) { fs::create_directory(at); }, "it is a folder, not a regular file"},
        {"a file that is not minihost's", [](auto& dir, auto& at) { std::ofstream(at) << "my notes\n"; (void)dir; },
         "it is not a file minihost wrote"},
        {"the module", [](auto& dir, auto& at) { fs::create_hard_link(dir + "/module.so", at); },
         "it is the loaded module"},
        {"the registry", [](auto& dir, auto& at) { fs::create_hard_link(dir + "/colors.reg", at); },
         "it is the registry file"},
        {"data a later step reads", [](auto& dir, auto& at) { fs::create_hard_link(dir + "/pop.txt", at); },
         "it is a file that the program reads as data (MAPDATA=\"pop.txt\" on line 2)"},
        {"a member of a library assigned later",
         [](auto& dir, auto& at) { fs::create_hard_link(dir + "/later/pop.csv", at); },
         "it is the member file of the data set LATER.POP"},
    };
    for (Target target : {TemplateOut, GraphTemplate, GraphRequest})
        for (const Case& c : cases) {
            ProgramRunner r;
            fs::create_directories(r.dir() + "/later");
            fs::create_directories(r.dir() + "/out");
            r.write("map.csv", kMap);
            r.write("pop.txt", kMap);
            r.write("later/pop.csv", kMap);
            r.write("blank.txt", "");
            r.write("module.so", "");
            r.write("colors.reg", "");
            r.module_path = r.dir() + "/module.so";
            const std::string name = target == TemplateOut     ? "fresh.tmpl"
                                     : target == GraphTemplate ? "out/tervo-1.tmpl"
                                                               : "out/tervo-1.json";
            const std::string path = r.dir() + "/" + name;
            c.put(r.dir(), path);
            const fs::file_type type = fs::symlink_status(path).type();
            const std::string tmplout = target == TemplateOut ? " tmplout=\"" + path + "\"" : "";
            mh::HostSettings settings;
            settings.registry_file = r.dir() + "/colors.reg";
            ::alarm(20);
            ProgramOutcome o = r.run("proc tervo mapdata=map" + tmplout + " noautolegend; choromap; run;\n"
                                     "proc tervo mapdata=\"pop.txt\" noautolegend; choromap; run;\n"
                                     "library later \"later\"; proc tervo mapdata=later.pop noautolegend; choromap; run;",
                                     settings);
            ::alarm(0);
            const std::string what = std::string(c.what) + " at " + name;
            if (target == TemplateOut) {
                EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + path + "\", but " + c.why +
                                     ". The template is not written to it and the file is left as it is"),
                          std::string::npos)
                    << what << "\n" << o.log;
                EXPECT_EQ(o.codes, (std::vector<int32_t>{0, 0, 0})) << what << "\n" << o.log;
            } else {
                EXPECT_NE(o.log.find("ERROR: The renderer cannot write " + path + ": " + c.why + "."),
                          std::string::npos)
                    << what << "\n" << o.log;
                // Graphs are counted as they are written: each step tries graph 1 again.
                EXPECT_EQ(o.codes, (std::vector<int32_t>{112, 112, 112})) << what << "\n" << o.log;
                EXPECT_EQ(o.log.find("NOTE: Graph 1 was written"), std::string::npos) << what;
                if (target == GraphRequest) {
                    EXPECT_FALSE(is_link_or_exists(r.dir() + "/out/tervo-1.tmpl")) << what;
                }
            }
            EXPECT_EQ(fs::symlink_status(path).type(), type) << what;
            for (const char* kept : {"map.csv", "pop.txt", "later/pop.csv"})
                EXPECT_EQ(contents(r.dir() + "/" + kept), kMap) << what;
            for (const char* kept : {"blank.txt", "module.so", "colors.reg"})
                EXPECT_EQ(contents(r.dir() + "/" + kept), "") << what;
        }
}

// A graph's files left in the output folder by an earlier run are the
// renderer's own: the next run writes over them.
TEST(OneFileWriter, AGraphLeftFromAnEarlierRunIsWrittenOver) {
    ProgramRunner r;
    r.write("map.csv", kMap);
    ProgramOutcome first = r.run("proc tervo mapdata=map; choromap; run;");
    ASSERT_EQ(first.codes, std::vector<int32_t>{0}) << first.log;
    const std::string before = first.template_text();
    ProgramOutcome second = r.run("proc tervo mapdata=map noautolegend; choromap; run;");
    EXPECT_EQ(second.codes, std::vector<int32_t>{0}) << second.log;
    EXPECT_EQ(second.log.find("ERROR"), std::string::npos) << second.log;
    EXPECT_NE(second.template_text(), before);
    EXPECT_EQ(second.template_text().find("GlobalLegend"), std::string::npos);
    EXPECT_EQ(contents(second.out_dir + "/tervo-1.json").rfind("{\n  \"name\": ", 0), 0u);
}
