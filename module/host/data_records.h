// Data-set records that cross the boundary: the descriptor of table
// attribute 1, work-table descriptors and sort requests.
#pragma once

#include <cstring>

#include "host_records.h"

// ---------------------------------------------------------------- values

// A numeric value whose exponent bits are all set is missing. The host
// writes this pattern; any value with the exponent bits set counts.
constexpr uint64_t MISSING_VALUE_BITS = 0xFFFFFE0000000000ull;
constexpr uint64_t EXPONENT_BITS = 0x7FF0000000000000ull;

inline double missing_value() {
    double d;
    std::memcpy(&d, &MISSING_VALUE_BITS, sizeof d);
    return d;
}
inline bool is_missing_value(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits & EXPONENT_BITS) == EXPONENT_BITS;
}

// ---------------------------------------------------------------- attributes

// Codes of get_table_attribute. Attribute 1 fills a TableDescriptor; every
// other attribute is written as a signed 64-bit value.
enum TABLE_ATTRIBUTE : int32_t {
    TABLE_DESCRIPTOR = 1,
    TABLE_STORED_COUNT = 3,       // -1 when the count is not stored (a view)
    TABLE_RECORD_LENGTH = 8,
    TABLE_FILTERED_COUNT = 24,    // observations that pass the WHERE filters
    TABLE_COUNT_EXACT = 28,       // 1 when TABLE_STORED_COUNT is exact
    TABLE_WHERE_ACTIVE = 35,      // 1 when a WHERE filter is in effect
    TABLE_OBS_CAP = 41,           // the OBS= cap, or -1
    TABLE_HAS_VARIABLES = 95,     // 1 when there is at least one variable
    TABLE_IS_VIEW = 159,          // 1 for a view
};

// The descriptor of attribute 1, also the descriptor a work table is made
// from. Names are blank-padded; the member name's length stands before it.
struct TableDescriptor {
    char library[8];              // +0
    int16_t member_length;        // +8
    char member[32];              // +10
    uint8_t reserved_2a[22];
    char member_type[8];          // +64 "DATA" or "VIEW", blank-padded
    uint8_t reserved_48[48];
    int32_t work_kind;            // +120 callers making a work table give 2
    uint8_t reserved_7c[12];
    int64_t work_limit;           // +136 callers give -1
    uint8_t reserved_90[8];
    int64_t work_options;         // +152 callers give 0
    uint8_t reserved_a0[264];
    int64_t observation_count;    // +424 as attribute 3
};
static_assert(offsetof(TableDescriptor, library) == 0);
static_assert(offsetof(TableDescriptor, member_length) == 8);
static_assert(offsetof(TableDescriptor, member) == 10);
static_assert(offsetof(TableDescriptor, member_type) == 64);
static_assert(offsetof(TableDescriptor, work_kind) == 120);
static_assert(offsetof(TableDescriptor, work_limit) == 136);
static_assert(offsetof(TableDescriptor, work_options) == 152);
static_assert(offsetof(TableDescriptor, observation_count) == 424);
static_assert(sizeof(TableDescriptor) == 432);

// ---------------------------------------------------------------- reading

// The head of every DataHandle. With DATASET_GENERIC_READ set, records are
// read with read_next_generic; otherwise with the data set's own `read`.
// Both return the record just read, or null at the end (of the data, or of
// the BY group); a failure sets *status to a negative value.
using DataReadFn = const void* (*)(void* data, int32_t* status);
constexpr uint32_t DATASET_GENERIC_READ = 0x1;

struct DataSetRecord {
    uint32_t flags;               // +0x00 DATASET_GENERIC_READ
    uint32_t reserved_04;
    DataReadFn read;              // +0x08 always set
};
static_assert(offsetof(DataSetRecord, flags) == 0x00);
static_assert(offsetof(DataSetRecord, read) == 0x08);

struct ReadBinding;
// Moves the values of the record just read into the bound places; the same
// contract as fetch_bound_values (binding, 0).
using BindingTransferFn = int32_t (*)(ReadBinding* binding, int32_t reserved);

// A read binding: the places in the caller's memory that receive the
// values of each record. A number bound in 8 bytes arrives as its double;
// bound in L < 8 bytes, as the L most significant bytes of the double (read
// it with widen_numeric). Characters arrive blank-padded to the bound length.
struct ReadBinding {
    void* data;                   // +0x00 the DataHandle read from
    BindingTransferFn transfer;   // +0x08 null when the host gives none
    int32_t capacity;             // +0x10 variables the binding was made for
    int32_t bound;                // +0x14 variables bound so far
};
static_assert(offsetof(ReadBinding, data) == 0x00);
static_assert(offsetof(ReadBinding, transfer) == 0x08);
static_assert(offsetof(ReadBinding, capacity) == 0x10);
static_assert(offsetof(ReadBinding, bound) == 0x14);

// Mode arguments the callers pass.
constexpr int32_t REWIND_TO_START = 70;           // rewind_table
constexpr int32_t WORK_TABLE_OPEN_READ = 0x800001; // open_work_table
constexpr int32_t WORK_TABLE_DELETE = 1;           // close_work_table
constexpr int32_t READ_STATUS_REPORT = 1;          // handle_read_status

// ---------------------------------------------------------------- sorting

// A request to sort a data set into a work table by one or more variables,
// ascending, keeping the stored order of equal keys.
struct SortRequest {
    void* source;                 // +0x00 DataHandle
    void* target;                 // +0x08 work table from create_work_table
    int32_t key_count;            // +0x10
    uint32_t reserved_14;
    const int32_t* keys;          // +0x18 variable numbers, from 1
    uint8_t reserved_20[96];
    uint8_t one_record_per_key;   // +128 1: the first record of each key only
    uint8_t reserved_81;
    uint8_t option_130;           // +130 callers give 1
    uint8_t reserved_83[13];
};
static_assert(offsetof(SortRequest, source) == 0x00);
static_assert(offsetof(SortRequest, target) == 0x08);
static_assert(offsetof(SortRequest, key_count) == 0x10);
static_assert(offsetof(SortRequest, keys) == 0x18);
static_assert(offsetof(SortRequest, one_record_per_key) == 128);
static_assert(offsetof(SortRequest, option_130) == 130);
static_assert(sizeof(SortRequest) == 144);

// ---------------------------------------------------------------- formats

// Format kind of find_format: output formats.
constexpr int32_t FORMAT_KIND_OUTPUT = 70;

enum FORMAT_TYPE : int32_t {
    FORMAT_NUMERIC = 1,
    FORMAT_CHARACTER = 2,
};

// What find_format tells of a format.
struct FormatInfo {
    int32_t default_width;        // +0x00
    int32_t default_decimals;     // +0x04
    int32_t max_width;            // +0x08
    int32_t type;                 // +0x0C FORMAT_TYPE
};
static_assert(offsetof(FormatInfo, default_width) == 0x00);
static_assert(offsetof(FormatInfo, default_decimals) == 0x04);
static_assert(offsetof(FormatInfo, max_width) == 0x08);
static_assert(offsetof(FormatInfo, type) == 0x0C);
static_assert(sizeof(FormatInfo) == 16);
