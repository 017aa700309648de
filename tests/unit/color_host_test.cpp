// What minihost offers the color parser: named items of kernel
// objects with their callbacks, the registry, hexadecimal digits and the
// display colors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "host/host_calls.h"
#include "kernel/named_items.h"
#include "kernel/registry.h"
#include "test_host.h"

namespace {

using ColorHost = HostTest;

// Records one call of the discard callback: the kernel object whose item was discarded and the
// pointer that was stored in that item.
struct Discarded {
    KernelObject* kernel;
    void* pointer;
};
// Shared by every test in this file; DiscardedItemsGoToTheirCallbacks clears it first, and each
// discard appends, so the order of entries is the order in which the host discarded items.
std::vector<Discarded> g_discarded;
void record_discard(KernelObject* kernel, void* pointer) { g_discarded.push_back({kernel, pointer}); }

// Registers record_discard for the given object and returns the handle that allocate_item_index
// takes, so that items at that index go to record_discard when they are discarded.
void* callback_handle(KernelObject* kernel) {
    void* handle = nullptr;
    EXPECT_EQ(register_callback(reinterpret_cast<void*>(&record_discard), &handle, kernel, nullptr), 0);
    EXPECT_NE(handle, nullptr);
    return handle;
}

TEST_F(ColorHost, NamedItemsAreFoundFromBelow) {
    KernelObject* top = &host().top_task().kernel;
    KernelObject* step = &host().step_task().kernel;
    int32_t index = -1;
    KernelObject* owner = step;
    // owner starts as step, so this check shows that a miss resets it to null rather than leaving
    // it alone.
    EXPECT_EQ(find_named_item(step, 0, "ITEM", 4, &index, &owner), HOST_ITEM_ABSENT);
    EXPECT_EQ(owner, nullptr);

    // The first index handed out to a module is at or above FIRST_MODULE_ITEM.
    ASSERT_EQ(allocate_item_index(top, &index, 0, nullptr), 0);
    EXPECT_GE(index, mh::FIRST_MODULE_ITEM);
    ASSERT_EQ(bind_named_item(top, 1, "ITEM", 4, index), 0);
    int value = 7;
    ASSERT_EQ(store_item_pointer(top, index, &value), 0);

    int32_t found = -1;
    ASSERT_EQ(find_named_item(step, 0, "ITEM", 4, &found, &owner), 0);
    EXPECT_EQ(found, index);
    EXPECT_EQ(owner, top);
    // An index splits into a page and a slot: the high 16 bits pick the page and the low 16 bits
    // the slot, so 0x10005 is slot 5 of page 1.
    EXPECT_EQ(owner->item_pages[found >> 16][found & 0xffff], &value);
    // Names count case; another object's index cannot be stored into.
    EXPECT_EQ(find_named_item(step, 0, "item", 4, &found, &owner), HOST_ITEM_ABSENT);
    // The index belongs to top, so storing or binding through step fails with a negative code.
    EXPECT_LT(store_item_pointer(step, index, &value), 0);
    EXPECT_LT(bind_named_item(step, 1, "ITEM", 4, index), 0);
}

TEST_F(ColorHost, ItemPagesGrowBeyondTheFirst) {
    KernelObject* program = &host().program_task().kernel;
    int32_t index = 0;
    // A page holds 0x10000 slots, so this many allocations cannot all fit on page 0 and the last
    // index lands on a later page.
    for (int i = 0; i < 0x10000; ++i) ASSERT_EQ(allocate_item_index(program, &index, 0, nullptr), 0);
    EXPECT_GE(index, 0x10000);
    int value = 0;
    ASSERT_EQ(store_item_pointer(program, index, &value), 0);
    EXPECT_EQ(program->item_pages[index >> 16][index & 0xffff], &value);
}

TEST_F(ColorHost, RegisterCallbackChecksItsArguments) {
    void* handle = nullptr;
    KernelObject* top = &host().top_task().kernel;
    // A null function and a null handle out-parameter are both refused; so is a handle that
    // register_callback never made, such as the address of an int.
    EXPECT_LT(register_callback(nullptr, &handle, top, nullptr), 0);
    EXPECT_LT(register_callback(reinterpret_cast<void*>(&record_discard), nullptr, top, nullptr), 0);
    int32_t index = 0;
    int bogus = 0;
    EXPECT_LT(allocate_item_index(top, &index, 0, &bogus), 0);
}

TEST_F(ColorHost, DiscardedItemsGoToTheirCallbacks) {
    g_discarded.clear();
    KernelObject* step = &host().step_task().kernel;
    KernelObject* top = &host().top_task().kernel;
    int a = 1, b = 2;
    int32_t index = 0;
    ASSERT_EQ(allocate_item_index(step, &index, 0, callback_handle(step)), 0);
    store_item_pointer(step, index, &a);
    ASSERT_EQ(allocate_item_index(top, &index, 0, callback_handle(top)), 0);
    bind_named_item(top, 1, "KEPT", 4, index);
    store_item_pointer(top, index, &b);

    // The step's object ends with the step; the top object lives on.
    host().end_step();
    // Ending the step discards only the step's item, so exactly one record appears and it carries
    // &a.
    ASSERT_EQ(g_discarded.size(), 1u);
    EXPECT_EQ(g_discarded[0].kernel, step);
    EXPECT_EQ(g_discarded[0].pointer, &a);
    host().begin_step();
    int32_t found = 0;
    KernelObject* owner = nullptr;
    // The name bound in top is still found by a lookup from the step's object after the new step
    // begins.
    EXPECT_EQ(find_named_item(step, 0, "KEPT", 4, &found, &owner), 0);

    // The rest goes when the host ends.
    host_.reset();
    ASSERT_EQ(g_discarded.size(), 2u);
    EXPECT_EQ(g_discarded[1].kernel, top);
    EXPECT_EQ(g_discarded[1].pointer, &b);
}

TEST_F(ColorHost, RunModeSaysWhetherThereIsADisplay) {
    for (bool display : {false, true}) {
        mh::HostSettings s;
        s.display = display;
        start(s);
        int32_t index = 0;
        KernelObject* owner = nullptr;
        ASSERT_EQ(find_named_item(&host().step_task().kernel, 0, "__EXECUTIVE_RUNMODE", 19, &index, &owner), 0);
        // The item index itself carries the run-mode flags; the RUNMODE_DISPLAY bit is set only
        // when the host has a display.
        EXPECT_EQ((index & mh::RUNMODE_DISPLAY) != 0, display);
        uint16_t rgb[3] = {};
        // System colors can be read only when there is a display.
        EXPECT_EQ(get_system_color_rgb16(2, rgb) == 0, display);
    }
}

TEST_F(ColorHost, DisplayAccessShowsAsItem31) {
    mh::HostSettings s;
    s.display = true;
    start(s);
    KernelObject* k = &host().step_task().kernel;
    // Closing before any open fails.
    EXPECT_LT(close_display_access(k), 0);
    ASSERT_EQ(open_display_access(k, 1), 0);
    EXPECT_NE(k->item_pages[0][mh::ITEM_DISPLAY_ACCESS], nullptr);
    uint16_t rgb[3] = {};
    ASSERT_EQ(get_system_color_rgb16(1, rgb), 0);
    // 257 widens an 8-bit channel to 16 bits (255 × 257 = 65535), so the 8-bit value 170 reads as
    // 43690. Only indices 1 to 15 are accepted; 0 and 16 fail.
    EXPECT_EQ(rgb[2], 170 * 257);
    EXPECT_LT(get_system_color_rgb16(16, rgb), 0);
    EXPECT_LT(get_system_color_rgb16(0, rgb), 0);
    EXPECT_EQ(close_display_access(k), 0);
    EXPECT_EQ(k->item_pages[0][mh::ITEM_DISPLAY_ACCESS], nullptr);
    // Access left open ends with the step.
    ASSERT_EQ(open_display_access(k, 1), 0);
    // Access left open is closed when the step ends, so the slot is cleared without a call to
    // close_display_access.
    host().end_step();
    EXPECT_EQ(k->item_pages[0][mh::ITEM_DISPLAY_ACCESS], nullptr);
}

TEST_F(ColorHost, BytesToHexWritesTwoUpperCaseDigitsEach) {
    const uint8_t bytes[] = {0x00, 0x0a, 0xff, 0x5C};
    char out[9] = "********";
    // Two digits per byte and no terminator: three bytes fill six characters, and the trailing
    // stars are kept. The next call writes only "5C" over the first two characters.
    bytes_to_hex(out, bytes, 3);
    EXPECT_STREQ(out, "000AFF**");
    bytes_to_hex(out, bytes + 3, 1);
    EXPECT_STREQ(out, "5C0AFF**");
}

// ---------------------------------------------------------------- registry

TEST(RegistryFile, ReadsSetsAndColors) {
    // Set and color names are stored upper-cased, under COLORNAMES/SET. The ACTIVE value keeps its
    // case but loses the blanks around it, CRLF endings are accepted, and hexadecimal digits of
    // either case become bytes. The set name ends at the first slash, so old/a/b gives set OLD
    // with the color A/B.
    mh::Registry::Tree tree;
    std::string error;
    ASSERT_TRUE(mh::Registry::parse("# colors\n\nACTIVE = Mine\r\nmine/Light Sky=87ceEB\nold/a/b=000001\n", tree,
                                    error))
        << error;
    const auto& colors = tree.at("COLORNAMES");
    EXPECT_EQ(colors.values.at("ACTIVE").type, REGISTRY_TEXT);
    EXPECT_EQ(std::string(colors.values.at("ACTIVE").bytes.begin(), colors.values.at("ACTIVE").bytes.end()), "Mine");
    const auto& sky = tree.at("COLORNAMES/MINE").values.at("LIGHT SKY");
    EXPECT_EQ(sky.type, REGISTRY_BINARY);
    EXPECT_EQ(sky.bytes, (std::vector<uint8_t>{0x87, 0xCE, 0xEB}));
    EXPECT_EQ(tree.at("COLORNAMES/OLD").values.count("A/B"), 1u);
}

TEST(RegistryFile, SaysWhenItsColorsAreNotUsed) {
    struct {
        const char* text;
        const char* why;   // "" when the colors are used, or there are none
    } const cases[] = {
        {"ACTIVE=mine\nmine/Red=102030\n", ""},
        {"ACTIVE=MINE\nmine/Red=102030\n", ""},   // set names are matched without regard to case
        {"", ""},
        {"ACTIVE=mine\n", ""},
        {"mine/Red=102030\nold/Blue=0000FF\n",
         "has no ACTIVE= line, so no set is active and its colors are not used. Add a line ACTIVE=set that names one "
         "of its sets (MINE, OLD)"},
        {"ACTIVE=other\nmine/Red=102030\n",
         "makes other the active set, which holds no colors, so its colors are not used. Name one of its sets (MINE) "
         "in ACTIVE="},
    };
    for (const auto& c : cases) {
        mh::Registry::Tree tree;
        std::string error;
        ASSERT_TRUE(mh::Registry::parse(c.text, tree, error)) << c.text << error;
        // An empty result means the colors are used, or there are none. Otherwise the result
        // explains why they are not used and lists the existing sets upper-cased.
        EXPECT_EQ(mh::Registry::colors_not_used(tree), c.why) << c.text;
    }
}

TEST(RegistryFile, RejectsMalformedLines) {
    struct {
        const char* text;
        const char* why;
    } const cases[] = {
        {"ACTIVE=x\nRED 123456\n", "line 2: a line is ACTIVE=set or set/Name=RRGGBB"},
        {"ACTIVE=\n", "line 1: ACTIVE= needs the name of a set"},
        {"RED=123456\n", "line 1: \"RED\" is neither ACTIVE nor set/Name"},
        {"mine/=123456\n", "line 1: set/Name needs both a set and a color name"},
        {"mine/RED=12345G\n", "line 1: the color RED needs six hexadecimal digits RRGGBB, not \"12345G\""},
        {"mine/RED=1234567\n", "line 1: the color RED needs six hexadecimal digits"},
    };
    for (const auto& c : cases) {
        mh::Registry::Tree tree;
        std::string error;
        EXPECT_FALSE(mh::Registry::parse(c.text, tree, error)) << c.text;
        // rfind with position 0 tests only whether the message starts with the expected text, so
        // text after it is allowed. A failed parse leaves the tree empty, with nothing kept from
        // the earlier lines.
        EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
        EXPECT_TRUE(tree.empty());
    }
}

TEST_F(ColorHost, RegistryKeysAndValues) {
    std::string path = test_file_path(".reg");
    std::ofstream(path) << "ACTIVE=mine\nmine/Red=102030\n";
    mh::HostSettings s;
    s.registry_file = path;
    start(s);
    KernelObject* k = &host().step_task().kernel;
    void* key = nullptr;
    void* set = nullptr;
    // Key names match without case, as the lowercase "colornames" opening shows; a key that does
    // not exist fails.
    EXPECT_NE(open_registry_key(k, nullptr, "NOSUCH", 6, &key), 0);
    ASSERT_EQ(open_registry_key(k, nullptr, "colornames", 10, &key), 0);
    ASSERT_EQ(open_registry_key(k, key, "MINE", 4, &set), 0);
    int32_t type = 0;
    uint8_t rgb[3] = {};
    int64_t size = 3;
    ASSERT_EQ(read_registry_value(k, set, "RED", 3, &type, rgb, &size, 32, 0), 0);
    EXPECT_EQ(type, REGISTRY_BINARY);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(rgb[2], 0x30);
    // Too small a buffer, or no such value: a failure, nothing written.
    char small[2] = {'x', 'x'};
    size = 2;
    // A buffer smaller than the value fails without writing into it, as the untouched 'x' shows.
    EXPECT_LT(read_registry_value(k, key, "ACTIVE", 6, &type, small, &size, 32, 0), 0);
    EXPECT_EQ(small[0], 'x');
    EXPECT_LT(read_registry_value(k, set, "BLUE", 4, &type, rgb, &size, 32, 0), 0);
    EXPECT_EQ(close_registry_key(k, set), 0);
    // After close, the handle no longer reads, and closing it a second time fails. After both
    // closes the registry reports no open keys.
    EXPECT_LT(read_registry_value(k, set, "RED", 3, &type, rgb, &size, 32, 0), 0);
    EXPECT_LT(close_registry_key(k, set), 0);
    EXPECT_EQ(close_registry_key(k, key), 0);
    EXPECT_EQ(host().service<mh::Registry>().open_keys(), 0u);
}

TEST_F(ColorHost, AnUnusableRegistryFileIsReportedOnce) {
    // The first pass has no file at all; the second has a file with a value that is not
    // hexadecimal.
    for (const char* text : {static_cast<const char*>(nullptr), "ACTIVE=mine\nmine/RED=red\n"}) {
        std::string path = test_file_path(".reg");
        // The file is removed so the no-file pass cannot find one left by an earlier test.
        std::remove(path.c_str());
        if (text) std::ofstream(path) << text;
        mh::HostSettings s;
        s.registry_file = path;
        start(s);
        void* key = nullptr;
        KernelObject* k = &host().step_task().kernel;
        EXPECT_NE(open_registry_key(k, nullptr, "COLORNAMES", 10, &key), 0);
        EXPECT_NE(open_registry_key(k, nullptr, "COLORNAMES", 10, &key), 0);
        std::string line = "ERROR: The registry file " + path + " is not used: ";
        size_t at = log().find(line);
        ASSERT_NE(at, std::string::npos) << log();
        EXPECT_EQ(log().find(line, at + 1), std::string::npos);
        EXPECT_NE(log().find(text ? "line 2: the color RED" : "it cannot be read"), std::string::npos) << log();
    }
}

}  // namespace
