// A statement whose ";" is missing runs into the next one: the ERROR names
// the statement's name it met and the line where the ";" belongs, and the
// step whose PROC statement a refused global statement took in is skipped
// with one note.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"

namespace {

class MissingSemicolon : public ::testing::Test {
protected:
    void SetUp() override { runner_.write("m.csv", "ID,LONG,LAT\nA,0,0\nA,1,1\n"); }
    ProgramRunner runner_;
};

const char* const kStep = "proc tervo mapdata=m;\n   choromap;\nrun;\n";

TEST_F(MissingSemicolon, GlobalStatementsThatTakeInAStepSayWhyItsStatementsDoNotRun) {
    struct Case {
        const char* statement;   // on line 1, without its ";"
        const char* error;       // the start of its ERROR
        const char* keyword;     // as the sentence names the statement
    } cases[] = {
        {"library d \".\"", "ERROR: LIBRARY takes the form library NAME \"folder\"; it does not expect \"proc\" there",
         "LIBRARY"},
        {"options graphsize=800x600", "ERROR: The option PROC is not known.", "OPTIONS"},
        {"symbol a = \"b\"", "ERROR: SYMBOL takes the form symbol NAME = \"value\"; it does not expect \"proc\"", "SYMBOL"},
        {"title \"t\"", "ERROR: TITLE does not know the option proc", "TITLE"},
        {"footnote2 \"f\"", "ERROR: FOOTNOTE2 does not know the option proc", "FOOTNOTE2"},
        {"by year", "ERROR: BY belongs inside a procedure step", "BY"},
        {"frobnicate", "ERROR: Statement FROBNICATE is not known to the host (line 1).", "FROBNICATE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ProgramOutcome o = runner_.run(std::string(c.statement) + "\n" + kStep);
        const std::string sentence = " \"proc\" is the name of a statement: a \";\" is probably missing at the end of the " +
                                     std::string(c.keyword) + " statement before it, on line 1.";
        EXPECT_NE(o.log.find(c.error), std::string::npos) << o.log;
        EXPECT_NE(o.log.find(sentence + "\n"), std::string::npos) << o.log;
        EXPECT_NE(o.log.find("NOTE: The statements on lines 3 to 4 are not run: the PROC statement on line 2 that begins "
                             "their step was read as a part of the " +
                             std::string(c.keyword) + " statement on line 1 (see the ERROR above).\n"),
                  std::string::npos)
            << o.log;
        EXPECT_EQ(o.log.find("is not known to the host (line 3)"), std::string::npos) << o.log;
        EXPECT_EQ(o.log.find("is not known to the host (line 4)"), std::string::npos) << o.log;
        EXPECT_TRUE(o.codes.empty());
    }
}

TEST_F(MissingSemicolon, TheSkippedStepEndsAtItsRunOrBeforeTheNextStep) {
    // The statements after the RUN run again; a step that follows is a step.
    ProgramOutcome o = runner_.run("library d \".\"\nproc tervo mapdata=m;\n   choromap;\nrun;\ntitle \"t\";\n" +
                                   std::string(kStep));
    EXPECT_NE(o.log.find("NOTE: The statements on lines 3 to 4 are not run"), std::string::npos) << o.log;
    EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;

    o = runner_.run("library d \".\"\nproc tervo mapdata=m;\n   choromap;\n" + std::string(kStep));
    EXPECT_NE(o.log.find("NOTE: The statement on line 3 is not run: the PROC statement on line 2 that begins its step"),
              std::string::npos)
        << o.log;
    EXPECT_EQ(o.codes, std::vector<int32_t>{0}) << o.log;

    // With nothing after it, there is nothing to skip and nothing to note.
    o = runner_.run("library d \".\"\nproc tervo mapdata=m\n");
    EXPECT_NE(o.log.find("ERROR: LIBRARY takes the form"), std::string::npos) << o.log;
    EXPECT_EQ(o.log.find("NOTE:"), std::string::npos) << o.log;
}

TEST_F(MissingSemicolon, AWordThatNamesNoStatementGetsNoSentence) {
    struct Case {
        const char* program;
        const char* error;
    } cases[] = {
        {"library d \".\" extra;\n",
         "ERROR: LIBRARY takes the form library NAME \"folder\"; it does not expect \"extra\" there (line 1).\n"},
        {"options nosuch;\n", "ERROR: The option NOSUCH is not known."},
        // A library or BY variable may be named like a statement: only the
        // names up to the token refused count, the last of them (after the
        // first step, which hands the grammar's names over).
        {"library title \".\" footnote;\n",
         "it does not expect \"footnote\" there (line 1). \"footnote\" is the name of a statement"},
        {"proc tervo mapdata=m;\n   choromap;\nrun;\nproc tervo mapdata=m;\n   by text\n   choromap / mapid=id;\n"
         "   choromap;\nrun;\n",
         "ERROR: BY takes variable names, not \"/\" (line 5). \"choromap\" is the name of a statement: a \";\" is probably "
         "missing at the end of the BY statement before it, on line 5.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        ProgramOutcome o = runner_.run(c.program);
        EXPECT_NE(o.log.find(c.error), std::string::npos) << o.log;
        const bool named = std::string(c.error).find("is the name of a statement") != std::string::npos;
        EXPECT_EQ(o.log.find("is the name of a statement") != std::string::npos, named) << o.log;
    }
}

// The names come from the module's grammar (with its aliases) and from the
// host's statements; the line is that of the statement's last word.
TEST_F(MissingSemicolon, TheParserNamesEveryKindOfStatementName) {
    struct Case {
        const char* word;
        const char* kind;
    } cases[] = {
        {"run", "the end of a step"},        {"proc", "the start of a step"}, {"osm", "an alias of the grammar"},
        {"gradlegend", "a grammar statement"}, {"styleattrs", "a grammar statement"}, {"title3", "a host statement"},
        {"libname", ""},                      {"tervo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ProgramOutcome o = runner_.run("proc tervo mapdata=m;\n   choromap / mapid=id\n     \n   " + std::string(c.word) +
                                       " x;\nrun;\n");
        EXPECT_TRUE(o.has_id("129/3") || o.has_id("129/14")) << o.log;
        const std::string sentence = "\"" + std::string(c.word) +
                                     "\" is the name of a statement: a \";\" is probably missing at the end of the "
                                     "CHOROMAP statement before it, on line 2.\n";
        EXPECT_EQ(o.log.find(sentence) != std::string::npos, *c.kind != '\0') << c.kind << "\n" << o.log;
    }
}

TEST_F(MissingSemicolon, HostStatementsKnowTheGrammarsNamesFromTheFirstParseOn) {
    // The host statements of a step run before its parse, which hands the
    // grammar over: in the first step only the host's names count.
    const std::string step = "proc tervo mapdata=m;\n   title \"t\"\n   osm;\n   choromap;\nrun;\n";
    ProgramOutcome o = runner_.run(step + step);
    const std::string refused = "ERROR: TITLE does not know the option osm; give quoted texts, JUSTIFY=, COLOR=, BCOLOR=, "
                                "HEIGHT=, FONT=, BOLD, ITALIC, BORDER=, PAD= or SPACE= (line ";
    EXPECT_NE(o.log.find(refused + "2). The statement is ignored.\n"), std::string::npos) << o.log;
    EXPECT_NE(o.log.find(refused + "7). The statement is ignored. \"osm\" is the name of a statement: a \";\" is "
                                   "probably missing at the end of the TITLE statement before it, on line 7.\n"),
              std::string::npos)
        << o.log;
    EXPECT_EQ(o.codes, (std::vector<int32_t>{0, 0})) << o.log;
}

}  // namespace
