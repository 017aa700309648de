// The state of one run of the procedure: ProcState, shared with every
// writer, and RunLocals, the run's own values between its steps.
#pragma once

#include <cstdint>

#include "host/catalog_messages.h"
#include "host/host_records.h"
#include "host/output_records.h"

using DataHandle = void*;

// Return codes of a run.
constexpr int32_t RC_OK = 0;
constexpr int32_t RC_WRITER_FAILED = 1;
constexpr int32_t RC_STOPPED = 112;
constexpr int32_t RC_ERROR = 1012;
constexpr int32_t RC_NO_MEMORY = 1016;

struct ProcState {
    DataHandle lookup_data;
    uint8_t statement_flags[32];
    HostObject* current_columns;
    HostObject* current_data_object;
    HostObject* legend_entries;
    HostObject* string_manager_object;
    int32_t group_var_type;
    int32_t by_groups;
    HostString legend_title;
    HostString response_label;
    HostString group_var_name;
    HostString response_name;
    int32_t group_var_number;
    int32_t cycle_mode;
    int32_t graphdata_index;
    HostObject* name_use_counts;
    HostObject* data_manager;
    HostObject* range_map_vars;
    HostObject* discrete_map_vars;
    HostObject* attrvar_names;
    HostObject* attrvar_list;
    HostObject* attrvar_values;
    int32_t attrvar_count;
    int32_t dattrmap_valid;
    int32_t rattrmap_valid;
    HostObject* discrete_map_ids;
    HostObject* range_map_ids;
    HostString missing_value_text;
    HostObject* gradient_legend_entries;
    DataHandle current_data;
    DataHandle plot_data;
    DataHandle map_data;
    DataHandle response_data;
    HostObject* plot_columns;
    HostObject* response_columns;
    HostObject* map_columns;
    HostObject* plot_data_object;
    HostObject* map_data_object;
    HostObject* response_data_object;
    int32_t num_levels;
    int32_t level_type;
    int32_t response_var_number;
    HostString color_model_name;
    HostObject* color_model_colors;
    HostObject* response_map_stream;
    uint8_t reserved[2280 - 352];   // the rest of the record, unused here
};
static_assert(sizeof(ProcState) == 2280);

// A data set's name as the module keeps it.
struct DataSetName {
    char library[8];
    NameField member;       // 16-bit length and 32 characters
    char member_type[8];
};

struct RunLocals {
    int32_t nldec_was_on;
    int32_t name_literals;
    ParsedStatement* proc_statement;
    HostObject* root_factory;
    int32_t saved_run_flag;
    int32_t base_map_kinds;            // 1 CHOROMAP, 2 OPENSTREETMAP, 4 ESRIMAP
    ParsedStatement* chosen_choromap;
    int32_t has_choromap, has_plots, has_text;
    int32_t auto_legend;
    int32_t key_legend_count;
    int32_t grad_legend_count;
    uint8_t legend_occupancy[9];
    int32_t key_legend_index, grad_legend_index;
    DataSetName response_dataset_name, map_dataset_name;
    int64_t response_count, map_count;
    HostString plot_cs, map_cs;
    HostString map_data_label;
    NameField mapid_name, id_name;
    NameField longitude_name, latitude_name;
    int32_t base_map_seen;
    HostString map_provider, base_map_url;
    HostObject* dynamic_title_names;
    HostObject* main_stream;
    HostObject* plot_stream;
    HostObject* attribute_map_stream;
    HostObject* legend_stream;
    HostObject* continuous_legend_stream;
    HostObject* title_stream;
    HostObject* footnote_stream;
    GraphicsSettings* graphics_settings;
    int32_t saved_render_check;
    int32_t render_check_saved;        // saved_render_check holds the word to put back
    int32_t format_saved;              // the image format was replaced
    int32_t saved_format_length;
    char saved_format[32];
    char* template_buffer;
    int64_t template_buffer_size;
    int32_t template_length;
    HostString description;
    HostObject* template_object;
    HostObject* compiled_template;
    HostObject* multidata_object;
    MsgArg* dynamic_items;
    int32_t dynamic_item_count;
    int32_t dynamic_item_capacity;     // items the array was allocated for
    int32_t mapid_set;                 // the map data went through the MAPID check
    int32_t id_checked;                // the identifier compatibility check ran
    int32_t return_code;
};
