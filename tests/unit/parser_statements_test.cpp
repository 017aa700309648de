// minihost's statement parser driven by the module's grammar: every option
// of the procedure's statements, value forms, variable lists, errors, and
// random input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/options.h"
#include "core/statements.h"
#include "core/text.h"
#include "data/data_library.h"
#include "host/host_calls.h"
#include "parser/statement_parser.h"
#include "program/program.h"
#include "run/statement_parse.h"
#include "step/statement_slots.h"
#include "step/statement_tables.h"
#include "test_host.h"

namespace fs = std::filesystem;

namespace {

const char* const kProc = "proc tervo plotdata=plot mapdata=map mapresponsedata=resp";

// Each test gets its own temporary directory, holding the members as CSV files, and a started host
// whose WORK library is that directory; parse() rebuilds the step and reruns the whole parse
// set-up on every call, so one test may parse many steps in turn.
class ParserTest : public HostTest {
protected:
    void SetUp() override {
        // The process id and a counter that rises with each test keep directories apart, both
        // between tests of one run and between test processes running at once; for example, the
        // third test of process 4100 gets kav_parser_4100_3.
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("kav_parser_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
        fs::create_directories(dir_);
        // The column order of this member is what the range lists in VariableListForms rely on:
        // lon--grp takes lon, lat, size, label and grp because those are its first five columns.
        // Going by those expectations, label, grp, url and pos are the character columns, and "my
        // var" is the one name with a blank in it.
        write("plot.csv",
              "lon,lat,size,label,grp,val,url,pos,rot,t1,t2,t3,my var\n"
              "1,2,3,a,g,5,http://x,N,45,1,2,3,7\n");
        // The map member supplies the variables MAPID= may name, here seg; the response member
        // below supplies those of CHOROMAP's response, ID=, URL= and TIP=.
        write("map.csv", "id,long,lat,seg\n1,10,20,1\n");
        write("resp.csv", "id,pop,url\n1,100,u\n");
        mh::HostSettings settings;
        // WORK is mapped to the test directory, so the one-level name plot and the two-level
        // work.plot both reach plot.csv, and the messages call it WORK.PLOT.
        settings.libraries = {{"WORK", dir_.string()}};
        // The messages that the error tests search for begin with bracketed ids such as [129/2],
        // and the tests match that text literally.
        settings.message_ids = true;
        // The host starts after the files exist and before the option below, which is set through
        // the started host's Options service.
        start(settings);
        host().service<mh::Options>().set("NAMEMODE", "ANY");   // the member has a column "my var"
    }
    void TearDown() override {
        // The host is released before its directory is removed; the error_code overload of
        // remove_all reports a failed removal there instead of throwing from TearDown.
        host_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void write(const std::string& name, const std::string& text) {
        // The unnamed stream is closed at the end of this statement, so the whole text is on disk
        // before any later parse opens the member.
        std::ofstream(dir_ / name) << text;
    }

    // Runs the module's parse set-up over one step made of these statements
    // (one a line, from line 1) and the host statements after them.
    ParseResult* parse(const std::vector<std::string>& statements, const std::vector<std::string>& host_statements = {}) {
        // Ending and then beginning a step around every parse gives each parse a fresh step, and
        // clearing the log makes log() in the assertions show only this parse's messages.
        host().end_step();
        host().begin_step();
        host().log().clear();
        // step_ is a member rather than a local because StepInput keeps a pointer to it, and that
        // pointer must stay valid while the result is read after this function returns.
        step_ = mh::Step{};
        step_.procedure = "TERVO";
        int line = 1;
        for (const std::string& s : statements) step_.statements.push_back({s, line, line}), ++line;
        for (const std::string& s : host_statements) step_.host_statements.push_back({s, line, line}), ++line;
        step_.first_line = 1;
        // By this point line is already one past the last statement; for example, two statements
        // and no host statements leave last_line at 3.
        step_.last_line = line;
        auto& input = host().service<mh::StepInput>();
        input.step = &step_;
        // The parse reads its input as the step pointer together with step number 1.
        input.number = 1;
        // The host statements run before the step's parse, as in a program.
        mh::Program program;
        // An empty Program is enough for the host statements run here; the context ties each of
        // them to this step.
        mh::StatementContext context(host(), program, &step_);
        for (const mh::Statement& s : step_.host_statements) {
            // The keyword is the text up to the first blank, upper-cased. With no blank, find
            // gives npos and substr takes the whole text, so a bare "by" gives BY, and "by 1"
            // gives BY as well. A keyword with no handler is passed over, and the handler's error
            // text is never read.
            std::string keyword = mh::upper_text(s.text.substr(0, s.text.find(' '))), error;
            if (const mh::HostStatementHandler* run = mh::find_host_statement(keyword)) (*run)(context, s, error);
        }
        // The parse result is initialised before the grammar is built and the statements are
        // parsed; the result is then read back through step_parse_result, not taken from
        // parse_statements.
        init_parse_result();
        GrammarDescriptor* grammar = build_statement_grammar();
        EXPECT_NE(grammar, nullptr);
        parse_statements(grammar, 0);
        return step_parse_result();
    }

    // The statement `index` of the chain (0 is the PROC statement).
    ParsedStatement* statement(ParseResult* r, int index) {
        // Walks the next links from the PROC statement. A null result, or a chain shorter than
        // index, gives null; for example, index 2 of a chain holding only TERVO and CHOROMAP gives
        // null, which the tests use to show that a refused statement was left out.
        ParsedStatement* s = r ? r->proc_statement : nullptr;
        for (int i = 0; i < index && s; ++i) s = s->next;
        return s;
    }

    std::vector<std::string> variable_names(ParsedStatement* proc, const OptionSlot& slot, int source) {
        std::vector<std::string> out;
        // Variable slots hold numbers, not names. The data set they refer to sits as a handle in
        // the PROC statement's slot `source`, and each of the slot's count int32 numbers is
        // resolved against it.
        auto* data = static_cast<const mh::DataSet*>(proc->options[source].value.handle);
        const auto* numbers = static_cast<const int32_t*>(slot.data);
        for (int i = 0; i < slot.value.count; ++i) {
            const VariableInfo* info = mh::variable_info(data, numbers[i]);
            // A name is a pointer plus a length, not a terminated string. A number with no
            // variable shows as "?", so a wrong number fails the comparison instead of dropping
            // out of the list.
            out.push_back(info ? std::string(info->name.text, static_cast<size_t>(info->name.length)) : "?");
        }
        return out;
    }

    fs::path dir_;
    mh::Step step_;
};

std::string keyword_of(const ParsedStatement* s) {
    // The keyword field is a fixed char array, so sizeof gives its full width, and the trailing
    // blanks that pad it are stripped; for example, OSM followed by 29 blanks gives "OSM".
    std::string k(s->keyword, sizeof s->keyword);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    return k;
}

// Highest slot of a statement's option block.
int slots_of(const ParsedStatement* s) {
    std::string k = keyword_of(s);
    // Every keyword other than KEYLEGEND, GRADLEGEND and STYLEATTRS, the PROC statement and
    // CHOROMAP included, is scanned up to SLOTS_PLOT; callers loop with <=, so this slot itself is
    // scanned too.
    return k == "KEYLEGEND" ? SLOTS_KEYLEGEND : k == "GRADLEGEND" ? SLOTS_GRADLEGEND
           : k == "STYLEATTRS" ? SLOTS_STYLEATTRS : SLOTS_PLOT;
}

std::string text_of(const OptionSlot& slot) {
    // A text slot keeps its characters behind data and their count in value.length, with no
    // terminator, so the length is passed explicitly; an empty quoted string gives length 0.
    return std::string(static_cast<const char*>(slot.data), static_cast<size_t>(slot.value.length));
}

std::vector<std::string> text_list_of(const OptionSlot& slot) {
    std::vector<std::string> out;
    // Items are counted and then fetched by index; get_list_item reports each item's length
    // because items carry no terminator either.
    int n = count_list_items(&slot);
    for (int i = 0; i < n; ++i) {
        int64_t length = 0;
        const char* p = get_list_item(&slot, i, &length);
        out.emplace_back(p, static_cast<size_t>(length));
    }
    return out;
}

std::vector<double> numbers_of(const OptionSlot& slot) {
    // A number list keeps value.count doubles behind data; a single number sits in value.number
    // instead and is not read this way.
    const auto* p = static_cast<const double*>(slot.data);
    return std::vector<double>(p, p + slot.value.count);
}

// ---------------------------------------------------------------- the option table

struct Check {
    // what selects which of the fields below are compared: Number uses number, Text uses text,
    // TextList uses texts, NumberList uses numbers, and Variables uses texts and source. DataSet
    // checks only that the slot is filled and holds a handle, and Flag uses slot as the flag
    // number.
    enum What { Number, Text, TextList, NumberList, Variables, DataSet, Flag } what;
    int slot = 0;                  // or the flag
    // The kind the slot must show; it is not compared for DataSet or Flag checks.
    int kind = 0;
    double number = 0;
    std::string text;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    int source = 0;                // data-set slot of the PROC statement for variables
};

// Short builders keep the table lines short. Each fixes the kind the slot must show: N and NL kind
// 1, V kind 3, TL kind 5. T takes the kind as an argument because text slots in the table show
// either 3 or 5, for example PLOTCS= with 3 and DESCRIPTION= with 5.
Check N(int slot, double v) { Check c{Check::Number}; c.slot = slot; c.kind = 1; c.number = v; return c; }
Check T(int slot, int kind, std::string v) { Check c{Check::Text}; c.slot = slot; c.kind = kind; c.text = std::move(v); return c; }
Check TL(int slot, std::vector<std::string> v) { Check c{Check::TextList}; c.slot = slot; c.kind = 5; c.texts = std::move(v); return c; }
Check NL(int slot, std::vector<double> v) { Check c{Check::NumberList}; c.slot = slot; c.kind = 1; c.numbers = std::move(v); return c; }
// Variables are looked up in PLOTDATA= unless another PROC slot is given; VR below uses
// MAPRESPDATA=, and the MAPID= case passes SLOT_PROC_MAPDATA itself.
Check V(int slot, std::vector<std::string> v, int source = SLOT_PROC_PLOTDATA) {
    Check c{Check::Variables}; c.slot = slot; c.kind = 3; c.texts = std::move(v); c.source = source; return c;
}
Check VR(int slot, std::vector<std::string> v) { return V(slot, std::move(v), SLOT_PROC_MAPRESPDATA); }
Check D(int slot) { Check c{Check::DataSet}; c.slot = slot; return c; }
Check F(int flag) { Check c{Check::Flag}; c.slot = flag; return c; }

// The test subtracts what the base statement fills from what the full statement fills, so only the
// option's own slots and flags are compared. For example, with base "choromap pop", "choromap pop
// / id=id" leaves only slot 405, because the response slot is filled in both.
struct OptionCase {
    std::string statement;   // a PROC statement, or a statement after the default PROC statement
    std::string base;        // the same statement without the option ("" for none)
    std::vector<Check> checks;
};

// These bases fill only each statement's required parts; option cases append " / option" to them
// and use them as their base.
const char* const kScatter = "scatter x=lon y=lat";
const char* const kSeries = "series x=lon y=lat";
const char* const kBubble = "bubble x=lon y=lat size=size";
const char* const kText = "text x=lon y=lat text=label";
const char* const kChoro = "choromap pop";

std::vector<OptionCase> option_cases() {
    // Each case lists every slot and flag its option adds, and nothing else. An option written
    // with a unit, such as bradiusmin=2 px, fills a second slot, and datalabel=label both names a
    // variable and sets the same flag that a bare datalabel sets.
    std::vector<OptionCase> c = {
        // PROC TERVO
        {"proc tervo plotdata=plot", "proc tervo", {D(1)}},
        {"proc tervo plotdata=work.plot", "proc tervo", {D(1)}},
        {"proc tervo plotdata='plot'n", "proc tervo", {D(1)}},
        {"proc tervo plotdata=plot.", "proc tervo", {D(1)}},
        {"proc tervo plotdata=plot(obs=1)", "proc tervo", {D(1)}},
        {"proc tervo mapdata=map", "proc tervo", {D(401)}},
        {"proc tervo mapRespData=resp", "proc tervo", {D(402)}},
        {"proc tervo respdata=resp", "proc tervo", {D(402)}},
        {"proc tervo mapresponsedata=resp", "proc tervo", {D(402)}},
        {"proc tervo dattrmap=plot", "proc tervo", {D(5)}},
        {"proc tervo rattrmap=plot", "proc tervo", {D(21)}},
        {"proc tervo plotcs='+proj=longlat'", "proc tervo", {T(424, 3, "+proj=longlat")}},
        {"proc tervo mapcs=\"EPSG:4326\"", "proc tervo", {T(425, 3, "EPSG:4326")}},
        {"proc tervo tmplout='out.tmpl'", "proc tervo", {T(3, 5, "out.tmpl")}},
        {"proc tervo __tmplout__='t.tmpl'", "proc tervo", {T(3, 5, "t.tmpl")}},
        {"proc tervo description='A map'", "proc tervo", {T(4, 5, "A map")}},
        {"proc tervo des='A map'", "proc tervo", {T(4, 5, "A map")}},
        {"proc tervo disable_crender_check", "proc tervo", {F(4)}},
        {"proc tervo cycleattrs", "proc tervo", {F(56)}},
        {"proc tervo noautolegend", "proc tervo", {F(61)}},
        {"proc tervo nocycleattrs", "proc tervo", {F(63)}},

        // CHOROMAP
        {"choromap pop", "", {VR(403, {"pop"})}},
        {"choromap / mapid=seg", "choromap", {V(404, {"seg"}, SLOT_PROC_MAPDATA)}},
        {"choromap / mapid=seg id=id", "choromap / mapid=seg", {VR(405, {"id"})}},
        {"choromap pop / id=id", kChoro, {VR(405, {"id"})}},
        {"choromap pop / url=url", kChoro, {VR(62, {"url"})}},
        {"choromap pop / tip=(pop id)", kChoro, {VR(216, {"pop", "id"})}},
        {"choromap pop / tip=none", kChoro, {F(70)}},
        {"choromap pop / density=low", kChoro, {N(421, 1)}},
        {"choromap pop / density=LO", kChoro, {N(421, 1)}},
        {"choromap pop / den=l", kChoro, {N(421, 1)}},
        {"choromap pop / dens=medium", kChoro, {N(421, 3)}},
        {"choromap pop / density=med", kChoro, {N(421, 3)}},
        {"choromap pop / density=m", kChoro, {N(421, 3)}},
        {"choromap pop / density=high", kChoro, {N(421, 6)}},
        {"choromap pop / density=hi", kChoro, {N(421, 6)}},
        {"choromap pop / density=h", kChoro, {N(421, 6)}},
        {"choromap pop / density=4", kChoro, {N(421, 4)}},
        {"choromap pop / density=0", kChoro, {N(421, 0)}},
        {"choromap pop / numlevels=5", kChoro, {N(422, 5)}},
        {"choromap pop / leveltype=none", kChoro, {N(423, 1)}},
        {"choromap pop / leveltype=interval", kChoro, {N(423, 2)}},
        {"choromap pop / leveltype=quantile", kChoro, {N(423, 3)}},
        {"choromap pop / discrete", kChoro, {F(85)}},
        {"choromap pop / rattrid=Ranges", kChoro, {T(292, 5, "Ranges")}},
        {"choromap pop / transparency=0.5", kChoro, {N(29, 0.5)}},
        {"choromap pop / colormodel=ThreeColorRamp", kChoro, {T(243, 3, "ThreeColorRamp")}},
        {"choromap pop / colormodel=(red 'light blue' CX00FF00)", kChoro, {TL(244, {"red", "light blue", "CX00FF00"})}},
        {"choromap pop / lineattrs=GraphData1", kChoro, {T(54, 3, "GraphData1")}},
        {"choromap pop / lineattrs=GraphData2(color=red thickness=2 px pattern=dot)", kChoro,
         {T(54, 3, "GraphData2"), T(14, 5, "red"), N(16, 2), N(68, 1), N(15, 34)}},
        {"choromap pop / lineattrs=(pattern=3)", kChoro, {N(15, 3)}},
        {"choromap pop / lineattrs=(thickness=0.5)", kChoro, {N(16, 0.5)}},
        {"choromap pop / lineattrs=(color='dark red')", kChoro, {T(14, 5, "dark red")}},

        // Options of all five plot and map statements, here on SCATTER
        {"scatter y=lat x=lon", "", {V(2, {"lon"}), V(3, {"lat"})}},
        {"scatter x=lon y=lat / name='s1'", kScatter, {T(9, 5, "s1")}},
        {"scatter x=lon y=lat / legendlabel='Points'", kScatter, {T(10, 5, "Points")}},
        {"scatter x=lon y=lat / attrid=Cities", kScatter, {T(130, 5, "Cities")}},
        {"scatter x=lon y=lat / rattrid=R1", kScatter, {T(292, 5, "R1")}},
        {"scatter x=lon y=lat / url=url", kScatter, {V(62, {"url"})}},
        {"scatter x=lon y=lat / tip=(label val)", kScatter, {V(216, {"label", "val"})}},
        {"scatter x=lon y=lat / tip=()", kScatter, {V(216, {})}},
        {"scatter x=lon y=lat / tip=none", kScatter, {F(70)}},
        {"scatter x=lon y=lat / tipformat=(best8. comma10.2 $char5. dollar)", kScatter,
         {TL(217, {"best8.", "comma10.2", "$char5.", "dollar"})}},
        {"scatter x=lon y=lat / tipformat=(8.2 5.)", kScatter, {TL(217, {"8.2", "5."})}},
        {"scatter x=lon y=lat / tiplabel=('Pop' auto)", kScatter, {TL(218, {"Pop", "auto"}), NL(219, {1, 2})}},
        {"scatter x=lon y=lat / group=grp", kScatter, {V(17, {"grp"})}},
        {"scatter x=lon y=lat / nomissinggroup", kScatter, {F(25)}},
        {"scatter x=lon y=lat / transparency=1", kScatter, {N(29, 1)}},
        {"scatter x=lon y=lat / colorresponse=val", kScatter, {V(241, {"val"})}},
        {"scatter x=lon y=lat / colormodel='TwoColorRamp'", kScatter, {T(243, 3, "TwoColorRamp")}},
        {"scatter x=lon y=lat / contributeoffsets=all", kScatter, {N(255, 1)}},
        {"scatter x=lon y=lat / contributeoffsets=none", kScatter, {N(255, 2)}},
        {"scatter x=lon y=lat / contributeoffsets=(left right bottom top)", kScatter, {NL(256, {1, 2, 3, 4})}},
        {"scatter x=lon y=lat / datalabel", kScatter, {F(2)}},
        {"scatter x=lon y=lat / datalabel=label", kScatter, {V(18, {"label"}), F(2)}},
        {"scatter x=lon y=lat / datalabelpos=top", kScatter, {N(128, 2)}},
        {"scatter x=lon y=lat / datalabelpos=bottom", kScatter, {N(128, 3)}},
        {"scatter x=lon y=lat / datalabelpos=left", kScatter, {N(128, 4)}},
        {"scatter x=lon y=lat / datalabelpos=right", kScatter, {N(128, 5)}},
        {"scatter x=lon y=lat / datalabelpos=topleft", kScatter, {N(128, 6)}},
        {"scatter x=lon y=lat / datalabelpos=topright", kScatter, {N(128, 7)}},
        {"scatter x=lon y=lat / datalabelpos=bottomleft", kScatter, {N(128, 8)}},
        {"scatter x=lon y=lat / datalabelpos=bottomright", kScatter, {N(128, 9)}},
        {"scatter x=lon y=lat / datalabelpos=center", kScatter, {N(128, 10)}},
        {"scatter x=lon y=lat / datalabelattrs=GraphLabelText", kScatter, {T(111, 3, "GraphLabelText")}},
        {"scatter x=lon y=lat / datalabelattrs=(color=blue size=8 pt family='Arial' weight=bold style=italic)",
         kScatter, {T(112, 5, "blue"), N(113, 8), N(132, 6), T(114, 5, "Arial"), N(115, 2), N(116, 2)}},
        {"scatter x=lon y=lat / markerattrs=GraphData1", kScatter, {T(53, 3, "GraphData1")}},
        {"scatter x=lon y=lat / markerattrs=(color=red symbol=circlefilled size=5 mm)", kScatter,
         {T(11, 5, "red"), T(12, 5, "circlefilled"), N(13, 5), N(67, 4)}},

        // SERIES
        {"series y=lat x=lon", "", {V(2, {"lon"}), V(3, {"lat"})}},
        {"series x=lon y=lat / lineattrs=(color=green thickness=3 cm pattern=longdash)", kSeries,
         {T(14, 5, "green"), N(16, 3), N(68, 3), N(15, 5)}},
        {"series x=lon y=lat / smoothconnect", kSeries, {F(44)}},
        {"series x=lon y=lat / smooth", kSeries, {F(44)}},
        {"series x=lon y=lat / nobreak", kSeries, {F(52)}},
        {"series x=lon y=lat / nobreaks", kSeries, {F(52)}},
        {"series x=lon y=lat / group=grp nomissinggroup", kSeries, {V(17, {"grp"}), F(25)}},
        {"series x=lon y=lat / name='line' tip=none", kSeries, {T(9, 5, "line"), F(70)}},

        // BUBBLE
        {"bubble size=size y=lat x=lon", "", {V(2, {"lon"}), V(3, {"lat"}), V(160, {"size"})}},
        {"bubble x=lon y=lat size=size / bradiusmin=2 px", kBubble, {N(161, 2), N(162, 1)}},
        {"bubble x=lon y=lat size=size / bradiusmax=10", kBubble, {N(163, 10)}},
        {"bubble x=lon y=lat size=size / bradiusmax=1.5 in", kBubble, {N(163, 1.5), N(164, 2)}},
        {"bubble x=lon y=lat size=size / fillattrs=GraphData3", kBubble, {T(55, 3, "GraphData3")}},
        {"bubble x=lon y=lat size=size / fillattrs=(color=green transparency=0.25)", kBubble,
         {T(35, 5, "green"), N(190, 0.25)}},
        {"bubble x=lon y=lat size=size / outline", kBubble, {F(46)}},
        {"bubble x=lon y=lat size=size / fill", kBubble, {F(48)}},
        {"bubble x=lon y=lat size=size / nofill", kBubble, {F(49)}},
        {"bubble x=lon y=lat size=size / datalabel=label datalabelpos=center", kBubble,
         {V(18, {"label"}), F(2), N(128, 10)}},
        {"bubble x=lon y=lat size=size / colorresponse=val colormodel=(red blue)", kBubble,
         {V(241, {"val"}), TL(244, {"red", "blue"})}},
        {"bubble x=lon y=lat size=size / rattrid=R transparency=0", kBubble, {T(292, 5, "R"), N(29, 0)}},

        // TEXT
        {"text text=label y=lat x=lon", "", {V(2, {"lon"}), V(3, {"lat"}), V(263, {"label"})}},
        {"text x=lon y=lat text=label / backfill", kText, {F(48)}},
        {"text x=lon y=lat text=label / outline", kText, {F(46)}},
        {"text x=lon y=lat text=label / backlight", kText, {F(76)}},
        {"text x=lon y=lat text=label / backlight=0.5", kText, {N(257, 0.5), F(76)}},
        {"text x=lon y=lat text=label / discreteoffset=0.2", kText, {N(129, 0.2)}},
        {"text x=lon y=lat text=label / discreteoffset='02jan1960'd", kText, {N(129, 1)}},
        {"text x=lon y=lat text=label / outlineattrs=GraphOutlines", kText, {T(208, 3, "GraphOutlines")}},
        {"text x=lon y=lat text=label / outlineattrs=(color=black thickness=1 in)", kText,
         {T(210, 5, "black"), N(211, 1), N(212, 2)}},
        {"text x=lon y=lat text=label / pad=5 pct", kText, {N(245, 5), N(250, 5)}},
        {"text x=lon y=lat text=label / pad=5 %", kText, {N(245, 5), N(250, 5)}},
        {"text x=lon y=lat text=label / pad=5", kText, {N(245, 5)}},
        {"text x=lon y=lat text=label / pad=(top=2)", kText, {N(248, 2)}},
        {"text x=lon y=lat text=label / pad=(left=1 cm right=2 mm top=3 pt bottom=4 px)", kText,
         {N(246, 1), N(251, 3), N(247, 2), N(252, 4), N(248, 3), N(253, 6), N(249, 4), N(254, 1)}},
        {"text x=lon y=lat text=label / position=pos", kText, {V(258, {"pos"})}},
        {"text x=lon y=lat text=label / rotate=45", kText, {N(232, 45)}},
        {"text x=lon y=lat text=label / rotate=-12.5", kText, {N(232, -12.5)}},
        {"text x=lon y=lat text=label / rotate='12:30't", kText, {N(232, 45000)}},
        {"text x=lon y=lat text=label / rotate=rot", kText, {V(233, {"rot"})}},
        {"text x=lon y=lat text=label / sizeresponse=val", kText, {V(281, {"val"})}},
        {"text x=lon y=lat text=label / sizemin=1 cm", kText, {N(282, 1), N(162, 3)}},
        {"text x=lon y=lat text=label / sizemax=3", kText, {N(283, 3)}},
        {"text x=lon y=lat text=label / sizemax=3 pt", kText, {N(283, 3), N(164, 6)}},
        {"text x=lon y=lat text=label / sizemaxresponse=1e2", kText, {N(284, 100)}},
        {"text x=lon y=lat text=label / sizemaxresponse='01jan1960:00:01:10'dt", kText, {N(284, 70)}},
        {"text x=lon y=lat text=label / splitchar='/'", kText, {T(205, 5, "/")}},
        {"text x=lon y=lat text=label / splitcharnodrop", kText, {F(57)}},
        {"text x=lon y=lat text=label / splitjustify=left", kText, {N(206, 1)}},
        {"text x=lon y=lat text=label / splitjustify=right", kText, {N(206, 2)}},
        {"text x=lon y=lat text=label / splitjustify=center", kText, {N(206, 3)}},
        {"text x=lon y=lat text=label / splitpolicy=none", kText, {N(261, 1)}},
        {"text x=lon y=lat text=label / splitpolicy=split", kText, {N(261, 2)}},
        {"text x=lon y=lat text=label / splitpolicy=splitalways", kText, {N(261, 3)}},
        {"text x=lon y=lat text=label / splitwidth=10", kText, {N(259, 10)}},
        {"text x=lon y=lat text=label / strip", kText, {F(69)}},
        {"text x=lon y=lat text=label / textattrs=GraphDataText", kText, {T(111, 3, "GraphDataText")}},
        {"text x=lon y=lat text=label / textattrs=(size=12 weight=normal style=normal family=Courier)", kText,
         {N(113, 12), N(115, 1), N(116, 1), T(114, 5, "Courier")}},
        {"text x=lon y=lat text=label / fillattrs=(color=white)", kText, {T(35, 5, "white")}},
        {"text x=lon y=lat text=label / contributeoffsets=(top)", kText, {NL(256, {4})}},
        {"text x=lon y=lat text=label / group=grp colorresponse=val transparency=0.3", kText,
         {V(17, {"grp"}), V(241, {"val"}), N(29, 0.3)}},
        {"text x=lon y=lat text=label / colormodel=Ramp", kText, {T(243, 3, "Ramp")}},

        // ESRIMAP
        {"esrimap url='http://tiles/{z}'", "", {T(406, 5, "http://tiles/{z}")}},

        // KEYLEGEND
        {"keylegend 'a' 'b'", "", {TL(7, {"a", "b"})}},
        {"keylegend / title='Legend'", "keylegend", {T(5, 5, "Legend")}},
        {"keylegend / titleattrs=GraphTitleText", "keylegend", {T(9, 3, "GraphTitleText")}},
        {"keylegend / titleattrs=(color=red size=10 pt family=Arial weight=bold style=italic)", "keylegend",
         {T(13, 5, "red"), N(14, 10), N(6, 6), T(15, 5, "Arial"), N(16, 2), N(17, 2)}},
        {"keylegend / valueattrs=GraphValueText", "keylegend", {T(10, 3, "GraphValueText")}},
        {"keylegend / valueattrs=(color=blue size=8 px family='Courier New' weight=normal style=italic)",
         "keylegend", {T(18, 5, "blue"), N(19, 8), N(8, 1), T(20, 5, "Courier New"), N(21, 1), N(22, 2)}},
        {"keylegend / autoitemsize", "keylegend", {F(1)}},

        // GRADLEGEND
        {"gradlegend 'p1'", "", {T(7, 5, "p1")}},
        {"gradlegend / position=top", "gradlegend", {N(2, 1)}},
        {"gradlegend / position=n", "gradlegend", {N(2, 1)}},
        {"gradlegend / position=north", "gradlegend", {N(2, 1)}},
        {"gradlegend / position=right", "gradlegend", {N(2, 3)}},
        {"gradlegend / position=e", "gradlegend", {N(2, 3)}},
        {"gradlegend / position=east", "gradlegend", {N(2, 3)}},
        {"gradlegend / position=bottom", "gradlegend", {N(2, 5)}},
        {"gradlegend / position=s", "gradlegend", {N(2, 5)}},
        {"gradlegend / position=south", "gradlegend", {N(2, 5)}},
        {"gradlegend / position=left", "gradlegend", {N(2, 7)}},
        {"gradlegend / position=w", "gradlegend", {N(2, 7)}},
        {"gradlegend / position=west", "gradlegend", {N(2, 7)}},
        {"gradlegend / title='Scale'", "gradlegend", {T(5, 5, "Scale")}},
        {"gradlegend / titleattrs=(size=9 px)", "gradlegend", {N(14, 9), N(6, 1)}},
        {"gradlegend / border", "gradlegend", {F(5)}},
        {"gradlegend / noborder", "gradlegend", {F(6)}},
        {"gradlegend / integer", "gradlegend", {F(40)}},
        {"gradlegend / notitle", "gradlegend", {F(50)}},
        {"gradlegend / extractscale", "gradlegend", {F(73)}},

        // STYLEATTRS
        {"styleattrs datacolors=(red 'light green')", "styleattrs", {TL(1, {"red", "light green"})}},
        {"styleattrs datacontrastcolors=(blue)", "styleattrs", {TL(2, {"blue"})}},
        {"styleattrs datasymbols=(circle 'star')", "styleattrs", {TL(3, {"circle", "star"})}},
        {"styleattrs datalinepatterns=(solid 7 dot)", "styleattrs", {NL(4, {1, 7, 34})}},
        {"styleattrs datalinepatterns=(solid shortdash mediumdash longdash mediumdashshortdash dashdashdot "
         "dashdotdot dash longdashshortdash dot thindot shortdashdot mediumdashdotdot)",
         "styleattrs", {NL(4, {1, 2, 4, 5, 8, 14, 15, 20, 26, 34, 35, 41, 42})}},
        {"styleattrs backcolor=white", "styleattrs", {T(5, 5, "white")}},
    };
    // POSITION= of TEXT: every POSITION_CODE word.
    struct Word {
        // Up to three spellings of one code; a null ends a shorter list, since CENTER has only
        // two.
        const char* words[3];
        int code;
    } positions[] = {{{"top", "n", "north"}, 1},          {{"topright", "ne", "northeast"}, 2},
                     {{"right", "e", "east"}, 3},         {{"bottomright", "se", "southeast"}, 4},
                     {{"bottom", "s", "south"}, 5},       {{"bottomleft", "sw", "southwest"}, 6},
                     {{"left", "w", "west"}, 7},          {{"topleft", "nw", "northwest"}, 8},
                     {{"center", "ctr", nullptr}, 9}};
    // Each spelling becomes its own case on the TEXT base and expects slot 258 to hold the code;
    // for example, ne and northeast both give 2. The nine entries add 26 cases.
    for (const Word& w : positions)
        for (const char* word : w.words)
            if (word) c.push_back({std::string(kText) + " / position=" + word, kText, {N(258, w.code)}});
    return c;
}

TEST_F(ParserTest, EveryOptionLandsInItsSlotKindValueAndFlag) {
    for (const OptionCase& oc : option_cases()) {
        SCOPED_TRACE(oc.statement);
        // This is a starts-with test: PROC cases are parsed on their own and inspected at index 0,
        // and all others are parsed after kProc and inspected at index 1.
        bool proc = oc.statement.rfind("proc ", 0) == 0;
        auto run = [&](const std::string& text) -> ParsedStatement* {
            ParseResult* r = proc ? parse({text}) : parse({kProc, text});
            // Bases and full statements alike must parse without error; the log is printed when
            // one does not.
            EXPECT_EQ(r->status, 0) << log();
            return statement(r, proc ? 0 : 1);
        };
        // base_flags holds the base's 32 flag bytes, read back with statement_flag for flag
        // numbers 0 to 255, the same range the full statement is scanned over.
        std::set<int> base_slots;
        uint8_t base_flags[32] = {};
        if (!oc.base.empty()) {
            ParsedStatement* b = run(oc.base);
            // A base that yields no statement has already failed the status check, so the case is
            // skipped rather than compared against nothing.
            if (!b) continue;
            for (int s = 0; s <= slots_of(b); ++s)
                if (b->options[s].kind) base_slots.insert(s);
            // The flags are copied out rather than kept through b, because the next call to parse
            // starts a new step and a new result.
            std::memcpy(base_flags, b->flags, sizeof base_flags);
        }
        ParsedStatement* s = run(oc.statement);
        ASSERT_NE(s, nullptr);
        // Variable slots are resolved against the data sets in the PROC statement of this same
        // parse, so p is taken from the last result; for PROC cases, p and s are the same
        // statement.
        ParsedStatement* p = statement(step_parse_result(), 0);
        std::set<int> want_slots, want_flags, got_slots, got_flags;
        // got_slots and got_flags hold what the option added over its base, so any slot or flag
        // the option fills but the case does not list makes the equalities at the end fail.
        for (int n = 0; n <= slots_of(s); ++n)
            if (s->options[n].kind && !base_slots.count(n)) got_slots.insert(n);
        for (int f = 0; f < 256; ++f)
            if (statement_flag(s->flags, f) && !statement_flag(base_flags, f)) got_flags.insert(f);
        for (const Check& c : oc.checks) {
            SCOPED_TRACE("slot or flag " + std::to_string(c.slot));
            if (c.what == Check::Flag) {
                want_flags.insert(c.slot);
                continue;
            }
            want_slots.insert(c.slot);
            const OptionSlot& o = s->options[c.slot];
            // The table does not fix a data-set slot's kind, so only a non-zero kind and a handle
            // are required for it below.
            if (c.what != Check::DataSet) {
                EXPECT_EQ(o.kind, c.kind);
            }
            switch (c.what) {
            case Check::Number: EXPECT_DOUBLE_EQ(o.value.number, c.number); break;
            case Check::Text: EXPECT_EQ(text_of(o), c.text); break;
            case Check::TextList: EXPECT_EQ(text_list_of(o), c.texts); break;
            case Check::NumberList: EXPECT_EQ(numbers_of(o), c.numbers); break;
            // Names come back in the data set's own spelling, so a list written in upper case
            // still compares equal to the lower-case column names.
            case Check::Variables: EXPECT_EQ(variable_names(p, o, c.source), c.texts); break;
            case Check::DataSet:
                EXPECT_NE(o.kind, 0);
                EXPECT_NE(o.value.handle, nullptr);
                break;
            case Check::Flag: break;
            }
        }
        // Exact set equality catches both a listed slot the option left empty and an unlisted slot
        // it filled.
        EXPECT_EQ(got_slots, want_slots);
        EXPECT_EQ(got_flags, want_flags);
    }
}

// ---------------------------------------------------------------- statements and value forms

TEST_F(ParserTest, StatementsChainInOrderBehindTheProcStatement) {
    // Statement words are upper-cased and chained under the spelling written: OSM and ESRI appear
    // under those names, not as OPENSTREETMAP or ESRIMAP.
    ParseResult* r = parse({kProc, "openstreetmap", "choromap pop", "OSM", "esri url='u'", "keylegend", "styleattrs"});
    ASSERT_EQ(r->status, 0) << log();
    std::vector<std::string> keywords;
    for (ParsedStatement* s = r->proc_statement; s; s = s->next) keywords.push_back(keyword_of(s));
    EXPECT_EQ(keywords, (std::vector<std::string>{"TERVO", "OPENSTREETMAP", "CHOROMAP", "OSM", "ESRI", "KEYLEGEND",
                                                 "STYLEATTRS"}));
    // Statement 4 is the ESRI one, and its URL= lands in the ESRIMAP slot, so both spellings fill
    // the same option block.
    EXPECT_EQ(text_of(statement(r, 4)->options[SLOT_ESRIMAP_URL]), "u");
    // The keyword field is blank-padded to 32 characters.
    EXPECT_EQ(std::string(statement(r, 3)->keyword, 32), "OSM" + std::string(29, ' '));
}

TEST_F(ParserTest, PositionalPartsThatAreLeftOut) {
    // Each statement leaves out a part that may be omitted: CHOROMAP's response, KEYLEGEND's
    // names, GRADLEGEND's name, and SCATTER's options, here a slash with nothing after it.
    ParseResult* r = parse({kProc, "choromap", "choromap / discrete", "keylegend", "gradlegend / title='x'",
                            "scatter x=lon y=lat /"});
    ASSERT_EQ(r->status, 0) << log();
    EXPECT_EQ(statement(r, 1)->options[SLOT_CHOROMAP_RESPONSE].kind, 0);
    ParsedStatement* discrete = statement(r, 2);
    EXPECT_EQ(discrete->options[SLOT_CHOROMAP_RESPONSE].kind, 0);
    // Counting every flag number shows that DISCRETE is the only flag set, so a CHOROMAP without a
    // response sets no flag of its own.
    int flags = 0;
    for (int f = 0; f < 256; ++f) flags += statement_flag(discrete->flags, f);
    EXPECT_EQ(flags, 1);
    EXPECT_TRUE(statement_flag(discrete->flags, FLAG_CHOROMAP_DISCRETE));
    // An omitted name list is an empty slot of kind 0 with no items, not a list holding one empty
    // name.
    EXPECT_EQ(statement(r, 3)->options[SLOT_LEGEND_NAMES].kind, 0);
    EXPECT_EQ(count_list_items(&statement(r, 3)->options[SLOT_LEGEND_NAMES]), 0);
    EXPECT_EQ(statement(r, 4)->options[SLOT_LEGEND_NAMES].kind, 0);
    // A slash with no option after it is still accepted, so the statement is chained.
    EXPECT_NE(statement(r, 5), nullptr);
}

TEST_F(ParserTest, ByStatementSetsProcFlag7) {
    // The BY statement is passed as a host statement, which parse() runs before the step's own
    // parse. Its flag lands on the PROC statement only, while another host statement, such as
    // TITLE, sets no flag.
    ParseResult* r = parse({kProc, "choromap pop"}, {"by pop"});
    ASSERT_EQ(r->status, 0) << log();
    EXPECT_TRUE(statement_flag(r->proc_statement->flags, FLAG_PROC_BY_GROUPS));
    EXPECT_FALSE(statement_flag(statement(r, 1)->flags, FLAG_PROC_BY_GROUPS));
    r = parse({kProc, "choromap pop"}, {"title 'x'"});
    EXPECT_FALSE(statement_flag(r->proc_statement->flags, FLAG_PROC_BY_GROUPS));
    // A BY statement that is refused gives the step no groups.
    for (const char* refused : {"by 1", "by"}) {
        // "by 1" names a number and a bare "by" names nothing; each runs as the only host
        // statement of a fresh step.
        r = parse({kProc, "choromap pop"}, {refused});
        EXPECT_FALSE(statement_flag(r->proc_statement->flags, FLAG_PROC_BY_GROUPS)) << refused;
    }
}

TEST_F(ParserTest, ValueFormsOfTokens) {
    // The text cases cover a doubled quote inside each kind of quote, the other quote kind inside
    // a string, an empty string, and an unquoted value whose case is kept.
    struct Case {
        const char* option;
        int slot;
        std::string text;
    } texts[] = {
        {"name='it''s'", SLOT_PLOT_NAME, "it's"},
        {"name=\"say \"\"hi\"\"\"", SLOT_PLOT_NAME, "say \"hi\""},
        {"name=\"it's\"", SLOT_PLOT_NAME, "it's"},
        {"name=''", SLOT_PLOT_NAME, ""},
        {"attrid=MixedCase", SLOT_PLOT_ATTRID, "MixedCase"},
    };
    for (const Case& c : texts) {
        SCOPED_TRACE(c.option);
        ParseResult* r = parse({kProc, std::string(kScatter) + " / " + c.option});
        ASSERT_EQ(r->status, 0) << log();
        EXPECT_EQ(text_of(statement(r, 1)->options[c.slot]), c.text);
    }
    // Keywords in any case; a keyword table "$" form is written without it.
    ParseResult* r = parse({"PROC TERVO PLOTDATA=plot DES='d'", "ScAtTeR X=lon Y=lat / DataLabelPos=TopRight"});
    // PROC, option and value words in mixed case parse like lower case, so TopRight gives the same
    // code as topright.
    ASSERT_EQ(r->status, 0) << log();
    EXPECT_EQ(keyword_of(statement(r, 1)), "SCATTER");
    EXPECT_DOUBLE_EQ(statement(r, 1)->options[SLOT_PLOT_DATALABELPOS].value.number, DATALABEL_TOPRIGHT);
    // name='n' is complete on its own, so the error status comes from the trailing north$ alone.
    r = parse({kProc, std::string(kScatter) + " / name='n' north$"});
    EXPECT_NE(r->status, 0);
    // A name literal names a variable with a blank in it; keywords serve as
    // variable names where a name is expected.
    write("kw.csv", "x,y,text,size,my var\n1,2,3,4,5\n");
    // kw.csv has columns named x, y, text and size, words the grammar also uses. The TEXT and
    // BUBBLE statements here name them as variables, once through the name literal 'y'n, and
    // BUBBLE crosses them with x=size and size=x.
    r = parse({"proc tervo plotdata=kw", "text x=x y='y'n text=text / tip=('my var'n size)",
               "bubble x=size y=text size=x"});
    ASSERT_EQ(r->status, 0) << log();
    ParsedStatement* text = statement(r, 1);
    // TEXT= names the column text, and TIP= returns its names in the order written, the name
    // literal with its blank first.
    EXPECT_EQ(variable_names(r->proc_statement, text->options[SLOT_TEXT_TEXT], SLOT_PROC_PLOTDATA),
              std::vector<std::string>{"text"});
    EXPECT_EQ(variable_names(r->proc_statement, text->options[SLOT_PLOT_TIP], SLOT_PROC_PLOTDATA),
              (std::vector<std::string>{"my var", "size"}));
    ParsedStatement* bubble = statement(r, 2);
    // BUBBLE's SIZE= names column x, so the option word size and the variable x are told apart.
    EXPECT_EQ(variable_names(r->proc_statement, bubble->options[SLOT_BUBBLE_SIZE], SLOT_PROC_PLOTDATA),
              std::vector<std::string>{"x"});
}

TEST_F(ParserTest, NameLiteralVariableInTip) {
    // A name literal alone in TIP= resolves to the column with a blank in its name.
    ParseResult* r = parse({kProc, std::string(kScatter) + " / tip=('my var'n)"});
    ASSERT_EQ(r->status, 0) << log();
    EXPECT_EQ(variable_names(r->proc_statement, statement(r, 1)->options[SLOT_PLOT_TIP], SLOT_PROC_PLOTDATA),
              std::vector<std::string>{"my var"});
}

// These cases are worked from plot.csv's column order. lon-numeric-grp spans lon to grp and keeps
// the numeric lon, lat and size; lon-character-url spans lon to url and keeps label, grp and url;
// t: takes every column whose name starts with t; a mixed list keeps its written order.
TEST_F(ParserTest, VariableListForms) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
    } cases[] = {
        {"lon", {"lon"}},
        {"t1-t3", {"t1", "t2", "t3"}},
        {"lon--grp", {"lon", "lat", "size", "label", "grp"}},
        {"lon-numeric-grp", {"lon", "lat", "size"}},
        {"lon-character-url", {"label", "grp", "url"}},
        {"lon-char-url", {"label", "grp", "url"}},
        {"t:", {"t1", "t2", "t3"}},
        {"_numeric_", {"lon", "lat", "size", "val", "rot", "t1", "t2", "t3", "my var"}},
        {"_character_", {"label", "grp", "url", "pos"}},
        {"_char_", {"label", "grp", "url", "pos"}},
        {"_all_", {"lon", "lat", "size", "label", "grp", "val", "url", "pos", "rot", "t1", "t2", "t3", "my var"}},
        {"label t2-t3 LON", {"label", "t2", "t3", "lon"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Each list is put inside TIP= on the SCATTER base, and the names are read back from that
        // slot.
        ParseResult* r = parse({kProc, std::string(kScatter) + " / tip=(" + c.list + ")"});
        ASSERT_EQ(r->status, 0) << log();
        EXPECT_EQ(variable_names(r->proc_statement, statement(r, 1)->options[SLOT_PLOT_TIP], SLOT_PROC_PLOTDATA),
                  c.names);
    }
}

// A numbered range keeps the width its numbers are written with; it never
// looks up a name that the program did not write in place of one it did.
TEST_F(ParserTest, NumberedRangesKeepTheWidthOfTheirNumbers) {
    // Both widths exist side by side: m1 to m3 and m01 to m03, plus m001, and also q1 and q2 but
    // no q01. A range that ignored the width of its numbers would therefore find a variable other
    // than the one written.
    write("nums.csv", "lon,lat,m1,m2,m3,m01,m02,m03,m08,m09,m10,x8,x9,x10,q1,q2,m001\n"
                      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n");
    const std::string proc = "proc tervo plotdata=nums";
    struct Case {
        const char* list;
        std::vector<std::string> names;   // empty: an error
        // Two messages are given in full to pin the wording; the others hold only the part that
        // tells the cases apart.
        const char* message;
    } cases[] = {
        {"m01-m03", {"m01", "m02", "m03"}, ""},
        {"M01-m03", {"m01", "m02", "m03"}, ""},
        {"m08-m10", {"m08", "m09", "m10"}, ""},
        {"m1-m3", {"m1", "m2", "m3"}, ""},
        {"x8-x10", {"x8", "x9", "x10"}, ""},   // no leading zero: no width to keep
        {"m001-m001", {"m001"}, ""},
        {"m01-m3", {}, "[129/11] ERROR: Line 2: The variable list item m01-m3 cannot be resolved: the numbers 01 and 3 "
                       "are written with different widths; write both with the same number of digits, as in x01-x10."},
        {"m1-m03", {}, "the numbers 1 and 03 are written with different widths"},
        {"m01-m001", {}, "the numbers 01 and 001 are written with different widths"},
        {"q01-q02", {}, "[129/5] ERROR: Line 2: Variable q01 is not in the data set WORK.NUMS"},
        {"m02-m01", {}, "the first number must not be larger than the second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        ParseResult* r = parse({proc, std::string(kScatter) + " / tip=(" + c.list + ")"});
        // An empty name list marks a case that must end in an error.
        if (c.names.empty()) {
            EXPECT_NE(r->status, 0);
            EXPECT_NE(log().find(c.message), std::string::npos) << log();
            // No error message may mention q1: q01-q02 must report q01 as missing rather than fall
            // back to the q1 that does exist.
            EXPECT_EQ(log().find("q1 "), std::string::npos) << log();
            continue;
        }
        ASSERT_EQ(r->status, 0) << log();
        EXPECT_EQ(variable_names(r->proc_statement, statement(r, 1)->options[SLOT_PLOT_TIP], SLOT_PROC_PLOTDATA),
                  c.names);
    }
}

TEST_F(ParserTest, DataSetsWithOptionsAndPaths) {
    write("big.csv", "a\n1\n2\n3\n");
    std::string path = (dir_ / "big.csv").string();
    // The data-set options hold obs= and a where= with parentheses of its own, and MAPDATA= is
    // given as a quoted file path; both data sets must open.
    ParseResult* r = parse({"proc tervo plotdata=big(obs=2 where=(a > 1)) mapdata='" + path + "'"});
    ASSERT_EQ(r->status, 0) << log();
    EXPECT_NE(r->proc_statement->options[SLOT_PROC_PLOTDATA].value.handle, nullptr);
    EXPECT_NE(r->proc_statement->options[SLOT_PROC_MAPDATA].value.handle, nullptr);
    // MAPRESPDATA= is not named, so its slot stays empty with a null handle.
    EXPECT_EQ(r->proc_statement->options[SLOT_PROC_MAPRESPDATA].kind, 0);
    EXPECT_EQ(r->proc_statement->options[SLOT_PROC_MAPRESPDATA].value.handle, nullptr);
}

// ---------------------------------------------------------------- errors

TEST_F(ParserTest, ErrorsNameLineTokenAndWhatWasExpected) {
    struct Case {
        std::string statement;
        std::string message;
    } cases[] = {
        {"chormap pop", "[129/2] ERROR: Line 3: \"chormap\" is not a statement of the TERVO procedure; expected one "
                        "of BUBBLE, CHOROMAP, ESRI, ESRIMAP, GRADLEGEND, KEYLEGEND, OPENSTREETMAP, OSM, SCATTER, "
                        "SERIES, STYLEATTRS or TEXT."},
        // Where an option may stand: the statement's options, from the grammar.
        {"scatter x=lon y=lat / foo=1",
         "[129/3] ERROR: Line 3: \"foo\" is not known in the SCATTER statement here; expected ATTRID=, COLORMODEL=, "
         "COLORRESPONSE=, CONTRIBUTEOFFSETS=, DATALABEL, DATALABELATTRS=, DATALABELPOS=, GROUP=, LEGENDLABEL=, "
         "MARKERATTRS=, NAME=, NOMISSINGGROUP, RATTRID=, TIP=, TIPFORMAT=, TIPLABEL=, TRANSPARENCY=, URL= or \";\"."},
        {"choromap pop / numlevel=5",
         "[129/14] ERROR: Line 3: \"numlevel\" is not known in the CHOROMAP statement here; did you mean NUMLEVELS=? "
         "Expected ATTRID=, COLORMODEL=, DEN=, DENS=, DENSITY=, DISCRETE, ID=, LEGENDLABEL=, LEVELTYPE=, LINEATTRS=, "
         "MAPID=, NAME=, NUMLEVELS=, RATTRID=, TIP=, TIPFORMAT=, TIPLABEL=, TRANSPARENCY=, URL= or \";\"."},
        {"scatter x=lon y=lat / markerattrs=(colour=red)",
         "[129/14] ERROR: Line 3: \"colour\" is not known in the SCATTER statement here; did you mean COLOR=? "
         "Expected COLOR=, SIZE= or SYMBOL=."},
        {"choromap pop / leveltype=quantil", "[129/14] ERROR: Line 3: \"quantil\" is not known in the CHOROMAP "
                                              "statement here; did you mean QUANTILE? Expected INTERVAL, NONE or "
                                              "QUANTILE."},
        {"scatter x=lon y=lat / datalabl", "did you mean DATALABEL? Expected"},
        {"scatter x=lon", "[129/4] ERROR: Line 3: The statement ends too early; expected Y=."},
        {"scatter x=lon y=lat / name=unquoted", "[129/1] ERROR: Line 3: \"unquoted\" is not valid here; expected a "
                                                "quoted string."},
        {"scatter x=lon y=lat / lineattrs=(color=red)",
         "[129/3] ERROR: Line 3: \"lineattrs\" is not known in the SCATTER statement here; expected ATTRID="},
        {"scatter x=lon y=lat / markerattrs=(color=red", "[129/4] ERROR: Line 3: The statement ends too early; "
                                                       "expected COLOR=, SIZE=, SYMBOL= or \")\"."},
        {"scatter x=lon y=lat / markerattrs=()", "[129/1] ERROR: Line 3: \")\" is not valid here; expected COLOR=, "
                                                "SIZE= or SYMBOL=."},
        {"scatter x=nosuch y=lat", "[129/5] ERROR: Line 3: Variable nosuch is not in the data set WORK.PLOT named by "
                                   "PLOTDATA=; expected a variable of that data set."},
        {"choromap nosuch", "[129/5] ERROR: Line 3: Variable nosuch is not in the data set WORK.RESP named by "
                            "MAPRESPDATA="},
        {"choromap / mapid=pop", "[129/5] ERROR: Line 3: Variable pop is not in the data set WORK.MAP named by "
                                 "MAPDATA="},
        {"scatter x=lon y=lat / transparency=1.5",
         "[129/8] ERROR: Line 3: The value 1.5 of TRANSPARENCY= is out of range; expected a number from 0 to 1."},
        {"choromap pop / density=7", "[129/8] ERROR: Line 3: The value 7 of DENSITY= is out of range"},
        {"choromap pop / numlevels=0",
         "[129/8] ERROR: Line 3: The value 0 of NUMLEVELS= is out of range; expected a number from 1 to 100."},
        {"text x=lon y=lat text=label / backlight=2", "[129/8] ERROR: Line 3: The value 2 of BACKLIGHT="},
        {"bubble x=lon y=lat size=size / fillattrs=(transparency=-1)", "[129/8] ERROR: Line 3: The value -1 of "
                                                                       "TRANSPARENCY="},
        {"scatter x=lon y=lat / name='open", "[129/10] ERROR: Line 3: The statement cannot be read: a quoted string "
                                             "is not closed."},
        {"scatter x=lon y=lat / name=#", "[129/10] ERROR: Line 3: The statement cannot be read: the character \"#\""},
        {"scatter x=lon y=lat / tip=(t3-t1)", "[129/11] ERROR: Line 3: The variable list item t3-t1 cannot be "
                                              "resolved"},
        {"scatter x=lon y=lat / tip=(zz:)", "[129/11] ERROR: Line 3: The variable list item zz cannot be resolved"},
        {"scatter x=lon y=lat / tip=(t1-t9)", "[129/5] ERROR: Line 3: Variable t4 is not in the data set WORK.PLOT"},
        {"tervo", "[129/2] ERROR: Line 3: \"TERVO\" is not a statement of the TERVO procedure; expected one of BUBBLE"},
        {"keylegend / position=top", "[129/3] ERROR: Line 3: \"position\" is not known in the KEYLEGEND statement"},
        {"esrimap", "[129/4] ERROR: Line 3: The statement ends too early; expected URL=."},
        {"openstreetmap url='x'", "[129/1] ERROR: Line 3: \"url\" is not valid here; expected \";\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ParseResult* r = parse({kProc, "choromap pop", c.statement, "keylegend"});
        // A single faulty statement gives the whole result PARSE_STATUS_ERRORS.
        EXPECT_EQ(r->status, mh::PARSE_STATUS_ERRORS);
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
        // The faulty statement is skipped; the others are parsed and chained.
        std::vector<std::string> keywords;
        // The chain must hold exactly TERVO, CHOROMAP and KEYLEGEND: the faulty third statement is
        // left out, while the statement after it is still parsed and chained.
        for (ParsedStatement* s = r->proc_statement; s; s = s->next) keywords.push_back(keyword_of(s));
        EXPECT_EQ(keywords, (std::vector<std::string>{"TERVO", "CHOROMAP", "KEYLEGEND"}));
    }
}

// Every size, thickness, pad, split width, pattern number and class count
// has its bounds: the values at them are stored as written, one beyond (or
// one too large for any field) is an ERROR naming the line and the option,
// and the statement is not handed on.
TEST_F(ParserTest, NumbersAreHeldToTheirBounds) {
    // The ranges these cases pin are NUMLEVELS= 1 to 100, sizes and SPLITWIDTH= up to 10000, and
    // PATTERN= and DATALINEPATTERNS= 1 to 255; a value as large as 99999999999 gets the same range
    // message as 101.
    struct Case {
        const char* statement;
        int slot;              // where an accepted value lands
        double value;          // its value, last in a number list
        const char* message;   // null: accepted
    } cases[] = {
        {"choromap pop / numlevels=1", SLOT_CHOROMAP_NUMLEVELS, 1, nullptr},
        {"choromap pop / numlevels=100", SLOT_CHOROMAP_NUMLEVELS, 100, nullptr},
        {"choromap pop / numlevels=101", 0, 0,
         "[129/8] ERROR: Line 3: The value 101 of NUMLEVELS= is out of range; expected a number from 1 to 100."},
        {"choromap pop / numlevels=99999999999", 0, 0,
         "[129/8] ERROR: Line 3: The value 99999999999 of NUMLEVELS= is out of range; expected a number from 1 to "
         "100."},
        {"scatter x=lon y=lat / markerattrs=(size=0)", SLOT_MARKER_SIZE, 0, nullptr},
        {"scatter x=lon y=lat / markerattrs=(size=10000 px)", SLOT_MARKER_SIZE, 10000, nullptr},
        {"scatter x=lon y=lat / markerattrs=(size=-1)", 0, 0,
         "[129/8] ERROR: Line 3: The value -1 of SIZE= is out of range; expected a number from 0 to 10000."},
        {"scatter x=lon y=lat / markerattrs=(size=10000.5 pt)", 0, 0, "The value 10000.5 of SIZE= is out of range"},
        {"scatter x=lon y=lat / datalabelattrs=(size=1e308)", 0, 0, "The value 1e308 of SIZE= is out of range"},
        {"series x=lon y=lat / lineattrs=(thickness=0)", SLOT_LINE_THICKNESS, 0, nullptr},
        {"series x=lon y=lat / lineattrs=(thickness=-0.5 px)", 0, 0, "The value -0.5 of THICKNESS= is out of range"},
        {"series x=lon y=lat / lineattrs=(pattern=255)", SLOT_LINE_PATTERN, 255, nullptr},
        {"choromap pop / lineattrs=(pattern=0)", 0, 0,
         "[129/8] ERROR: Line 3: The value 0 of PATTERN= is out of range; expected a number from 1 to 255."},
        {"series x=lon y=lat / lineattrs=(pattern=99999999999)", 0, 0,
         "The value 99999999999 of PATTERN= is out of range; expected a number from 1 to 255."},
        {"styleattrs datalinepatterns=(solid 255)", SLOT_STYLE_DATALINEPATTERNS, 255, nullptr},
        {"styleattrs datalinepatterns=(solid 256)", 0, 0,
         "The value 256 of DATALINEPATTERNS= is out of range; expected a number from 1 to 255."},
        {"text x=lon y=lat text=label / outlineattrs=(thickness=-1)", 0, 0, "The value -1 of THICKNESS="},
        {"text x=lon y=lat text=label / textattrs=(size=-8 pt)", 0, 0, "The value -8 of SIZE="},
        {"text x=lon y=lat text=label / splitwidth=1", SLOT_TEXT_SPLITWIDTH, 1, nullptr},
        {"text x=lon y=lat text=label / splitwidth=10000", SLOT_TEXT_SPLITWIDTH, 10000, nullptr},
        {"text x=lon y=lat text=label / splitwidth=0", 0, 0,
         "The value 0 of SPLITWIDTH= is out of range; expected a number from 1 to 10000."},
        {"text x=lon y=lat text=label / splitwidth=-5", 0, 0, "The value -5 of SPLITWIDTH= is out of range"},
        {"text x=lon y=lat text=label / pad=0", SLOT_TEXT_PAD, 0, nullptr},
        {"text x=lon y=lat text=label / pad=-1 px", 0, 0, "The value -1 of PAD= is out of range"},
        {"text x=lon y=lat text=label / pad=(top=2 left=10001)", 0, 0, "The value 10001 of LEFT= is out of range"},
        {"text x=lon y=lat text=label / sizemin=-1", 0, 0, "The value -1 of SIZEMIN= is out of range"},
        {"text x=lon y=lat text=label / sizemax=20000 pt", 0, 0, "The value 20000 of SIZEMAX= is out of range"},
        {"bubble x=lon y=lat size=size / bradiusmin=0", SLOT_BUBBLE_BRADIUSMIN, 0, nullptr},
        {"bubble x=lon y=lat size=size / bradiusmax=-3 mm", 0, 0, "The value -3 of BRADIUSMAX= is out of range"},
        {"keylegend / titleattrs=(size=-2)", 0, 0, "The value -2 of SIZE= is out of range"},
        {"keylegend / valueattrs=(size=1e5)", 0, 0, "The value 1e5 of SIZE= is out of range"},
        {"gradlegend / titleattrs=(size=10000)", SLOT_TITLEATTRS_SIZE, 10000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ParseResult* r = parse({kProc, "choromap pop", c.statement});
        if (!c.message) {
            ASSERT_EQ(r->status, 0) << log();
            const OptionSlot& o = statement(r, 2)->options[c.slot];
            // Every accepted value here must land in a number slot, whether as a single value or
            // as a list.
            ASSERT_EQ(o.kind, OPTION_NUMBER);
            // A number list (DATALINEPATTERNS=) holds its values behind the slot.
            double value = o.data ? numbers_of(o).back() : o.value.number;
            // An exact comparison is used because every accepted value is a whole number.
            EXPECT_EQ(value, c.value);
            continue;
        }
        // A refused value ends the parse with errors and drops the statement, so index 2 gives
        // null.
        EXPECT_EQ(r->status, mh::PARSE_STATUS_ERRORS);
        EXPECT_NE(log().find(c.message), std::string::npos) << log();
        EXPECT_EQ(statement(r, 2), nullptr);
    }
}

TEST_F(ParserTest, DataSetErrors) {
    // A PLOTDATA= member that cannot be opened drops the PROC statement itself, so no chain starts
    // at all.
    ParseResult* r = parse({"proc tervo plotdata=nosuch mapdata=map", "choromap"});
    EXPECT_EQ(r->status, mh::PARSE_STATUS_ERRORS);
    EXPECT_NE(log().find("[129/7] ERROR: Line 1: The data set WORK.NOSUCH given for PLOTDATA= cannot be opened."),
              std::string::npos)
        << log();
    EXPECT_EQ(r->proc_statement, nullptr);

    r = parse({"proc tervo plotdata=plot(obs=1", "scatter x=lon y=lat"});
    EXPECT_NE(log().find("[129/12] ERROR: Line 1: The data-set options of PLOTDATA= have no closing parenthesis."),
              std::string::npos)
        << log();
    // The variable is not looked up, and the message blames the PROC
    // statement's error, not a data set.
    EXPECT_NE(log().find("[129/16] ERROR: Line 2: Variable lon cannot be looked up because the PROC TERVO statement "
                         "has an error"),
              std::string::npos)
        << log();

    // An option with several spellings is named by its first one, and the
    // statement to change by the step's procedure.
    r = parse({"proc tervo mapdata=map", "choromap pop"});
    // MAPDATA= is open, but CHOROMAP's response is looked up in the response data set, which this
    // PROC statement does not name.
    EXPECT_NE(log().find("[129/6] ERROR: Line 2: Variable pop cannot be looked up because no MAPRESPDATA= data set "
                         "is open; name the data set in the PROC TERVO statement."),
              std::string::npos)
        << log();
}

TEST_F(ParserTest, StatementsSpanningLinesReportTheLineOfTheToken) {
    host().end_step();
    host().begin_step();
    host().log().clear();
    step_ = mh::Step{};
    step_.statements.push_back({"proc\n tervo\n plotdata=plot", 3, 5});
    step_.statements.push_back({"\n  scatter x=lon\n   y=lat /\n  name=bad", 6, 9});
    host().service<mh::StepInput>().step = &step_;
    init_parse_result();
    parse_statements(build_statement_grammar(), 0);
    EXPECT_NE(log().find("ERROR: Line 8: \"bad\" is not valid here"), std::string::npos) << log();
    // An error in a later statement still leaves the PROC statement in the result.
    EXPECT_NE(step_parse_result()->proc_statement, nullptr);
}

// ---------------------------------------------------------------- robustness

TEST_F(ParserTest, RandomTokensAndBytesNeverCrashAndEndWithAStatus) {
    // These words make up the random statements: punctuation, quoted strings, numbers, a date
    // literal, a name literal and format-like words, with the grammar's own keywords added below.
    std::vector<std::string> words = {"=", "(", ")", "/", "-", ":", "%", "'q'", "\"q\"", "5", "1.5", "-3", "x",
                                      "lon", "lat", "'01jan2020'd", "'a'n", "best8.", "w.m", ".", "$5."};
    for (int code = 27; code <= 205; ++code) {
        // Keyword codes 27 to 205 are read from the grammar tables. The offsets table, indexed by
        // code minus 1, gives the position of a length byte in the text table, and that many
        // characters follow it; for example, offset 40 holding 5 gives the five characters at
        // positions 41 to 45.
        const auto* t9 = static_cast<const uint8_t*>(kStatementGrammarTables[GRAMMAR_KEYWORD_TEXTS]);
        int offset = static_cast<const int16_t*>(kStatementGrammarTables[GRAMMAR_KEYWORD_OFFSETS])[code - 1];
        std::string w(reinterpret_cast<const char*>(t9 + offset + 1), t9[offset]);
        // A trailing "$" is dropped, because a written statement does not carry it.
        if (w.back() == '$') w.pop_back();
        words.push_back(w);
    }
    // A fixed seed makes every run draw the same 150 steps, so a failing round can be repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> statements = {kProc};
        for (int s = 0; s < 3; ++s) {
            std::string text;
            // Each statement gets 0 to 13 words, so empty statements occur as well.
            int n = static_cast<int>(random() % 14);
            for (int i = 0; i < n; ++i) text += words[random() % words.size()] + " ";
            statements.push_back(text);
        }
        // Every third round adds a statement of 0 to 39 bytes, each of any value from 0 to 255,
        // control and non-ASCII bytes included.
        if (round % 3 == 0) {
            std::string bytes;
            int n = static_cast<int>(random() % 40);
            for (int i = 0; i < n; ++i) bytes += static_cast<char>(random() % 256);
            statements.push_back(bytes);
        }
        // Every fifth round replaces the PROC statement with a random word, so the step may have
        // no valid PROC statement; rounds such as 0, 15 and 30 get both the byte statement and
        // this replacement.
        if (round % 5 == 0) statements[0] = words[random() % words.size()];
        ParseResult* r = parse(statements);
        ASSERT_NE(r, nullptr);
        // The only demands are that a result exists and that its status is one of the two values
        // the other tests see, 0 or PARSE_STATUS_ERRORS.
        EXPECT_TRUE(r->status == 0 || r->status == mh::PARSE_STATUS_ERRORS) << r->status;
    }
}

}  // namespace
