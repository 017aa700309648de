// The plot writer's state for one statement, shared by the pieces that
// write the parts of one template plot statement.
#pragma once

#include "step/run_state.h"

enum PlotKind : int32_t {
    PLOT_SCATTER,
    PLOT_SERIES,
    PLOT_BUBBLE,
    PLOT_REGION,          // CHOROMAP
    PLOT_OPENSTREETMAP,   // OpenStreetMap layer
    PLOT_ESRI,            // Esri layer
    PLOT_TEXT,
};

// 1 scatter, 2 series, 3 bubble, region or text, 0 map tile layer.
using PlotCategory = int32_t;

// The longest ATTRID= and RATTRID= texts the writer keeps; a longer one is
// refused when the statements are checked, never cut.
constexpr int32_t ATTRMAP_ID_LIMIT = 38;
constexpr int32_t RANGEMAP_ID_LIMIT = 46;

struct PlotStatementState {
    PlotKind kind;
    PlotCategory category;
    int32_t grouped;               // a response or group variable makes the plot grouped
    int32_t continuous_response;   // numeric CHOROMAP response or COLORRESPONSE=
    char attrmap_id[ATTRMAP_ID_LIMIT + 1];    // ATTRID= text, NUL-terminated; empty when none
    int32_t attrmap_id_length;
    char rangemap_id[RANGEMAP_ID_LIMIT + 1];  // RATTRID= text, NUL-terminated; empty when none
    int32_t rangemap_id_length;
    char text_label[257];          // label (or name) of the TEXT= variable
    int32_t text_label_length;
};

// Every piece appends its fragments to `stream` and answers 0, or the
// status that ends the statement (its message already issued).
using PlotPiece = int32_t (*)(ParsedStatement* statement, ProcState* state, PlotStatementState* plot,
                              HostObject* stream);
