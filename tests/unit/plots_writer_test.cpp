// The plot statement writer: role options and column registration, unique
// plot names, the CHOROMAP piece (identifiers, level of detail) and the
// failures that end a statement.
#include <map>
#include <string>
#include <vector>

#include "core/options.h"
#include "data/data_test_support.h"
#include "host/host_objects.h"
#include "host/message_ids.h"
#include "plots/plot_pieces.h"
#include "plots/plot_roles.h"
#include "plots/plot_writer.h"
#include "step/statement_slots.h"
#include "stream_text.h"

namespace {

// A parsed statement with a full option block.
struct Statement {
    // The slot vector holds one more entry than SLOTS_PLOT so every slot constant indexes it. The
    // keyword is blank-padded with no terminator and must fit the record's field. record.options
    // points into `slots`, so the slots must never be resized after construction.
    explicit Statement(const char* keyword) : slots(SLOTS_PLOT + 1) {
        std::memset(&record, 0, sizeof record);
        std::memset(record.keyword, ' ', sizeof record.keyword);
        std::memcpy(record.keyword, keyword, std::strlen(keyword));
        record.options = slots.data();
    }
    // The number is boxed in a unique_ptr so its address survives the `numbers` vector growing.
    // The slot then points at a stable value. Returning *this lets calls chain.
    Statement& variable(int slot, int32_t number) {
        numbers.push_back(std::make_unique<int32_t>(number));
        slots[slot].kind = OPTION_NAME;
        slots[slot].value.count = 1;
        slots[slot].data = numbers.back().get();
        return *this;
    }
    // Boxing the string keeps `data()` valid when `texts` reallocates, since moving a short string
    // can move its characters. The length excludes the terminator.
    Statement& text(int slot, const std::string& value) {
        texts.push_back(std::make_unique<std::string>(value));
        slots[slot].kind = OPTION_TEXT;
        slots[slot].value.length = static_cast<int32_t>(value.size());
        slots[slot].data = texts.back()->data();
        return *this;
    }
    // A number lives in the slot itself and needs no storage behind `data`.
    Statement& number(int slot, double value) {
        slots[slot].kind = OPTION_NUMBER;
        slots[slot].value.number = value;
        return *this;
    }
    ParsedStatement record;
    std::vector<OptionSlot> slots;
    std::vector<std::unique_ptr<int32_t>> numbers;
    std::vector<std::unique_ptr<std::string>> texts;
};

class WriterTest : public DataTest {
protected:
    // Every test gets a new root with its own string manager, data manager and associative array
    // for `name_use_counts`, plus an output stream. Nothing therefore carries over between tests.
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(get_root_object(&root_), 0);
        state_.string_manager_object = create_object(root_, "ruv", "string_manager");
        state_.data_manager = create_object(root_, "zim", "manager");
        state_.name_use_counts = create_object(root_, "collection", "associativearray");
        stream_ = new_stream();
    }

    // A memory stream opened with 'O', which the writer's output goes to.
    HostObject* new_stream() {
        HostObject* s = create_object(root_, "ruv", "stream_memory");
        open_stream(s, 'O');
        return s;
    }

    // Opens a member and makes it the current data of the statement.
    DataHandle use(const std::string& member, const std::string& csv, const std::string& options = "") {
        // Writes the CSV as `member.csv` and opens it, with any data-set options, through the
        // DataTest helpers.
        write(member + ".csv", csv);
        DataHandle data = open(member, options);
        // EXPECT rather than ASSERT, so a failed open is reported and the null handle is still
        // returned.
        EXPECT_NE(data, nullptr) << error();
        // Each call makes a new column list and a data object named "D". Columns registered for an
        // earlier member therefore never count for this one, and the current data always switches
        // to the member just opened.
        MsgArg name = arg_text(TAG_NAME, "D", 1);
        state_.current_data = data;
        state_.current_columns = create_object(root_, "collection", "list");
        state_.current_data_object = create_object(state_.data_manager, "ruv", "data", &name, 1);
        return data;
    }

    // What the stream received since the last look.
    std::string text(HostObject* s) {
        // Returns only what arrived since the previous call for that stream, since `seen_` starts
        // at 0 for an unseen stream. For example, after " X=LONG" the offset is 7, and appending "
        // Y=LAT" makes the next call return just " Y=LAT".
        std::string out = stream_text(s);
        size_t& seen = seen_[s];
        std::string fresh = out.substr(seen);
        seen = out.size();
        return fresh;
    }

    // Builds a host string with its length taken from strlen.
    HostString str(const char* s) { return make_string(s, static_cast<int64_t>(std::strlen(s))); }

    // Value-initialized so every pointer field of the state starts null until SetUp or use() fills
    // it.
    ProcState state_{};
    HostObject* root_ = nullptr;
    HostObject* stream_ = nullptr;
    std::map<HostObject*, size_t> seen_;
};

// ------------------------------------------------------------------ roles

TEST_F(WriterTest, RoleWritesTheReferenceAndRegistersTheColumnOnce) {
    DataHandle d = use("p", "LONG,LAT\n1,2\n");
    int32_t lon = var(d, "LONG");
    // By variable number, with no name passed.
    EXPECT_EQ(write_plot_role(stream_, " X=", 3, nullptr, lon, &state_), 0);
    // By name, with the number 0.
    EXPECT_EQ(write_plot_role(stream_, " Y=", 3, str("LAT"), 0, &state_), 0);
    EXPECT_EQ(write_plot_role(stream_, " X=", 3, str("long"), 0, &state_), 0);   // found without regard to case
    EXPECT_EQ(write_plot_role(stream_, " ", 1, str("LAT"), 0, &state_), 0);      // registration only
    // The lower-case name was written in the data's own spelling. The bare " " label wrote
    // nothing.
    EXPECT_EQ(text(stream_), " X=LONG Y=LAT X=LONG");
    // Four calls register only two columns: LONG and LAT, each once.
    EXPECT_EQ(item_count(state_.current_columns), 2);
    EXPECT_EQ(find_item(state_.current_columns, arg_int(0, lon)), 1);
}

TEST_F(WriterTest, RoleInNameLiteralModeDoublesQuotes) {
    // Lets a CSV header such as "it's" become a column name.
    allow_any_names();
    DataHandle d = use("p", "it's,b\n1,2\n");
    set_statement_flag(state_.statement_flags, FLAG_NAME_LITERAL_MODE);
    // In name-literal mode the name is quoted and its apostrophe doubled: it's becomes 'it''s'n.
    EXPECT_EQ(write_plot_role(stream_, " X=", 3, nullptr, var(d, "it's"), &state_), 0);
    EXPECT_EQ(text(stream_), " X='it''s'n");
}

struct RoleFailure {
    const char* what;
    const char* role;
    const char* name;     // by name, or null for `number`
    int32_t number;
    const char* message;  // part of the logged message
};

// Every failure returns RC_WRITER_FAILED, leaves the stream untouched and registers no column.
TEST_F(WriterTest, RoleFailuresWriteNothing) {
    use("p", "LONG,KIND\n1,a\n");
    const RoleFailure cases[] = {
        {"missing variable, role label upper-cased", " id=", "NOPE", 0, "The ID= variable NOPE is not in the data set WORK.P"},
        {"variable number without description", " X=", nullptr, 42, "cannot be described"},
        {"character rotation", " Rotate=", "KIND", 0, "The role Rotate= needs a numeric variable"},
    };
    for (const RoleFailure& c : cases) {
        SCOPED_TRACE(c.what);
        // Log size and column count are taken per case so the checks cover only this call.
        size_t logged = log().size();
        int64_t columns = item_count(state_.current_columns);
        EXPECT_EQ(write_plot_role(stream_, c.role, static_cast<int32_t>(std::strlen(c.role)),
                                  c.name ? str(c.name) : nullptr, c.number, &state_),
                  RC_WRITER_FAILED);
        EXPECT_NE(log().find(c.message, logged), std::string::npos) << log().substr(logged);
        EXPECT_EQ(text(stream_), "");
        EXPECT_EQ(item_count(state_.current_columns), columns);
    }
}

// ------------------------------------------------------------------ names

TEST_F(WriterTest, UniqueNamesCountPerBaseName) {
    // Each base name keeps its own count: the second and third SCATTER get 1 and 2, while CHOROMAP
    // and BUBBLE stay bare.
    const char* bases[] = {"SCATTER", "SCATTER", "CHOROMAP", "SCATTER", "BUBBLE"};
    const char* expected[] = {"SCATTER", "SCATTER1", "CHOROMAP", "SCATTER2", "BUBBLE"};
    for (int i = 0; i < 5; ++i) {
        char name[100];
        // The 100-byte name is blank-padded with no terminator, as make_unique_name expects.
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, bases[i], std::strlen(bases[i]));
        make_unique_name(name, &state_);
        EXPECT_EQ(std::string(name, std::strlen(expected[i])), expected[i]);
        // The bytes after the name must still be blanks, so the suffix neither overruns nor leaves
        // a terminator.
        EXPECT_EQ(std::string(name + std::strlen(expected[i]), 100 - std::strlen(expected[i])),
                  std::string(100 - std::strlen(expected[i]), ' '));
    }
}

TEST_F(WriterTest, UniqueNamesBeyondThreeDigitsKeepEveryDigit) {
    char name[100];
    // 1001 calls on one base name: the first stays bare and the last gets 1000.
    for (int i = 0; i <= 1000; ++i) {
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, "TEXT", 4);
        make_unique_name(name, &state_);
    }
    // The four-digit suffix is followed by the padding blank.
    EXPECT_EQ(std::string(name, 9), "TEXT1000 ");
}

// ------------------------------------------------------------------ CHOROMAP piece

TEST_F(WriterTest, RegionIdentifiers) {
    // With no MAPID= and no response data, the map's own ID column identifies the regions.
    state_.map_data = use("m", "ID,KEY,LONG,LAT\nA,A,0,0\n");
    Statement plain("CHOROMAP");
    PlotStatementState plot{};
    EXPECT_EQ(write_region_piece(&plain.record, &state_, &plot, stream_), 0);
    EXPECT_EQ(text(stream_), " dataID=__MAP__ mapid=ID");

    // With response data the response identifier follows MAPID=.
    state_.response_data = use("r", "KEY,POP\nA,1\n");
    Statement by_mapid("CHOROMAP");
    // The MAPID= variable number comes from the map data, where KEY exists.
    by_mapid.variable(SLOT_CHOROMAP_MAPID, var(state_.map_data, "KEY"));
    EXPECT_EQ(write_region_piece(&by_mapid.record, &state_, &plot, stream_), 0);
    // The response data is current now, so the piece reads RESPONSEDATA and repeats KEY as id=.
    EXPECT_EQ(text(stream_), " dataID=RESPONSEDATA mapid=KEY id=KEY");
}

TEST_F(WriterTest, RegionIdentifiersInNameLiteralMode) {
    // A MAPID= variable is a name of the map data and is written as one; the
    // default ID is the writer's own text and stays bare.
    allow_any_names();
    set_statement_flag(state_.statement_flags, FLAG_NAME_LITERAL_MODE);
    // The CSV quotes this header field, so the column name is k;EntryTitle "x";it's. Only the
    // apostrophe is doubled when written; the double quotes stay as they are.
    state_.map_data = use("m", "ID,\"k;EntryTitle \"\"x\"\";it's\",LONG,LAT\nA,A,0,0\n");
    Statement plain("CHOROMAP");
    PlotStatementState plot{};
    EXPECT_EQ(write_region_piece(&plain.record, &state_, &plot, stream_), 0);
    EXPECT_EQ(text(stream_), " dataID=__MAP__ mapid=ID");

    Statement by_mapid("CHOROMAP");
    by_mapid.variable(SLOT_CHOROMAP_MAPID, var(state_.map_data, "k;EntryTitle \"x\";it's"));
    EXPECT_EQ(write_region_piece(&by_mapid.record, &state_, &plot, stream_), 0);
    EXPECT_EQ(text(stream_), " dataID=__MAP__ mapid='k;EntryTitle \"x\";it''s'n");
}

TEST_F(WriterTest, RegionFailures) {
    // No MAPID= and no ID in the map data.
    state_.map_data = use("m", "KEY,LONG,LAT\nA,0,0\n");
    Statement plain("CHOROMAP");
    PlotStatementState plot{};
    // A map without an ID column fails with RC_ERROR before anything is written.
    EXPECT_EQ(write_region_piece(&plain.record, &state_, &plot, stream_), RC_ERROR);
    EXPECT_NE(log().find("The map data set WORK.M has no ID variable"), std::string::npos) << log();

    // The default response identifier ID is not in the response data.
    state_.map_data = use("m2", "ID,LONG,LAT\nA,0,0\n");
    state_.response_data = use("r", "KEY,POP\nA,1\n");
    text(stream_);
    // This failure is RC_WRITER_FAILED. dataID= and mapid= were already written and stay on the
    // stream.
    EXPECT_EQ(write_region_piece(&plain.record, &state_, &plot, stream_), RC_WRITER_FAILED);
    EXPECT_NE(log().find("The ID= variable ID is not in the data set WORK.R"), std::string::npos) << log();
    EXPECT_EQ(text(stream_), " dataID=RESPONSEDATA mapid=ID");
}

struct DetailCase {
    const char* what;
    const char* sizes;      // GRAPHSIZE
    double density;         // -1: DENSITY= not given
    const char* columns;    // map variables beyond ID, LONG, LAT
    const char* options;    // data-set options of the map
    // When the RESOLUTION filter applies, the count equals the selected level, because row k has
    // RESOLUTION k.
    int64_t expected_rows;  // rows left by the filter
    const char* message;    // logged, or null
};

TEST_F(WriterTest, LevelOfDetailFilter) {
    // Row k (1 to 10) has RESOLUTION k and DENSITY k - 4 (clipped to 0..6).
    auto csv = [](bool resolution, bool density) {
        // Columns are added only when asked for, so a case can drop RESOLUTION, DENSITY or both.
        std::string s = std::string("ID,LONG,LAT") + (resolution ? ",RESOLUTION" : "") + (density ? ",DENSITY" : "") + "\n";
        for (int k = 1; k <= 10; ++k) {
            s += "A,0,0";
            if (resolution) s += "," + std::to_string(k);
            // Clipping gives DENSITY 0 for rows 1 to 4, 3 for row 7 and 6 for row 10. DENSITY=0
            // therefore keeps 4 rows and DENSITY=6 keeps all 10.
            if (density) s += "," + std::to_string(std::max(0, std::min(6, k - 4)));
            s += "\n";
        }
        return s;
    };
    // The largest width and height combine: 700x10 and 100x601 act as 700x601, which gives level 5
    // like 800x601. The prefiltered map keeps its own RESOLUTION > 2 rows (3 to 10, so 8) and no
    // level is applied.
    const DetailCase cases[] = {
        {"700 by 500 selects level 4", "700x500", -1, "RD", "", 4, nullptr},
        {"800 by 601 selects level 5", "800x601", -1, "RD", "", 5, nullptr},
        {"too wide for any level", "28801x100", -1, "RD", "", 10, nullptr},
        {"too high for any level", "100x23041", -1, "RD", "", 10, nullptr},
        {"largest width and height together", "700x10 100x601", -1, "RD", "", 5, nullptr},
        {"DENSITY=HIGH", "700x500", 6, "RD", "", 10, nullptr},
        {"DENSITY=0", "700x500", 0, "RD", "", 4, nullptr},
        {"DENSITY= without a DENSITY variable", "700x500", 3, "R", "", 4, "DENSITY= needs a DENSITY variable"},
        {"DENSITY= with neither variable", "700x500", 3, "", "", 10, nullptr},
        {"no RESOLUTION and no DENSITY=", "700x500", -1, "D", "", 10, nullptr},
        {"an already filtered map ignores DENSITY=", "700x500", 2, "RD", "where=(RESOLUTION > 2)", 8,
         "DENSITY= is ignored"},
    };
    // Each case opens a new member (map0, map1, ...) so no earlier filter carries over.
    int member = 0;
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.what);
        // GRAPHSIZE is read through the host's Options service.
        host().service<mh::Options>().set("GRAPHSIZE", c.sizes);
        std::string cols = c.columns;
        state_.map_data = use("map" + std::to_string(member++),
                              csv(cols.find('R') != std::string::npos, cols.find('D') != std::string::npos), c.options);
        // Without response data the piece reads the map itself.
        state_.response_data = nullptr;
        Statement s("CHOROMAP");
        // A negative density leaves the DENSITY= slot unset.
        if (c.density >= 0) s.number(SLOT_CHOROMAP_DENSITY, c.density);
        PlotStatementState plot{};
        size_t logged = log().size();
        EXPECT_EQ(write_region_piece(&s.record, &state_, &plot, stream_), 0);
        EXPECT_EQ(text(stream_), " dataID=__MAP__ mapid=ID");
        EXPECT_EQ(attr(state_.map_data, TABLE_FILTERED_COUNT), c.expected_rows);
        std::string said = log().substr(logged);
        // A case without a message must log no warning at all.
        if (c.message)
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        else
            EXPECT_EQ(said.find("WARNING"), std::string::npos) << said;
    }
}

// ------------------------------------------------------------------ the frame

TEST_F(WriterTest, StatementFailuresKeepWhatWasWritten) {
    state_.plot_data = use("p", "LONG,LAT,NAME\n1,2,a\n");
    // The plot data doubles as the current data, so roles and the dataID= share one column list
    // and data object.
    state_.plot_columns = state_.current_columns;
    state_.plot_data_object = state_.current_data_object;
    int32_t lon = var(state_.plot_data, "LONG"), lat = var(state_.plot_data, "LAT"), name = var(state_.plot_data, "NAME");

    Statement bubble("BUBBLE");
    bubble.variable(SLOT_PLOT_X, lon).variable(SLOT_PLOT_Y, lat).variable(SLOT_BUBBLE_SIZE, name);
    // SIZE= is checked after X= and Y= are written, and the statement stops there with RC_ERROR.
    EXPECT_EQ(write_plot_statement(&bubble.record, &state_, stream_), RC_ERROR);
    EXPECT_EQ(text(stream_), "BubblePlot X=LONG Y=LAT");
    EXPECT_NE(log().find("The SIZE= variable NAME is character"), std::string::npos);

    // Both offsets lie just outside the ±0.5 range.
    for (double offset : {0.51, -0.51}) {
        Statement t("TEXT");
        t.variable(SLOT_PLOT_X, lon).variable(SLOT_PLOT_Y, lat).variable(SLOT_TEXT_TEXT, name);
        t.number(SLOT_TEXT_DISCRETEOFFSET, offset);
        EXPECT_EQ(write_plot_statement(&t.record, &state_, stream_), RC_WRITER_FAILED);
        // This check runs after dataID= is written, so the text up to that point stays on the
        // stream.
        EXPECT_EQ(text(stream_), "TextPlot X=LONG Y=LAT text=NAME / dataID=PLOTDATA");
    }
    EXPECT_NE(log().find("DISCRETEOFFSET= must lie between -0.5 and 0.5"), std::string::npos);
}

// ------------------------------------------------------------------ map ids

// An ATTRID= or RATTRID= too long for its field selects no map, not even
// the one named by the characters that would fit; one that fits selects its
// map. (The statements are checked before the writer runs; this is what
// the writer does should one reach it.)
TEST_F(WriterTest, MapIdLongerThanItsFieldSelectsNoMap) {
    state_.plot_data = use("p", "LONG,LAT,KIND,T\n1,2,a,3\n");
    state_.plot_columns = state_.current_columns;
    state_.plot_data_object = state_.current_data_object;
    int32_t lon = var(state_.plot_data, "LONG"), lat = var(state_.plot_data, "LAT");
    int32_t kind = var(state_.plot_data, "KIND"), t = var(state_.plot_data, "T");
    // Marks both attribute-map kinds as valid so the writer looks up ATTRID= and RATTRID=.
    state_.dattrmap_valid = state_.rattrmap_valid = 1;
    // Every registry the writer consults is created empty, so lookups find only what this test
    // adds.
    for (HostObject** registry : {&state_.discrete_map_ids, &state_.range_map_ids, &state_.discrete_map_vars,
                                  &state_.range_map_vars, &state_.attrvar_list, &state_.legend_entries,
                                  &state_.gradient_legend_entries})
        *registry = create_object(root_, "collection", "associativearray");
    // Ids of 38 and 46 characters fit their fields. One character more selects nothing.
    const std::string discrete(38, 'd'), range(46, 'r');
    // Registering each id makes it name a map.
    add_item(state_.discrete_map_ids, arg_string(0, str(discrete.c_str())), arg_int(0, 1));
    add_item(state_.range_map_ids, arg_string(0, str(range.c_str())), arg_int(0, 1));

    struct Case {
        int slot;
        int response_slot;
        int32_t variable;
        std::string id;
        std::string written;   // the group or response option
    } cases[] = {
        {SLOT_PLOT_ATTRID, SLOT_PLOT_GROUP, kind, discrete, " Group=" + discrete + "_KIND "},
        {SLOT_PLOT_ATTRID, SLOT_PLOT_GROUP, kind, discrete + "d", " Group=KIND "},
        {SLOT_PLOT_RATTRID, SLOT_PLOT_COLORRESPONSE, t, range, " colorResponse=" + range + "_T "},
        {SLOT_PLOT_RATTRID, SLOT_PLOT_COLORRESPONSE, t, range + "r", " ColorResponse=T "},
    };
    for (const Case& c : cases) {
        // Cases are traced by id length, the property that tells them apart.
        SCOPED_TRACE(c.id.size());
        Statement scatter("SCATTER");
        scatter.variable(SLOT_PLOT_X, lon).variable(SLOT_PLOT_Y, lat).variable(c.response_slot, c.variable);
        scatter.text(c.slot, c.id);
        size_t messages = log().size();
        EXPECT_EQ(write_plot_statement(&scatter.record, &state_, stream_), 0);
        // The option may stand anywhere in the statement, so the test searches for it rather than
        // comparing the whole text.
        EXPECT_NE(text(stream_).find(c.written), std::string::npos) << c.written;
        // Taken as no id at all: not even the warning that it names no map.
        EXPECT_EQ(log().substr(messages).find("is not an ID"), std::string::npos) << log().substr(messages);
    }
}

}  // namespace
