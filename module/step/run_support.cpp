/*
 * Thin services of the run. Allocation goes through allocate_block. A data set's name and count
 * come from its table descriptor. The platform is checked from host symbol values. Statement
 * keywords are mapped to StatementKind. Option slots and variable names are read with their bounds
 * applied.
 */
#include "step/run_support.h"

#include "host/allocation.h"
#include <cstring>

#include "text/text_primitives.h"

// Uses only ALLOC_BASE, so the memory is not zeroed. Callers that need zeroed memory use
// host_alloc_flags with ALLOC_ZERO.
void* host_alloc(HostAllocator* allocator, uint64_t size) { return host_alloc_flags(allocator, size, ALLOC_BASE); }

void* host_alloc_flags(HostAllocator* allocator, uint64_t size, uint32_t flags) {
    return allocate_block(allocator, size, flags);
}

namespace {

int32_t copy_dataset_name(DataHandle data, DataSetName* name, int64_t* count) {
    TableDescriptor descriptor{};
    const TableDescriptor* d = &descriptor;
    int32_t status = get_table_attribute(data, TABLE_DESCRIPTOR, &descriptor);
    // On failure the name is zeroed, *count is left unchanged and the negative status is returned.
    if (status < 0) {
        std::memset(name, 0, sizeof *name);
        return status;
    }
    // The library, the member and the member type are copied at their full fixed widths. The
    // member's length is taken from the descriptor.
    std::memcpy(name->library, d->library, sizeof name->library);
    name->member.length = d->member_length;
    std::memcpy(name->member.text, d->member, sizeof name->member.text);
    std::memcpy(name->member_type, d->member_type, sizeof name->member_type);
    if (count) *count = d->observation_count;
    return 0;
}

}  // namespace

// The three entry points share copy_dataset_name and ignore their two pointer arguments.
int32_t get_dataset_name_and_count(DataHandle data, DataSetName* name, void*, void*, int64_t* count) {
    return copy_dataset_name(data, name, count);
}

int32_t get_dataset_name(DataHandle data, DataSetName* name, void*, void*) {
    return copy_dataset_name(data, name, nullptr);
}

int32_t get_dataset_info(DataHandle data, DataSetName* name, void*, void*, int64_t* count) {
    return copy_dataset_name(data, name, count);
}

int host_platform_supported() {
    void* table = get_symbol_table();
    char* value = nullptr;
    int64_t length = 0;
    // A 7-byte "LIN X64" or an 8-byte "LX POWER" is supported. A 3-byte "WIN" is supported only
    // when SYSSCPL begins with "X64" or "W64". Any other value is not supported.
    int32_t found = get_symbol_value(table, "SYSSCP", 6, &value, &length, 89, 0);
    // A negative answer is the host failing to hand out the value.
    if (found < 0) count_failed_allocation();
    // Both 0 and a negative answer count as unsupported.
    if (found <= 0) return 0;
    int supported = 0;
    if (length == 7) {
        supported = std::memcmp(value, "LIN X64", 7) == 0;
    } else if (length == 8) {
        supported = std::memcmp(value, "LX POWER", 8) == 0;
    } else if (length == 3 && std::memcmp(value, "WIN", 3) == 0) {
        char* long_value = nullptr;
        int64_t long_length = 0;
        found = get_symbol_value(table, "SYSSCPL", 7, &long_value, &long_length, 89, 0);
        if (found < 0) count_failed_allocation();
        if (found > 0) {
            // Only the first three bytes of SYSSCPL are compared, so any longer value that begins
            // with "X64" passes.
            supported = long_length >= 3 &&
                        (std::memcmp(long_value, "X64", 3) == 0 || std::memcmp(long_value, "W64", 3) == 0);
            free_symbol_value(long_value);
        }
    }
    free_symbol_value(value);
    return supported;
}

int64_t table_attribute(DataHandle data, int32_t code) {
    int64_t value = 0;
    // A failed read and a true value of 0 both give 0.
    if (get_table_attribute(data, code, &value) < 0) return 0;
    return value;
}

namespace {

// True when the statement's blank-padded keyword begins with `word`.
bool keyword_is(const ParsedStatement* statement, const char* word) {
    return std::memcmp(statement->keyword, word, std::strlen(word)) == 0;
}

// No keyword here begins with another, so the order does not matter.
constexpr struct {
    const char* keyword;
    StatementKind kind;
} kStatementKinds[] = {
    {"CHOROMAP", STATEMENT_CHOROMAP},
    {"SCATTER", STATEMENT_SCATTER},
    {"SERIES", STATEMENT_SERIES},
    {"BUBBLE", STATEMENT_BUBBLE},
    {"TEXT", STATEMENT_TEXT},
    {"OPENSTREETMAP", STATEMENT_OPENSTREETMAP},
    {"OSM", STATEMENT_OPENSTREETMAP},
    {"ESRI", STATEMENT_ESRI},
    {"KEYLEGEND", STATEMENT_KEYLEGEND},
    {"GRADLEGEND", STATEMENT_GRADLEGEND},
    {"STYLEATTRS", STATEMENT_STYLEATTRS},
};

}  // namespace

StatementKind statement_kind(const ParsedStatement* statement) {
    // Answers the first entry of the table, in table order, whose keyword begins the statement's
    // keyword.
    for (const auto& k : kStatementKinds)
        if (keyword_is(statement, k.keyword)) return k.kind;
    return STATEMENT_OTHER;
}

bool is_plot_statement(StatementKind kind) {
    return kind == STATEMENT_SCATTER || kind == STATEMENT_BUBBLE || kind == STATEMENT_SERIES ||
           kind == STATEMENT_TEXT;
}

const OptionSlot* given_option(const ParsedStatement* statement, int n) {
    const OptionSlot* slot = &statement->options[n];
    // The slot is answered only when its kind is not OPTION_NOT_GIVEN.
    return slot->kind != OPTION_NOT_GIVEN ? slot : nullptr;
}

int32_t variable_name_length(const VariableInfo& info) {
    // A negative stored length gives 0, and a longer one is cut to NAME_MAX_LENGTH.
    return info.name.length < 0 ? 0 : min_int(info.name.length, NAME_MAX_LENGTH);
}

int32_t slot_variable(const ParsedStatement* statement, int n) {
    const OptionSlot* slot = given_option(statement, n);
    // Answers 0 when the option is absent, holds no value or has no data. Otherwise it answers the
    // first int32 of the slot's data.
    if (!slot || slot->value.count < 1 || !slot->data) return 0;
    return static_cast<const int32_t*>(slot->data)[0];
}
