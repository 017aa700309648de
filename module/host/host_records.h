// Records that cross the boundary between the module and its host.
// Every offset the host relies on is pinned by a static_assert; fields the
// module never reads are kept as opaque padding so the layout stays exact.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostObject;
struct HostClass;
struct MsgArg;
struct KernelObject;

// ---------------------------------------------------------------- memory

// Flags for HostAllocator::allocate. Every request carries ALLOC_BASE.
constexpr uint32_t ALLOC_BASE = 0x2000;
constexpr uint32_t ALLOC_ZERO = 0x0002;
// Flag for HostAllocator::free: the size argument is 0 and not meaningful.
constexpr uint32_t FREE_SIZE_NOT_GIVEN = 4;

struct HostAllocator {
    void* (*allocate)(HostAllocator* self, uint64_t size, uint32_t flags);  // +0x00
    void (*free)(HostAllocator* self, void* block, uint64_t size, uint32_t flags);  // +0x08
};
static_assert(offsetof(HostAllocator, allocate) == 0x00);
static_assert(offsetof(HostAllocator, free) == 0x08);

// ---------------------------------------------------------------- strings

// A host-managed, interned text. Its identity is the first 32-bit word:
// equal texts share one record and so one identity.
struct HostStringRecord {
    uint32_t identity;     // +0x00
    uint32_t reserved_04;
    const char* text;      // +0x08 (host-owned; not NUL-terminated for callers)
    uint64_t length;       // +0x10
};
using HostString = const HostStringRecord*;
static_assert(offsetof(HostStringRecord, identity) == 0);

// ---------------------------------------------------------------- objects

using HostHandlerFn = int32_t (*)(HostObject* object, void* context, uint32_t code,
                                  int64_t count, MsgArg* args);

struct HostHandler {
    HostHandlerFn fn;      // +0x00
    void* reserved_08;
    uint32_t code;         // +0x10 passed as the third argument through a message
    uint32_t reserved_14;
};
static_assert(offsetof(HostHandler, fn) == 0x00);
static_assert(offsetof(HostHandler, code) == 0x10);

struct HostMethodEntry {
    HostMethodEntry* next;   // +0x00 next entry of the same bucket
    void* context;           // +0x08
    HostHandler* handler;    // +0x10
    uint32_t id;             // +0x18 message id
    uint32_t reserved_1c;
};
static_assert(offsetof(HostMethodEntry, next) == 0x00);
static_assert(offsetof(HostMethodEntry, context) == 0x08);
static_assert(offsetof(HostMethodEntry, handler) == 0x10);
static_assert(offsetof(HostMethodEntry, id) == 0x18);

// The path from any class to the factory that makes lists: the class's
// first word, the first word of the record reached, and again, then the
// factory at +0x168 of that last record.
struct FactoryPathEnd {
    uint8_t reserved_000[0x168];
    HostObject* list_factory;    // +0x168
};
static_assert(offsetof(FactoryPathEnd, list_factory) == 0x168);

struct FactoryPathMiddle {
    FactoryPathEnd* next;        // +0x00
};
static_assert(offsetof(FactoryPathMiddle, next) == 0x00);

struct FactoryPathStart {
    FactoryPathMiddle* next;     // +0x00
};
static_assert(offsetof(FactoryPathStart, next) == 0x00);

struct HostClass {
    FactoryPathStart* factory_path;  // +0x00
    HostClass* parent;           // +0x08 null at the root of the chain
    HostMethodEntry** buckets;   // +0x10
    void* reserved_18;
    HostHandler* set_properties; // +0x20
    void* set_context;           // +0x28
    HostHandler* get_properties; // +0x30
    void* get_context;           // +0x38
    void* reserved_40[2];
    HostHandler* release;        // +0x50
    void* release_context;       // +0x58
    void* reserved_60[4];
    uint32_t bucket_mask;        // +0x80 number of buckets minus one
    uint32_t reserved_84;
};
static_assert(offsetof(HostClass, factory_path) == 0x00);
static_assert(offsetof(HostClass, parent) == 0x08);
static_assert(offsetof(HostClass, buckets) == 0x10);
static_assert(offsetof(HostClass, set_properties) == 0x20);
static_assert(offsetof(HostClass, set_context) == 0x28);
static_assert(offsetof(HostClass, get_properties) == 0x30);
static_assert(offsetof(HostClass, get_context) == 0x38);
static_assert(offsetof(HostClass, release) == 0x50);
static_assert(offsetof(HostClass, release_context) == 0x58);
static_assert(offsetof(HostClass, bucket_mask) == 0x80);

struct HostObject {
    HostClass* cls;              // +0x00
    void* reserved_08;
    HostAllocator* allocator;    // +0x10 memory tied to the object
};
static_assert(offsetof(HostObject, cls) == 0x00);
static_assert(offsetof(HostObject, allocator) == 0x10);

// Operation codes of the three fixed class entries.
enum CLASS_ENTRY_OP : uint32_t {
    CLASS_OP_SET_PROPERTIES = 1,
    CLASS_OP_GET_PROPERTIES = 2,
    CLASS_OP_RELEASE = 4,
};

// ---------------------------------------------------------------- messages

enum ARG_TYPE : uint8_t {
    ARG_CHAR = 1,
    ARG_INT = 3,
    ARG_LENGTH = 4,
    ARG_DOUBLE = 5,
    ARG_POINTER = 7,
    ARG_OBJECT = 12,
    ARG_FLAG = 13,
    ARG_CHARPTR = 17,
    ARG_TEXT = 20,
    ARG_ARRAY = 28,
    ARG_STRING = 66,
};

// One tagged argument of an object message (32 bytes). Only the bytes that
// the type names carry meaning; the host writes the value field of outputs.
struct MsgArg {
    uint16_t tag;            // +0x00 0 = positional
    uint8_t type;            // +0x02 ARG_TYPE
    uint8_t reserved_03[5];
    union {
        uint8_t ch;          // ARG_CHAR
        int32_t i32;         // ARG_INT, ARG_LENGTH
        double f64;          // ARG_DOUBLE
        void* ptr;           // ARG_POINTER, ARG_CHARPTR
        HostObject* object;  // ARG_OBJECT
        HostString string;   // ARG_STRING
        struct {
            int32_t low;
            int32_t flag;    // ARG_FLAG, at +0x0C
        } f;
    } value;                 // +0x08
    uint64_t count;          // +0x10 ARG_TEXT length, ARG_ARRAY count
    const void* data;        // +0x18 ARG_TEXT characters, ARG_ARRAY elements
};
static_assert(sizeof(MsgArg) == 32);
static_assert(offsetof(MsgArg, tag) == 0);
static_assert(offsetof(MsgArg, type) == 2);
static_assert(offsetof(MsgArg, value) == 8);
static_assert(offsetof(MsgArg, value.f.flag) == 12);
static_assert(offsetof(MsgArg, count) == 16);
static_assert(offsetof(MsgArg, data) == 24);

// Status returned when no class of an object's chain answers a message.
constexpr int32_t HOST_NO_HANDLER = static_cast<int32_t>(0x80008001u);
// Status of find_named_item when no kernel object binds the name.
constexpr int32_t HOST_ITEM_ABSENT = static_cast<int32_t>(0x80008026u);

// Types of registry values (read_registry_value).
enum REGISTRY_TYPE : int32_t {
    REGISTRY_BINARY = 1,
    REGISTRY_TEXT = 3,
};

// Modes of normalize_name_text.
constexpr int32_t NAME_TEXT_PLAIN = 2;

// ---------------------------------------------------------------- tasks

struct StepRecord {
    uint8_t reserved_00[0xA0];
    void* parse_result;          // +0xA0 the running step's ParseResult
    uint8_t reserved_a8[0x58];
};
static_assert(offsetof(StepRecord, parse_result) == 0xA0);
static_assert(sizeof(StepRecord) == 0x100);

// Record reached from TaskRecord +0x48; its +0x50 holds the StepRecord.
struct TaskStepLink {
    uint8_t reserved_00[0x50];
    StepRecord* step;            // +0x50
};
static_assert(offsetof(TaskStepLink, step) == 0x50);

struct KernelObject {
    uint8_t reserved_00[0x10];
    KernelObject* parent;        // +0x10
    uint8_t reserved_18[0x10];
    HostAllocator* allocator;    // +0x28
    void*** item_pages;          // +0x30 item i is item_pages[i >> 16][i & 0xffff]
    uint8_t reserved_38[0x48];
};
static_assert(offsetof(KernelObject, parent) == 0x10);
static_assert(offsetof(KernelObject, allocator) == 0x28);
static_assert(offsetof(KernelObject, item_pages) == 0x30);

struct TaskRecord {
    TaskRecord* parent;          // +0x00 the value 1 at the top task
    uint8_t reserved_08[0x40];
    TaskStepLink* step_link;     // +0x48
    uint8_t reserved_50[0xC0];
    KernelObject* kernel;        // +0x110
    uint8_t reserved_118[0x28];
};
static_assert(offsetof(TaskRecord, parent) == 0x00);
static_assert(offsetof(TaskRecord, step_link) == 0x48);
static_assert(offsetof(TaskRecord, kernel) == 0x110);

// Marks the top task: its parent word holds this value instead of a pointer.
inline TaskRecord* const TASK_PARENT_TOP = reinterpret_cast<TaskRecord*>(uintptr_t{1});

struct EncodingRecord {
    uint8_t reserved_00[0x18];
    uint64_t multibyte;          // +0x18 non-zero: the host encoding is multibyte
};
static_assert(offsetof(EncodingRecord, multibyte) == 0x18);

// ---------------------------------------------------------------- text services

// The host's text services object. The module calls its operations with
// the record itself as the first argument.
struct TextServices {
    // Position of the first whole occurrence of the pattern in the text,
    // or -1 when the pattern does not occur.
    int64_t (*search)(TextServices* self, const char* text, int64_t length,
                      const char* pattern, int64_t pattern_length);   // +0x00
};
static_assert(offsetof(TextServices, search) == 0x00);

// ---------------------------------------------------------------- context

// Number of interface-table slots: table N sits at index N.
constexpr int HOST_TABLE_COUNT = 340;

struct HostContext {
    void** const* tables;               // +0x00 table N at index N
    uint8_t* used_flags;                // +0x08 used-flag byte N per table
    uint8_t reserved_10[0x10];
    TaskRecord* current_task;           // +0x20
    HostAllocator* task_pool;           // +0x28
    const uint8_t* upper_case_table;    // +0x30 256 bytes
    void* reserved_38;
    const uint8_t* char_class_table;    // +0x40 256 bytes of CHAR_CLASS bits
    uint8_t reserved_48[0x20];
    EncodingRecord* encoding;           // +0x68
    uint8_t reserved_70[0x28];
    HostAllocator* default_allocator;   // +0x98
    TextServices* text_services;        // +0xA0 cached TextServices object, or null
    uint8_t reserved_a8[0x118];
    TaskRecord* top_task_cell;          // +0x1C0 the top task, or null
    uint8_t reserved_1c8[0x38];
};
static_assert(offsetof(HostContext, tables) == 0x00);
static_assert(offsetof(HostContext, used_flags) == 0x08);
static_assert(offsetof(HostContext, current_task) == 0x20);
static_assert(offsetof(HostContext, task_pool) == 0x28);
static_assert(offsetof(HostContext, upper_case_table) == 0x30);
static_assert(offsetof(HostContext, char_class_table) == 0x40);
static_assert(offsetof(HostContext, encoding) == 0x68);
static_assert(offsetof(HostContext, default_allocator) == 0x98);
static_assert(offsetof(HostContext, text_services) == 0xA0);
static_assert(offsetof(HostContext, top_task_cell) == 0x1C0);

// Bits of HostContext::char_class_table.
enum CHAR_CLASS : uint8_t {
    CHAR_CLASS_DIGIT = 0x04,
    CHAR_CLASS_ALNUM = 0x07,
    CHAR_CLASS_BLANK = 0x08,
    CHAR_CLASS_HEX = 0x80,
};

// ---------------------------------------------------------------- statements

enum OPTION_KIND : uint8_t {
    OPTION_NOT_GIVEN = 0,
    OPTION_NUMBER = 1,
    OPTION_NAME = 3,
    OPTION_TEXT = 5,
};

// One parsed option (24 bytes), indexed by the grammar's option number.
struct OptionSlot {
    uint8_t reserved_00;
    uint8_t kind;                // +0x01 OPTION_KIND
    uint8_t reserved_02[6];
    union {
        double number;           // kind 1
        int32_t length;          // text and name kinds
        int32_t count;           // variable, number and code lists
        void* handle;            // data-set options: the DataHandle
    } value;                     // +0x08
    const void* data;            // +0x10 text bytes, variable numbers (i32) or list values (f64)
};
static_assert(sizeof(OptionSlot) == 24);
static_assert(offsetof(OptionSlot, kind) == 1);
static_assert(offsetof(OptionSlot, value) == 8);
static_assert(offsetof(OptionSlot, data) == 16);

struct ParsedStatement {
    ParsedStatement* next;       // +0x00 next statement of the step
    char keyword[32];            // +0x08 upper case, blank-padded
    uint8_t flags[32];           // +0x28 STATEMENT_FLAG bits: flag n is 0x80 >> (n & 7) of byte n >> 3
    int32_t source_line;         // +0x48 the program line the statement begins on, for messages
    uint8_t reserved_4c[4];
    OptionSlot* options;         // +0x50 slots 0..n
};
static_assert(offsetof(ParsedStatement, next) == 0);
static_assert(offsetof(ParsedStatement, keyword) == 8);
static_assert(offsetof(ParsedStatement, flags) == 40);
static_assert(offsetof(ParsedStatement, source_line) == 72);
static_assert(offsetof(ParsedStatement, options) == 80);

inline bool statement_flag(const uint8_t* flags, int n) {
    return (flags[n >> 3] & (0x80 >> (n & 7))) != 0;
}
inline void set_statement_flag(uint8_t* flags, int n) {
    flags[n >> 3] = static_cast<uint8_t>(flags[n >> 3] | (0x80 >> (n & 7)));
}

// ---------------------------------------------------------------- data sets

enum VARIABLE_TYPE : int32_t {
    VARIABLE_NUMERIC = 1,
    VARIABLE_CHARACTER = 2,
};

// Variable, member and format names hold at most this many characters.
constexpr int32_t NAME_MAX_LENGTH = 32;

// A name field as messages and records carry it: 16-bit length, then the
// characters, blank-padded to NAME_MAX_LENGTH.
struct NameField {
    int16_t length;
    char text[NAME_MAX_LENGTH];
};
static_assert(sizeof(NameField) == 34);

// The host's description of one variable.
struct VariableInfo {
    NameField name;              // +0x00 as stored
    uint8_t reserved_22[2];
    int32_t type;                // +0x24 VARIABLE_TYPE
    int32_t length;              // +0x28 bytes
    int32_t label_length;        // +0x2C 0 when the variable has no label
    const char* label;           // +0x30
    NameField format;            // +0x38 format name, length 0 when none
    uint8_t reserved_5a[2];
    int32_t format_width;        // +0x5C 0 when not given
    int32_t format_decimals;     // +0x60
    uint32_t host_data_id;       // +0x64 the host's own: which data set gave the description
};
static_assert(offsetof(VariableInfo, type) == 0x24);
static_assert(offsetof(VariableInfo, label) == 0x30);
static_assert(offsetof(VariableInfo, format) == 0x38);
static_assert(sizeof(VariableInfo) == 0x68);
