// Range attribute maps from the RATTRMAP= data set: per map id the
// RangeAttrVar statements of the plot variables that refer to it, then the
// map with one range per row. A map reaches the template only when every
// row of its id is good, so each is first written into a stream of its own.
#include <cstring>

#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "legends/attr_map_common.h"
#include "legends/legend_writers.h"
#include "step/run_support.h"
#include "text/number_text.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

constexpr char kNumberChars[] = "0123456789.-";
constexpr int32_t kNumberCharCount = 12;

struct RangeMaps {
    ProcState* state;
    HostObject* factory;
    HostObject* out;
    MapRows rows;
    const BoundVariable* min;
    const BoundVariable* max;
    const BoundVariable* excludemin;
    const BoundVariable* excludemax;
    const BoundVariable* color;
    const BoundVariable* altcolor;
    const BoundVariable* model_style;
    const BoundVariable* alt_model_style;
    bool numbered;                // the numbered colour model is used
    bool alt_numbered;            // the numbered alternate colour model is used
    // The numbered columns of each model, found once: entry k-1 is
    // COLORMODELk (ALTCOLORMODELk), null when the data set lacks it.
    const BoundVariable** models;
    const BoundVariable** alt_models;
    int32_t model_slots;          // entries of each table
    HostObject* body;             // the open map, null when none
    bool failed;                  // a row of the current id failed
};

// The length of what follows `prefix` in `name` (upper-cased, `length`
// bytes) when that begins with a digit; else 0.
int32_t after_prefix(const char* name, int32_t length, const char* prefix) {
    int32_t p = safe_strlen(prefix);
    if (length <= p || std::memcmp(name, prefix, static_cast<size_t>(p)) != 0 || name[p] < '0' || name[p] > '9')
        return 0;
    return length - p;
}

// True when the `n` characters of `text` read as the integer 1 (1, 01, ...).
bool reads_as_one(const char* text, int32_t n) {
    int64_t used = 0, value = 0;
    return parse_integer(text, n, 0, &used, &value) == 0 && used == n && value == 1;
}

// k when `name` (upper-cased) is `prefix` followed by k as "%d" writes it;
// else 0.
int32_t column_number(const char* name, int32_t length, const char* prefix) {
    int32_t n = after_prefix(name, length, prefix);
    const char* digits = name + length - n;
    if (n == 0 || n > 9 || digits[0] == '0') return 0;
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return 0;
        k = k * 10 + (digits[i] - '0');
    }
    return k;
}

// Reports the first numbered column of a model that is numeric (a row's
// list ends before it).
void check_model(const BoundVariable* const* columns, int32_t slots, const char* prefix) {
    for (int32_t k = 1; k <= slots && columns[k - 1]; ++k) {
        if (columns[k - 1]->info.type == VARIABLE_CHARACTER) continue;
        char name[20];
        format_to_buffer(name, sizeof name, "%s%d", prefix, k);
        issue_message(CATALOG_TERVO, MSG_ATTRMAP_COLUMN_NOT_CHARACTER, name, "RATTRMAP");
        return;
    }
}

// One pass over the variables: sets the numbered flags (a name that is
// ALTCOLORMODEL or COLORMODEL followed by a number that reads as 1) and
// files every numbered column under its number, so that no row has to
// look a column up by name. False when the tables cannot be had.
bool scan_models(RangeMaps& m) {
    const BoundObservation* o = &m.rows.observation;
    m.model_slots = o->count;
    uint64_t size = static_cast<uint64_t>(o->count) * sizeof(const BoundVariable*);
    m.models = static_cast<const BoundVariable**>(host_alloc_flags(o->allocator, size, ALLOC_BASE | ALLOC_ZERO));
    m.alt_models = static_cast<const BoundVariable**>(host_alloc_flags(o->allocator, size, ALLOC_BASE | ALLOC_ZERO));
    if (!m.models || !m.alt_models) return false;
    for (int32_t v = 0; v < o->count; ++v) {
        const NameField& field = o->variables[v].info.name;
        char name[NAME_MAX_LENGTH];
        int32_t n = min_int(field.length, NAME_MAX_LENGTH);
        if (n <= 0) continue;
        std::memcpy(name, field.text, static_cast<size_t>(n));
        uppercase_in_place(name, n);
        int32_t alt = m.alt_numbered ? 0 : after_prefix(name, n, "ALTCOLORMODEL");
        int32_t plain = alt > 0 || m.numbered ? 0 : after_prefix(name, n, "COLORMODEL");
        if (alt > 0) m.alt_numbered = reads_as_one(name + n - alt, alt);
        if (plain > 0) m.numbered = reads_as_one(name + n - plain, plain);
        int32_t k = column_number(name, n, "COLORMODEL");
        if (k > 0 && k <= o->count && !m.models[k - 1]) m.models[k - 1] = &o->variables[v];
        k = column_number(name, n, "ALTCOLORMODEL");
        if (k > 0 && k <= o->count && !m.alt_models[k - 1]) m.alt_models[k - 1] = &o->variables[v];
    }
    return true;
}

void release_models(RangeMaps& m) {
    HostAllocator* allocator = m.rows.observation.allocator;
    uint64_t size = static_cast<uint64_t>(m.model_slots) * sizeof(const BoundVariable*);
    if (m.models) allocator->free(allocator, m.models, size, 0);
    if (m.alt_models) allocator->free(allocator, m.alt_models, size, 0);
    m.models = m.alt_models = nullptr;
}

// Rows need a lower bound.
bool scan_columns(void* maps) {
    RangeMaps& m = *static_cast<RangeMaps*>(maps);
    const BoundObservation* o = &m.rows.observation;
    m.min = find_bound_variable(o, "min", 3);
    m.max = find_bound_variable(o, "max", 3);
    m.excludemin = find_bound_variable(o, "excludemin", 10);
    m.excludemax = find_bound_variable(o, "excludemax", 10);
    m.color = text_column(o, "COLOR", "RATTRMAP");
    m.altcolor = text_column(o, "ALTCOLOR", "RATTRMAP");
    if (!scan_models(m)) return false;
    if (m.numbered)
        check_model(m.models, m.model_slots, "COLORMODEL");
    else
        m.model_style = text_column(o, "COLORMODELSTYLE", "RATTRMAP");
    if (m.alt_numbered)
        check_model(m.alt_models, m.model_slots, "ALTCOLORMODEL");
    else
        m.alt_model_style = text_column(o, "ALTCOLORMODELSTYLE", "RATTRMAP");
    return m.min != nullptr;
}

// "true" in any case, or the number 1.
bool excluded(const BoundVariable* v) {
    if (v->info.type == VARIABLE_NUMERIC) {
        double value = numeric_value(v);
        return !is_missing_value(value) && value == 1;
    }
    return keyword_is(v->value, trimmed_value(v), "true");
}

// The lower bound. 0, or the message that fails the id; `whole` is set for a
// range that takes no upper bound.
int32_t write_min(RangeMaps& m, bool* whole) {
    HostObject* body = m.body;
    const BoundVariable* v = m.min;
    *whole = false;
    if (v->info.type == VARIABLE_NUMERIC) {
        double value = numeric_value(v);
        if (is_missing_value(value)) return MSG_RANGE_MIN_MISSING;
        write_text(body, "Range ");
        write_exact_number(body, value);
        return 0;
    }
    const char* text = v->value;
    int32_t n = trimmed_value(v);
    static const char* const kWhole[][2] = {
        {"_OTHER_", "Range Other /"}, {"_UNDER_", "Range Under /"},
        {"_OVER_", "Range Over /"}, {"_MISSING_", "Range Missing /"}};
    for (const auto& w : kWhole)
        if (keyword_is(text, n, w[0])) {
            write_text(body, w[1]);
            *whole = true;
            return 0;
        }
    if (n == 0) return MSG_RANGE_MIN_MISSING;
    int64_t bad = verify_chars(text, n, kNumberChars, kNumberCharCount);
    if (bad < 0) {
        // "5-7" or ".." are made of the same characters, but are no number.
        if (!text_is_number(text, n)) return MSG_RANGE_MIN_KEYWORD;
        write_text(body, "Range ");
        write_text(body, text, n);
        return 0;
    }
    if (bad > 0) return MSG_RANGE_MIN_BAD_CHAR;
    static const char* const kLower[][2] = {
        {"_MIN_", "Range min "}, {"_NEGMAX_", "Range negmax "}, {"_NEGMAXABS_", "Range negmaxabs "}};
    for (const auto& k : kLower)
        if (keyword_is(text, n, k[0])) {
            write_text(body, k[1]);
            return 0;
        }
    return MSG_RANGE_MIN_KEYWORD;
}

// The exclusions and the upper bound, through " /". 0 or the message.
int32_t write_max(RangeMaps& m) {
    HostObject* body = m.body;
    if (m.excludemin && excluded(m.excludemin)) write_text(body, "<");
    write_text(body, "-");
    if (m.excludemax && excluded(m.excludemax)) write_text(body, "<");
    const BoundVariable* v = m.max;
    if (!v) return MSG_RANGE_NO_MAX_COLUMN;
    if (v->info.type == VARIABLE_NUMERIC) {
        double value = numeric_value(v);
        if (is_missing_value(value)) return MSG_RANGE_MAX_INVALID;
        write_exact_number(body, value);
    } else {
        const char* text = v->value;
        int32_t n = trimmed_value(v);
        if (n == 0) return MSG_RANGE_MAX_INVALID;
        int64_t bad = verify_chars(text, n, kNumberChars, kNumberCharCount);
        if (bad > 0) return MSG_RANGE_MAX_INVALID;
        if (bad < 0 && !text_is_number(text, n)) return MSG_RANGE_MAX_KEYWORD;
        if (bad < 0)
            write_text(body, text, n);
        else if (keyword_is(text, n, "_MAX_"))
            write_text(body, "max ");
        else if (keyword_is(text, n, "_MAXABS_"))
            write_text(body, "maxabs ");
        else
            return MSG_RANGE_MAX_KEYWORD;
    }
    write_text(body, " /");
    return 0;
}

// A color column of the row that holds one word (reported when it holds
// anything else); null when it is absent or blank or fails.
const BoundVariable* color_word(const RangeMaps& m, const BoundVariable* v, const char* column) {
    return v && trimmed_value(v) > 0 && word_value(m.rows, column, v->value, trimmed_value(v)) ? v : nullptr;
}

// Numbered color k of a model is one word; its column is named only when
// it is reported.
bool model_color_is_word(const RangeMaps& m, const BoundVariable* v, const char* prefix, int32_t k) {
    int32_t n = trimmed_value(v);
    if (is_template_word(v->value, n)) return true;
    char name[20];
    format_to_buffer(name, sizeof name, "%s%d", prefix, k);
    return word_value(m.rows, name, v->value, n);
}

// A color model: the numbered columns 1, 2, ... of `columns` up to the
// first that is absent or blank, each at its stored width; else the style
// column. A list with a color that is no word is left out whole: without
// it the model would be another one.
void write_model(RangeMaps& m, bool numbered, const BoundVariable* const* columns, const char* prefix,
                 const char* list_option, const BoundVariable* style, const char* style_column,
                 const char* style_option) {
    HostObject* body = m.body;
    if (!numbered) {
        if (const BoundVariable* v = color_word(m, style, style_column)) {
            write_text(body, style_option);
            write_text(body, v->value, trimmed_value(v));
        }
        return;
    }
    int32_t count = 0;
    bool words = true;
    for (int32_t k = 1; k <= m.model_slots; ++k) {
        const BoundVariable* v = columns[k - 1];
        // Numeric ones were reported by the scan.
        if (!v || v->info.type != VARIABLE_CHARACTER || trimmed_value(v) == 0) break;
        words = model_color_is_word(m, v, prefix, k) && words;
        count = k;
    }
    if (count == 0 || !words) return;
    write_text(body, list_option);
    for (int32_t k = 1; k <= count; ++k) {
        write_text(body, columns[k - 1]->value, columns[k - 1]->info.length);
        write_text(body, " ");
    }
    write_text(body, ")");
}

void write_colors(RangeMaps& m) {
    HostObject* body = m.body;
    write_model(m, m.numbered, m.models, "COLORMODEL", " rangecolormodel=(", m.model_style, "COLORMODELSTYLE",
                " rangecolorModel=");
    write_model(m, m.alt_numbered, m.alt_models, "ALTCOLORMODEL", " rangealtcolormodel=(", m.alt_model_style,
                "ALTCOLORMODELSTYLE", " rangeAltColorModel=");
    if (const BoundVariable* v = color_word(m, m.color, "COLOR")) {
        write_text(body, " rangeColor=");
        write_text(body, v->value, v->info.length);
    }
    if (const BoundVariable* v = color_word(m, m.altcolor, "ALTCOLOR")) {
        write_text(body, " RangeAltColor=");
        write_text(body, v->value, trimmed_value(v));
    }
}

// One row into the open map; a failing row drops the map of its id.
void write_row(RangeMaps& m) {
    bool whole = false;
    int32_t message = write_min(m, &whole);
    if (message == 0 && !whole) message = write_max(m);
    if (message != 0) {
        issue_message(CATALOG_TERVO, message, m.rows.row, m.rows.map.previous_length, m.rows.id->value);
        release_object(m.body);
        m.body = nullptr;
        m.failed = true;
        return;
    }
    write_colors(m);
    write_text(m.body, ";");
}

// Ends the open map and copies it to the attribute-map stream.
int32_t finish_map(RangeMaps& m) {
    HostObject* body = m.body;
    m.body = nullptr;
    write_text(body, "EndRangeAttrMap;");
    int32_t status = close_stream(body);
    int64_t size = status < 0 ? 0 : stream_size(body);
    if (status >= 0 && size < 0) status = static_cast<int32_t>(size);
    HostAllocator* allocator = body->allocator;
    uint64_t buffer_size = size > 0 ? static_cast<uint64_t>(size) : 1;
    char* buffer = status < 0 ? nullptr : static_cast<char*>(host_alloc(allocator, buffer_size));
    if (status >= 0 && !buffer) status = -1;
    if (status >= 0) status = open_stream(body, 'I');
    int64_t read = 0;
    if (status >= 0) status = read_text(body, buffer, size, &read);
    if (status >= 0) write_text(m.out, buffer, read);
    if (status >= 0) status = close_stream(body);
    if (buffer) allocator->free(allocator, buffer, buffer_size, 0);
    int32_t released = release_object(body);
    return status < 0 ? status : released;
}

// The first row of an id. A negative status ends the call.
int32_t begin_map(RangeMaps& m, HostObject* iterator, int32_t length) {
    m.failed = false;
    if (m.body)
        if (int32_t status = finish_map(m); status < 0) return status;
    int32_t matches = begin_map_id(m.rows.map, m.state, iterator, m.out, m.rows.id, length, "__RATTRMAP__",
                                   "RangeAttrVar attrvar=", false, nullptr);
    if (matches <= 0) return matches;
    m.body = create_object(m.factory, "ruv", "stream_memory");
    if (!m.body) return -1;
    if (int32_t status = open_stream(m.body, 'O'); status < 0) {
        release_object(m.body);
        m.body = nullptr;
        return status;
    }
    write_text(m.body, "RangeAttrMap name=\"");
    write_text(m.body, m.rows.map.map_name, m.rows.map.map_name_length);
    write_text(m.body, "\";");
    write_row(m);
    return 0;
}

// Once a row of an id failed, the map of that id is gone: its later rows
// are passed over.
void next_row(void* maps) {
    RangeMaps& m = *static_cast<RangeMaps*>(maps);
    if (!m.failed) write_row(m);
}

int32_t first_row(void* maps, HostObject* iterator, int32_t length) {
    return begin_map(*static_cast<RangeMaps*>(maps), iterator, length);
}

int32_t end_maps(void* maps, int32_t status) {
    RangeMaps& m = *static_cast<RangeMaps*>(maps);
    if (status >= 0 && m.body) status = finish_map(m);
    // A map cut short by a failing host operation does not reach the template.
    if (m.body) release_object(m.body);
    return status;
}

}  // namespace

int32_t write_range_attr_maps(HostObject* factory, DataHandle rattrmap, ProcState* state, HostObject* out) {
    RangeMaps m{};
    m.state = state;
    m.factory = factory;
    m.out = out;
    m.rows.option = "RATTRMAP";
    m.rows.map.id_limit = RANGE_MAP_ID_LIMIT;
    m.rows.map.id_allocator = state->current_data_object->allocator;
    int32_t status = write_attr_maps(factory, state->range_map_vars, rattrmap, state,
                                     {&m, &m.rows, scan_columns, next_row, first_row, end_maps});
    release_models(m);
    return status;
}
