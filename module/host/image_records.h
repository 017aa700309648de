// The records by which the host identifies the module and finds its run
// function: the image information that the connect entry returns, the
// module records of its list and the version record.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t IMAGE_MAGIC = 0xB0BDEBED;
constexpr char IMAGE_TAG[] = "KAV_Image_Information=";

struct ModuleRecord {
    uint16_t word0;            // 0
    uint16_t word2;            // 0xFFFF
    uint32_t word4;            // 1024
    uint32_t word8;            // 1024
    char name[12];             // "kavtervo", NUL-filled
    void (*run)();             // +24 procedure_main
    uint32_t word32;           // 3
    uint32_t word36;           // 9683
    uint32_t word40;           // 0x0241AEC2
    uint32_t word44;           // 15
};
static_assert(sizeof(ModuleRecord) == 48);
static_assert(offsetof(ModuleRecord, name) == 12);
static_assert(offsetof(ModuleRecord, run) == 24);
static_assert(offsetof(ModuleRecord, word32) == 32);
static_assert(offsetof(ModuleRecord, word44) == 44);

// 26 words; word 3 is a number, 17..25 are 0, the others point at texts.
struct VersionRecord {
    const char* release;           // 0
    const char* branch_path;       // 1
    const char* empty2;            // 2
    uint64_t build_time;           // 3 seconds since 1970-01-01 UTC
    const char* component;         // 4 (4 characters)
    const char* build_id5;         // 5 (5 characters)
    const char* component2;        // 6 (5 characters)
    const char* build_id7;         // 7 (19 characters)
    const char* empty8;            // 8
    const char* label;             // 9 (7 characters)
    const char* separator;         // 10 (2 characters)
    const char* empty11;           // 11
    const char* hotfix;            // 12 tagged field, 65 characters
    const char* build_id13;        // 13 (10 characters)
    const char* image_description; // 14 tagged field, 65 characters
    const char* build_id15;        // 15 (5 characters)
    const char* build_datetime;    // 16 (28 characters)
    uint64_t zero[9];              // 17..25
};
static_assert(sizeof(VersionRecord) == 208);
static_assert(offsetof(VersionRecord, build_time) == 24);
static_assert(offsetof(VersionRecord, hotfix) == 96);
static_assert(offsetof(VersionRecord, build_datetime) == 128);

struct ImageInformation {
    char tag[24];                      // +0
    uint32_t magic;                    // +24
    uint32_t word28;                   // +28 8
    char version[6];                   // +32
    char release[20];                  // +38
    char build_date[30];               // +58 "Mmm dd yyyy"
    ModuleRecord* const* module_list;  // +88 points at +112 of this block
    const char* notice;                // +96
    char word104[8];                   // +104 "001"
    ModuleRecord* modules[2];          // +112 the one record, then null
    VersionRecord version_record;      // +128
};
static_assert(sizeof(ImageInformation) == 336);
static_assert(offsetof(ImageInformation, magic) == 24);
static_assert(offsetof(ImageInformation, word28) == 28);
static_assert(offsetof(ImageInformation, version) == 32);
static_assert(offsetof(ImageInformation, release) == 38);
static_assert(offsetof(ImageInformation, build_date) == 58);
static_assert(offsetof(ImageInformation, module_list) == 88);
static_assert(offsetof(ImageInformation, notice) == 96);
static_assert(offsetof(ImageInformation, word104) == 104);
static_assert(offsetof(ImageInformation, modules) == 112);
static_assert(offsetof(ImageInformation, version_record) == 128);
