// The template-out file never replaces the program or a file of a data set,
// however the name reaches it; any other file is written as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char* const kMap = "ID,LONG,LAT\nA,0,0\nA,1,0\nB,2,2\n";

}  // namespace

TEST(TemplateOutFile, NeverReplacesTheProgramOrAFileOfADataSet) {
    struct Case {
        const char* what;
        const char* data;     // the PROC statement's data-set options
        std::string target;   // relative to the run's folder
        const char* owner;    // what the ERROR says the file is
    } cases[] = {
        {"the step's member", "mapdata=map plotdata=pts", "map.csv", "the member file of the data set WORK.MAP"},
        {"its sidecar", "mapdata=map plotdata=pts", "map.vars.csv", "the sidecar of the data set WORK.MAP"},
        {"another spelling", "mapdata=map plotdata=pts", "lib/../map.csv", "the member file of the data set WORK.MAP"},
        {"a symbolic link", "mapdata=map plotdata=pts", "link.txt", "the member file of the data set WORK.MAP"},
        {"a hard link", "mapdata=map plotdata=pts", "other/hard.txt", "the member file of the data set WORK.MAP"},
        {"a member the step does not read", "mapdata=map plotdata=pts", "lib/pop.csv", "the member file of the data set GEO.POP"},
        {"a view", "mapdata=map plotdata=pts", "lib/big.view", "the view GEO.BIG"},
        {"a file opened by its path", "mapdata=\"other/shapes.csv\" plotdata=pts", "other/shapes.csv",
         "a file that the step's data set \"other/shapes.csv\" is read from"},
        {"the member a view opened by its path reads", "mapdata=map plotdata=\"other/sel.view\"", "other/pts.csv",
         "a file that the step's data set \"other/sel.view\" is read from"},
        {"the program", "mapdata=map plotdata=pts", "program.prog", "the program itself"},
    };
    for (const Case& c : cases) {
        ProgramRunner r;
        fs::create_directories(r.dir() + "/lib");
        fs::create_directories(r.dir() + "/other");
        r.write("map.csv", kMap);
        r.write("map.vars.csv", "name,label\nID,Region\n");
        r.write("pts.csv", "x,y\n1,2\n");
        r.write("lib/pop.csv", "ID,POP\nA,1\n");
        r.write("lib/big.view", "from pop where POP > 0\n");
        r.write("other/shapes.csv", kMap);
        r.write("other/pts.csv", "x,y\n1,2\n");
        r.write("other/sel.view", "from pts\n");
        fs::create_symlink(r.dir() + "/map.csv", r.dir() + "/link.txt");
        fs::create_hard_link(r.dir() + "/map.csv", r.dir() + "/other/hard.txt");
        const std::string target = r.dir() + "/" + c.target;
        const std::string program = "library geo \"lib\"; proc tervo " + std::string(c.data) + " tmplout=\"" +
                                    target + "\" noautolegend; choromap; scatter x=x y=y; run;";
        // The program's own text is compared with what the run leaves.
        const bool is_program = c.target == "program.prog";
        const std::string before = is_program ? program : contents(target);
        ProgramOutcome o = r.run(program);
        EXPECT_NE(o.log.find("ERROR: TMPLOUT= names the file \"" + target + "\", which is " + c.owner +
                             ". The template is not written to it"),
                  std::string::npos)
            << c.what << "\n" << o.log;
        EXPECT_EQ(contents(target), before) << c.what;
        EXPECT_TRUE(o.has_id("860/45")) << c.what;
        EXPECT_TRUE(o.has_id("854/215")) << c.what;
        EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << c.what << "\n" << o.log;
        EXPECT_FALSE(o.template_text().empty()) << c.what;   // the graph is still made
    }
}

// Files that are no data set's, also inside a library's folder, are
// replaced by the template program, whole.
TEST(TemplateOutFile, ReplacesAnyOtherFile) {
    for (const char* target : {"notes.txt", "lib/README", "lib/map.csv.old", "fresh.tmpl"}) {
        ProgramRunner r;
        fs::create_directories(r.dir() + "/lib");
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
    }
}
