// The image-information block, the module record and the version record as
// the host reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "entry/module_records.h"
#include "host/host_calls.h"

// Declared here so the module-record test can compare the entry pointer stored at offset 24 of the
// record with this function's address.
void procedure_main();

namespace {

// Views g_image_information as raw bytes, so every test reads fields by byte offset rather than
// through any struct layout.
const char* block() { return reinterpret_cast<const char*>(&g_image_information); }

// Reads a T at any byte offset by copying bytes with memcpy, which keeps unaligned offsets and
// reinterpretation well defined.
template <class T>
T at(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
    return v;
}

}  // namespace

TEST(ImageInformation, BeginsWithTagTwoNulsAndMagic) {
    EXPECT_EQ(std::string(block(), 22), "KAV_Image_Information=");
    EXPECT_EQ(block()[22], '\0');
    EXPECT_EQ(block()[23], '\0');
    EXPECT_EQ(at<uint32_t>(block(), 24), 0xB0BDEBEDu);
    EXPECT_EQ(at<uint32_t>(block(), 28), 8u);
    // The field at 104 is eight bytes wide, three text bytes and five NULs, so the module list can
    // begin at 112.
    EXPECT_EQ(std::string(block() + 104), "001");
    for (int i = 3; i < 8; ++i) EXPECT_EQ(block()[104 + i], '\0');
}

TEST(ImageInformation, ModuleListHoldsOneRecordThenNull) {
    // The pointer at offset 88 must lead back into the block itself at offset 112, so the
    // null-ended list lives inside the image-information block.
    auto list = at<ModuleRecord* const*>(block(), 88);
    ASSERT_EQ(static_cast<const void*>(list), static_cast<const void*>(block() + 112));
    ASSERT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    const char* rec = reinterpret_cast<const char*>(list[0]);
    EXPECT_EQ(at<uint16_t>(rec, 0), 0);
    EXPECT_EQ(at<uint16_t>(rec, 2), 0xFFFF);
    EXPECT_EQ(at<uint32_t>(rec, 4), 1024u);
    EXPECT_EQ(at<uint32_t>(rec, 8), 1024u);
    EXPECT_EQ(std::string(rec + 12), "kavtervo");
    // The name field at 12 is twelve bytes wide: "kavtervo" takes eight, and bytes 20 to 23 must
    // be NUL, which puts the function pointer at 24.
    for (int i = 8; i < 12; ++i) EXPECT_EQ(rec[12 + i], '\0');
    EXPECT_EQ(at<void (*)()>(rec, 24), &procedure_main);
    EXPECT_EQ(at<uint32_t>(rec, 32), 3u);
    EXPECT_EQ(at<uint32_t>(rec, 36), 9683u);
    EXPECT_EQ(at<uint32_t>(rec, 40), 0x0241AEC2u);
    EXPECT_EQ(at<uint32_t>(rec, 44), 15u);
}

TEST(ImageInformation, TextFieldsAreNulFilledWithinTheirWidths) {
    struct Field {
        size_t offset, width;
    } fields[] = {{32, 6}, {38, 20}, {58, 30}};
    for (auto f : fields) {
        size_t len = strnlen(block() + f.offset, f.width);
        EXPECT_LT(len, f.width) << "field at " << f.offset;
        EXPECT_GT(len, 0u) << "field at " << f.offset;
        for (size_t i = len; i < f.width; ++i) EXPECT_EQ(block()[f.offset + i], '\0');
    }
    // Eleven characters is the "%b %e %Y" form checked below: month 3, space, padded day 2, space,
    // year 4.
    EXPECT_EQ(strnlen(block() + 58, 30), 11u);
    EXPECT_NE(at<const char*>(block(), 96), nullptr);
}

TEST(VersionRecord, CopyLeavesBytesPast208Untouched) {
    unsigned char buffer[256];
    // The 0xA5 fill marks bytes the call must leave alone; only the 208 bytes from offset 128 of
    // the block may be written.
    std::memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(zlvercn1(buffer), 0);
    EXPECT_EQ(std::memcmp(buffer, block() + 128, 208), 0);
    for (size_t i = 208; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xA5) << "byte " << i;
}

TEST(VersionRecord, WordsHaveTheirWidths) {
    // Twenty-six 8-byte words make the 208 bytes zlvercn1 writes; word 3 is a number, the other
    // words up to 16 point to texts, and words 17 to 25 are zero.
    uint64_t words[26];
    zlvercn1(words);
    auto text = [&](int w) { return std::string(reinterpret_cast<const char*>(words[w])); };
    EXPECT_EQ(text(12).size(), 65u);
    EXPECT_EQ(text(12).rfind("KAV_VERSION_HOTFIX_NUMBER=", 0), 0u);
    // The tag is 26 characters and the text is padded with spaces to 65, so nothing but spaces
    // follows position 26.
    EXPECT_EQ(text(12).find_first_not_of(' ', 26), std::string::npos);
    EXPECT_EQ(text(14).size(), 65u);
    EXPECT_EQ(text(14).rfind("VERCON_IMAGE_DESCRIPTION=", 0), 0u);
    EXPECT_EQ(text(14).find_first_not_of(' ', 25), std::string::npos);
    struct Width {
        int word;
        size_t length;
    } widths[] = {{4, 4}, {5, 5}, {6, 5}, {7, 19}, {9, 7}, {10, 2}, {13, 10}, {15, 5}, {16, 28},
                  {2, 0}, {8, 0}, {11, 0}};
    for (auto w : widths) EXPECT_EQ(text(w.word).size(), w.length) << "word " << w.word;
    for (int w = 17; w < 26; ++w) EXPECT_EQ(words[w], 0u) << "word " << w;
    EXPECT_FALSE(text(0).empty());
    EXPECT_FALSE(text(1).empty());
}

TEST(VersionRecord, BuildTimeAndDateTextDenoteOneMoment) {
    uint64_t words[26];
    zlvercn1(words);
    std::string when(reinterpret_cast<const char*>(words[16]));
    std::tm tm{};
    const char* end = strptime(when.c_str(), "%a %b %d %H:%M:%S UTC %Y", &tm);
    ASSERT_NE(end, nullptr) << when;
    EXPECT_EQ(*end, '\0');
    // The stamp in word 16, read as UTC and converted with timegm, must equal the seconds held in
    // word 3.
    EXPECT_EQ(static_cast<uint64_t>(timegm(&tm)), words[3]);

    // The image's build date is the same day.
    char date[16];
    std::strftime(date, sizeof date, "%b %e %Y", &tm);
    EXPECT_EQ(std::string(block() + 58), date);
}

TEST(EntryPoints, LibraryEntrySucceedsForEveryReason) {
    // Each of reasons 0 through 3 returns 1, even with both pointers null.
    for (uint32_t reason = 0; reason < 4; ++reason) EXPECT_EQ(dll_entry(nullptr, reason, nullptr), 1);
}

TEST(EntryPoints, ConnectKeepsTheLatestContextAndHandle) {
    // The saved globals are restored at the end, because mcn_main overwrites both with its
    // arguments and later tests need the original context.
    HostContext* saved = g_host_context;
    void* saved_handle = g_module_handle;
    int a = 0, b = 0;
    EXPECT_EQ(mcn_main(&a, &b), &g_image_information);
    EXPECT_EQ(static_cast<void*>(g_host_context), &a);
    EXPECT_EQ(g_module_handle, &b);
    // Swapping the arguments shows that a second call replaces both stored values rather than
    // keeping the first.
    mcn_main(&b, &a);
    EXPECT_EQ(static_cast<void*>(g_host_context), &b);
    EXPECT_EQ(g_module_handle, &a);
    g_host_context = saved;
    g_module_handle = saved_handle;
}
