// What the discrete-legend writer leaves in the stream when it fails, and
// the plots that follow a listed name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_calls.h"
#include "host/host_objects.h"
#include "legends/legend_writers.h"
#include "step/statement_slots.h"
#include "stream_text.h"
#include "test_host.h"

namespace {

// Fixture for the discrete-legend writer: each test gets an empty collection of legend entries in
// the proc state, a memory stream opened for output, and a KEYLEGEND statement whose option slots
// all start out default, so a test sets only the slots it needs.
class DiscreteLegendTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(get_root_object(&root_), 0);
        ps_.legend_entries = create_object(root_, "collection", "associativearray");
        stream_ = create_object(root_, "ruv", "stream_memory");
        open_stream(stream_, 'O');
        // One slot more than SLOTS_KEYLEGEND, so every index up to and including it can be set.
        slots_.assign(SLOTS_KEYLEGEND + 1, OptionSlot{});
        // The keyword is a fixed-width field: blank-filled, then the nine letters of KEYLEGEND
        // copied in with no terminator.
        std::memset(statement_.keyword, ' ', sizeof statement_.keyword);
        std::memcpy(statement_.keyword, "KEYLEGEND", 9);
        statement_.options = slots_.data();
    }
    void TearDown() override {
        // Only the fixture's own stream is released here; a stream a test makes itself is released
        // by that test.
        release_object(stream_);
        clear_items(ps_.legend_entries);
        release_object(ps_.legend_entries);
    }

    // Adds one entry with the plot name as key and its owner text as value, each passed with its
    // strlen length; later tests expect the names written in the order they were added.
    void add_entry(const char* name, const char* owner) {
        add_item(ps_.legend_entries, arg_string(0, make_string(name, static_cast<int64_t>(std::strlen(name)))),
                 arg_string(0, make_string(owner, static_cast<int64_t>(std::strlen(owner)))));
    }

    HostObject* root_ = nullptr;
    HostObject* stream_ = nullptr;
    ProcState ps_{};
    ParsedStatement statement_{};
    std::vector<OptionSlot> slots_;
};

TEST_F(DiscreteLegendTest, OnlyEmptyNamesFailAndCloseTheStatement) {
    add_entry("", "<Group>");
    const char* title = "Never";
    // The title (length 5, that of "Never") would appear among the options if any were written;
    // its absence below shows that a failed write stops after the names.
    slots_[SLOT_LEGEND_TITLE] = OptionSlot{};
    slots_[SLOT_LEGEND_TITLE].kind = OPTION_TEXT;
    slots_[SLOT_LEGEND_TITLE].value.length = 5;
    slots_[SLOT_LEGEND_TITLE].data = title;
    EXPECT_EQ(write_discrete_legend(&statement_, &ps_, stream_, 1, 0), RC_ERROR);
    // The names written so far stay; no options follow them.
    EXPECT_EQ(stream_text(stream_), "DiscreteLegend \"\";");
    EXPECT_NE(log().find("ERROR: KEYLEGEND statement failed. NAME= is required on at least one PLOT statement "
                         "and the KEYLEGEND statement."),
              std::string::npos);
}

TEST_F(DiscreteLegendTest, OneNonEmptyNameIsEnough) {
    // An entry with an empty name is still written, as "", next to the non-empty one; the "/" that
    // opens the options follows even when no option is set.
    add_entry("", "<Empty>");
    add_entry("P", "<Empty>");
    EXPECT_EQ(write_discrete_legend(&statement_, &ps_, stream_, 1, 0), RC_OK);
    EXPECT_EQ(stream_text(stream_), "DiscreteLegend \"\" \"P\" /;");
}

// A listed owner text is followed by its plots in the order they came, also
// when there is no memory to index the entries by owner.
TEST_F(DiscreteLegendTest, AListedOwnerIsFollowedByItsPlotsEvenWithoutMemory) {
    add_entry("P1", "<Empty>");
    add_entry("G1", "<Group>");
    add_entry("P2", "<Empty>");
    // The NAMES option holds the owner text "<Empty>" (7 characters): the writer lists it, then P1
    // and P2, which have that owner, and leaves out G1.
    slots_[SLOT_LEGEND_NAMES].kind = OPTION_TEXT;
    slots_[SLOT_LEGEND_NAMES].value.length = 7;
    slots_[SLOT_LEGEND_NAMES].data = "<Empty>";
    // The first pass runs normally; the second makes the allocation right after the current count
    // fail, and the output must still be the same.
    for (bool fail : {false, true}) {
        HostObject* stream = create_object(root_, "ruv", "stream_memory");
        open_stream(stream, 'O');
        const long before = host().allocations();
        if (fail) host().settings().fail_alloc = before + 1;
        EXPECT_EQ(write_discrete_legend(&statement_, &ps_, stream, 1, 0), RC_OK);
        host().settings().fail_alloc = 0;
        EXPECT_EQ(stream_text(stream), "DiscreteLegend \"<Empty>\" \"P1\" \"P2\" /;") << fail;
        // Checks that the writer did allocate, so the failing pass really met a failed allocation.
        EXPECT_GT(host().allocations(), before) << "the writer asked for no memory";
        release_object(stream);
    }
}

}  // namespace
