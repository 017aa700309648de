// What the range and the discrete attribute-map writers share: the id of a
// row, the map names, the attribute-variable statements of a new map and the
// columns that must hold text.
#pragma once

#include <cstdint>

#include "host/catalog_messages.h"
#include "step/data_reading.h"
#include "step/run_state.h"

// An id longer than its writer's limit is reported when the ids are
// collected and has no map. The range writer's id fields hold 32
// characters; a discrete id may be as long as the map name it gives still
// fits the map-name field ("__ATTRMAP__" and the id).
constexpr int32_t ATTRMAP_NAME_FIELD = 100;
constexpr int32_t RANGE_MAP_ID_LIMIT = 32;
constexpr int32_t DISCRETE_MAP_ID_LIMIT = ATTRMAP_NAME_FIELD - 11;

// The trimmed length of the id in the observation buffer (its text is the
// variable's place there).
int32_t row_id_length(const BoundVariable* id);

// The variable of a column that must hold text, or null when the data set
// lacks it; a numeric one is reported (once, naming `option`, "DATTRMAP" or
// "RATTRMAP") and treated as absent.
const BoundVariable* text_column(const BoundObservation* observation, const char* name, const char* option);

// The trimmed text of a character variable in the observation buffer.
int32_t trimmed_value(const BoundVariable* variable);

// The value of a numeric variable, widened to a double.
double numeric_value(const BoundVariable* variable);

// True when `text` (of `length` bytes) is `word`, without regard to case.
bool keyword_is(const char* text, int32_t length, const char* word);

// The id of the map being written.
struct MapId {
    int32_t id_limit;             // set by the writer: its longest id
    HostAllocator* id_allocator;  // set by the writer: for previous_id
    char* previous_id;            // upper-cased; the id's stored length, at most id_limit
    int32_t previous_length;      // 0: no map of an id being written
    char map_name[ATTRMAP_NAME_FIELD + 1];
    int32_t map_name_length;
};

// The rows of an attribute-map data set, as a writer reads them.
struct MapRows {
    const char* option;           // "DATTRMAP" or "RATTRMAP", for the messages
    BoundObservation observation;
    const BoundVariable* id;
    MapId map;
    int32_t row;                  // observation number, from 1
    HostObject* map_ids;          // upper-cased id of each map begun -> 1, or 2 once it came back
};

// How much of a row's text a message shows: at most 40 bytes, not cutting
// a character of a multibyte encoding in two.
int32_t shown_length(const char* text, int32_t length);

// A text of the row being written (its `column`, `length` bytes, not
// blank) that goes where the template expects one word: true when it is
// one; otherwise reports it, so that the attribute is left out.
bool word_value(const MapRows& rows, const char* column, const char* text, int32_t length);

// What one writer does with its data set; `maps` is the writer's own
// record, `rows` the rows in it. Each call gets `maps`.
struct MapRowWriter {
    void* maps;
    MapRows* rows;
    // Finds the writer's columns once the id is found; false when one that
    // every row needs is absent.
    bool (*scan)(void* maps);
    // A further row of the id of the map being written.
    void (*next_row)(void* maps);
    // The first row of an id (of trimmed length `length`); a negative
    // status ends the rows.
    int32_t (*first_row)(void* maps, HostObject* iterator, int32_t length);
    // After the last row, or after the negative `status` that ended them:
    // ends the open map. Answers the status.
    int32_t (*end)(void* maps, int32_t status);
};

// Writes the maps of `data` for the variables registered in `registry`:
// binds the rows, and when the data set has a character id and the
// writer's columns, hands each row to `writer` in order (to first_row when
// its id differs, without regard to case, from the id of the map being
// written, else to next_row), then to end. The id field comes from the
// map's id_allocator. An id whose map begins a second time, after rows of
// other ids, is reported once; `factory` makes the collection of the ids
// begun. Answers 0 or a negative status.
int32_t write_attr_maps(HostObject* factory, HostObject* registry, DataHandle data, ProcState* state,
                        const MapRowWriter& writer);

// A new id begins: forms the map name (`prefix` and the id upper-cased) and
// writes the attribute-variable statements of the id (below). When at
// least one is written the id becomes the map's id; otherwise no map is
// being written. Blank ids, and ids longer than the writer's limit
// (reported when the ids were collected), have no map. Answers the number of statements
// written, or a negative status.
int32_t begin_map_id(MapId& map, ProcState* state, HostObject* iterator, HostObject* out, const BoundVariable* id,
                     int32_t length, const char* prefix, const char* keyword, bool discrete, int32_t* map_type);

// Walks the registry `vars` (through `iterator`) and writes, for every
// entry whose reference name formed from `id` and the entry's key is the
// entry's value, `keyword` "attrvar=" value " var=" key " attrmap=\"" map
// name "\";". For discrete maps the type of the first variable found in the
// lookup data set goes to *map_type. Answers the number of entries written,
// or a negative status.
int32_t write_attr_var_statements(ProcState* state, HostObject* iterator, HostObject* out, const char* keyword,
                                  const char* id, int32_t id_length, const char* map_name,
                                  int32_t map_name_length, bool discrete, int32_t* map_type);
