/*
 * Builds the image information record that mcn_main hands to the host: a header, a null-ended list
 * with one module record, and a version record of texts. Some texts come from build_info.h as they
 * stand, and others are cut out of the build stamp at compile time.
 */
#include "entry/module_records.h"

#include "build_info.h"

// Its address goes into the module record.
void procedure_main();

namespace {

// The two tagged fields: the tag, then blanks up to 65 characters.
constexpr char kHotfixField[] = "KAV_VERSION_HOTFIX_NUMBER=                                       ";
constexpr char kImageDescriptionField[] = "VERCON_IMAGE_DESCRIPTION=                                        ";
// Each field is 65 characters plus the terminator.
static_assert(sizeof(kHotfixField) == 66);
static_assert(sizeof(kImageDescriptionField) == 66);

constexpr char kBuildDateTime[] = KAV_BUILD_DATETIME;
static_assert(sizeof(kBuildDateTime) == 29, "weekday month day time zone year: 28 characters");
constexpr char kBuildDate[] = KAV_BUILD_DATE;
static_assert(sizeof(kBuildDate) == 12, "Mmm dd yyyy: 11 characters");
constexpr char kBuildStamp[] = KAV_BUILD_STAMP;   // yyyy-mm-ddThh:mm:ss
static_assert(sizeof(kBuildStamp) == 20);

constexpr char kEmpty[] = "";
constexpr char kNotice[] = "kavtervo: map templates for the TERVO procedure.";
// The first 10 characters of the stamp, yyyy-mm-dd.
constexpr char kBuildDay[] = {kBuildStamp[0], kBuildStamp[1], kBuildStamp[2], kBuildStamp[3], kBuildStamp[4],
                              kBuildStamp[5], kBuildStamp[6], kBuildStamp[7], kBuildStamp[8], kBuildStamp[9], 0};
// Characters 11 to 15 of the stamp, hh:mm.
constexpr char kBuildClock[] = {kBuildStamp[11], kBuildStamp[12], kBuildStamp[13], kBuildStamp[14], kBuildStamp[15], 0};
// Characters 2, 3, 5, 6 and 8: the last two year digits, the month, and the first digit of the
// day.
constexpr char kBuildSerial[] = {kBuildStamp[2], kBuildStamp[3], kBuildStamp[5], kBuildStamp[6], kBuildStamp[8], 0};

ModuleRecord g_module_record = {0, 0xFFFF, 1024, 1024, "kavtervo", &procedure_main, 3, 9683, 0x0241AEC2, 15};

}  // namespace

// The modules field points into this same record; its list ends with nullptr after the one module.
// The trailing {} zero-fills the remaining members of the version record.
ImageInformation g_image_information = {
    "KAV_Image_Information=",
    IMAGE_MAGIC,
    8,
    KAV_VERSION_TEXT,
    KAV_RELEASE_TEXT,
    KAV_BUILD_DATE,
    &g_image_information.modules[0],
    kNotice,
    "001",
    {&g_module_record, nullptr},
    {
        KAV_RELEASE_TEXT,
        KAV_BRANCH_PATH,
        kEmpty,
        KAV_BUILD_EPOCH,
        "KAVT",
        kBuildSerial,
        "TERVO",
        kBuildStamp,
        kEmpty,
        "RELEASE",
        "- ",
        kEmpty,
        kHotfixField,
        kBuildDay,
        kImageDescriptionField,
        kBuildClock,
        kBuildDateTime,
        {},
    },
};
