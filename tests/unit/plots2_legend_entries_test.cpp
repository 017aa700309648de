// Plot names and the legend collections they are entered in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collection_entries.h"
#include "host/host_calls.h"
#include "host/host_objects.h"
#include "plots/plot_pieces.h"
#include "step/statement_slots.h"
#include "test_host.h"

namespace {

// Builds a host string from a C text. Its length comes from strlen, so the text must end with a
// zero byte.
HostString str(const char* text) { return make_string(text, static_cast<int64_t>(std::strlen(text))); }

// Fixture holding a fresh proc state whose three associative arrays collect legend entries,
// gradient legend entries and per-keyword name counts. The tests read these arrays after calling
// write.
class LegendEntriesTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(get_root_object(&root_), 0);
        ps_.legend_entries = create_object(root_, "collection", "associativearray");
        ps_.gradient_legend_entries = create_object(root_, "collection", "associativearray");
        ps_.name_use_counts = create_object(root_, "collection", "associativearray");
        // Sized so that index SLOTS_PLOT is valid; write reassigns it on every call.
        slots_.assign(SLOTS_PLOT + 1, OptionSlot{});
    }

    // Runs the piece for a statement with the keyword and optional NAME=;
    // answers what it wrote.
    std::string write(const char* keyword, PlotKind kind, const char* name = nullptr, bool grouped = false,
                      bool continuous = false) {
        ParsedStatement statement{};
        // The keyword field is blank-padded: it is filled with spaces, then the keyword is copied
        // over its start with no terminator.
        std::memset(statement.keyword, ' ', sizeof statement.keyword);
        std::memcpy(statement.keyword, keyword, std::strlen(keyword));
        // Cleared on each call so that a NAME= from an earlier call does not carry into this one.
        slots_.assign(SLOTS_PLOT + 1, OptionSlot{});
        if (name) {
            slots_[SLOT_PLOT_NAME].kind = OPTION_TEXT;
            slots_[SLOT_PLOT_NAME].value.length = static_cast<int32_t>(std::strlen(name));
            slots_[SLOT_PLOT_NAME].data = name;
        }
        statement.options = slots_.data();
        PlotStatementState plot{};
        plot.kind = kind;
        plot.grouped = grouped;
        plot.continuous_response = continuous;

        // The piece writes into a memory stream opened in mode 'O'. The stream is then closed and
        // reopened in mode 'I' so that the written text can be read back.
        HostObject* stream = create_object(root_, "ruv", "stream_memory");
        open_stream(stream, 'O');
        EXPECT_EQ(write_labels_and_legend(&statement, &ps_, &plot, stream), 0);
        close_stream(stream);
        open_stream(stream, 'I');
        char buffer[512];
        int64_t n = 0;
        // At most 512 bytes are read back; a count of zero or less gives an empty string.
        read_text(stream, buffer, sizeof buffer, &n);
        release_object(stream);
        return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
    }

    std::vector<std::pair<std::string, std::string>> entries(HostObject* collection) {
        return collection_entries(collection);
    }

    HostObject* root_ = nullptr;
    ProcState ps_{};
    std::vector<OptionSlot> slots_;
};

// Generated names are counted per keyword: SCATTER, then SCATTER1 and SCATTER2. CHOROMAP, written
// between them, gets its own first name and leaves the SCATTER count unchanged.
TEST_F(LegendEntriesTest, GeneratedNamesAreCountedPerKeyword) {
    EXPECT_EQ(write("SCATTER", PLOT_SCATTER), " NAME=\"SCATTER\"");
    EXPECT_EQ(write("SCATTER", PLOT_SCATTER), " NAME=\"SCATTER1\"");
    EXPECT_EQ(write("CHOROMAP", PLOT_REGION), " LegendLabel=\"Map regions\" NAME=\"CHOROMAP\"");
    EXPECT_EQ(write("SCATTER", PLOT_SCATTER), " NAME=\"SCATTER2\"");
    // A NAME= text is written unchanged, in lower case, and not counted.
    EXPECT_EQ(write("SCATTER", PLOT_SCATTER, "SCATTER 100% & more"), " name=\"SCATTER 100% & more\"");
    EXPECT_EQ(write("SCATTER", PLOT_SCATTER), " NAME=\"SCATTER3\"");
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // Each name, whether generated or given, is entered once, in insertion order, with the value
    // <Empty>.
    EXPECT_EQ(entries(ps_.legend_entries), (Entries{{"SCATTER", "<Empty>"},
                                                    {"SCATTER1", "<Empty>"},
                                                    {"CHOROMAP", "<Empty>"},
                                                    {"SCATTER2", "<Empty>"},
                                                    {"SCATTER 100% & more", "<Empty>"},
                                                    {"SCATTER3", "<Empty>"}}));
}

// The flags choose the collection. Grouped alone goes to the legend entries as <Group>.
// Continuous, with or without grouping, goes to the gradient entries under the response label.
TEST_F(LegendEntriesTest, EntriesFollowTheResponseAndGroupFlags) {
    ps_.response_name = str("t");
    ps_.response_label = str("Temperature");
    write("SCATTER", PLOT_SCATTER, "grouped", true, false);
    write("SCATTER", PLOT_SCATTER, "both", true, true);
    write("BUBBLE", PLOT_BUBBLE, "continuous", false, true);
    // With the label removed, the next gradient entry falls back to the response name t.
    ps_.response_label = nullptr;
    write("TEXT", PLOT_TEXT, "unlabelled", false, true);
    // Map tile layers get no name and no entry.
    EXPECT_EQ(write("OPENSTREETMAP", PLOT_OPENSTREETMAP), "");
    EXPECT_EQ(write("ESRIMAP", PLOT_ESRI), "");

    using Entries = std::vector<std::pair<std::string, std::string>>;
    // The continuous plots and the tile layers leave only the grouped entry in the plain legend.
    EXPECT_EQ(entries(ps_.legend_entries), (Entries{{"grouped", "<Group>"}}));
    EXPECT_EQ(entries(ps_.gradient_legend_entries),
              (Entries{{"both", "Temperature"}, {"continuous", "Temperature"}, {"unlabelled", "t"}}));
}

}  // namespace
