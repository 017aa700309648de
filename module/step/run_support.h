// Small services of the procedure run: memory, data-set names, the
// platform check and statement keyword tests.
#pragma once

#include <cstdint>

#include "host/host_calls.h"
#include "step/run_state.h"

void* host_alloc(HostAllocator* allocator, uint64_t size);
void* host_alloc_flags(HostAllocator* allocator, uint64_t size, uint32_t flags);

// The name (and observation count) of a data set, from its descriptor.
int32_t get_dataset_name_and_count(DataHandle data, DataSetName* name, void* unused1, void* unused2,
                                   int64_t* count);
int32_t get_dataset_name(DataHandle data, DataSetName* name, void* unused1, void* unused2);
int32_t get_dataset_info(DataHandle data, DataSetName* name, void* unused1, void* unused2, int64_t* count);

int host_platform_supported();

// A numeric table attribute of a data set, 0 when it cannot be read.
int64_t table_attribute(DataHandle data, int32_t code);

// The statements of a step, as the passes and writers tell them apart.
enum StatementKind {
    STATEMENT_OTHER,
    STATEMENT_CHOROMAP,
    STATEMENT_SCATTER,
    STATEMENT_SERIES,
    STATEMENT_BUBBLE,
    STATEMENT_TEXT,
    STATEMENT_OPENSTREETMAP,
    STATEMENT_ESRI,
    STATEMENT_KEYLEGEND,
    STATEMENT_GRADLEGEND,
    STATEMENT_STYLEATTRS,
};
StatementKind statement_kind(const ParsedStatement* statement);
// SCATTER, BUBBLE, SERIES and TEXT: the plots that draw the plot data.
bool is_plot_statement(StatementKind kind);

// The option slot `n` of a statement, or null when the option was not given.
const OptionSlot* given_option(const ParsedStatement* statement, int n);

// The length of a variable's name as stored, within 0 and NAME_MAX_LENGTH.
int32_t variable_name_length(const VariableInfo& info);

// The first variable number of a variable option, 0 when not given
// (variables are numbered from 1).
int32_t slot_variable(const ParsedStatement* statement, int n);
