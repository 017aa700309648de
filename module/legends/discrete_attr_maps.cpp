// Discrete attribute maps from the DATTRMAP= data set: per map id the
// DiscreteAttrVar statements of the plot variables that refer to it, then
// the map with one value statement per row.
#include <cstring>

#include "color/color_value.h"
#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "legends/attr_map_common.h"
#include "legends/legend_writers.h"
#include "step/statement_slots.h"
#include "text/number_text.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// Size of the scratch buffer that one attribute's text is formatted into: pattern numbers, sizes,
// and the 8-character color that attribute_text writes.
constexpr int32_t NUMBER_FIELD = 50;

// The kind decides the column's type and its checks. Color, text and family columns are bound as
// text columns. Number and transparency columns must be numeric. A pattern column may be either.
enum AttributeKind { ATTR_COLOR, ATTR_TEXT, ATTR_FAMILY, ATTR_NUMBER, ATTR_TRANSPARENCY, ATTR_PATTERN };

struct MapAttribute {
    const char* column;
    const char* option;
    AttributeKind kind;
};

// Fixed slot counts: groups with fewer entries leave trailing null slots, which every loop over
// them skips. For example, textattrs has one element and fillattrs has two attributes.
constexpr int ELEMENTS = 2;
constexpr int ATTRIBUTES = 4;

// One attrs option of a value statement: the element column names a style element written before
// the parenthesized list of attributes.
struct MapGroup {
    const char* option;
    const char* elements[ELEMENTS];       // the later one wins
    MapAttribute attributes[ATTRIBUTES];
};

// The order of these groups is the order their options appear in every value statement.
const MapGroup kGroups[] = {
    {" markerattrs=",
     {"MARKERSTYLE", "MARKERSTYLEELEMENT"},
     {{"MARKERCOLOR", " color=", ATTR_COLOR},
      {"MARKERSYMBOL", " symbol=", ATTR_TEXT},
      {"MARKERSIZE", " size=", ATTR_NUMBER},
      {"MARKERTRANSPARENCY", " transparency=", ATTR_TRANSPARENCY}}},
    {" lineattrs=",
     {"LINESTYLE", "LINESTYLEELEMENT"},
     {{"LINECOLOR", " color=", ATTR_COLOR},
      {"LINETHICKNESS", " thickness=", ATTR_NUMBER},
      {"LINEPATTERN", " pattern=", ATTR_PATTERN}}},
    {" fillattrs=",
     {"FILLSTYLE", "FILLSTYLEELEMENT"},
     {{"FILLCOLOR", " color=", ATTR_COLOR}, {"FILLTRANSPARENCY", " transparency=", ATTR_TRANSPARENCY}}},
    {" textattrs=",
     {"TEXTSTYLEELEMENT"},
     {{"TEXTCOLOR", " color=", ATTR_COLOR},
      {"TEXTFAMILY", " family=", ATTR_FAMILY},
      {"TEXTSTYLE", " style=", ATTR_TEXT},
      {"TEXTWEIGHT", " weight=", ATTR_TEXT}}},
};
constexpr int GROUPS = sizeof kGroups / sizeof kGroups[0];

// Bound columns in the same slots as the matching kGroups entry; a slot stays null when the column
// is absent or the slot is unused.
struct GroupColumns {
    const BoundVariable* elements[ELEMENTS];
    const BoundVariable* attributes[ATTRIBUTES];
};

// State shared through the void* callbacks that write_attr_maps calls: scan_columns fills the
// columns, first_row and next_row write rows, and end_maps closes the last map.
struct DiscreteMaps {
    ProcState* state;
    HostObject* out;
    MapRows rows;
    const BoundVariable* value;
    const BoundVariable* show;
    const BoundVariable* nocase;
    GroupColumns groups[GROUPS];
    // Set by begin_map_id for each id; it decides whether a blank character value is written as "
    // " or ".".
    int32_t map_type;             // of the open map's variable
};

// Columns that only ever hold numbers may be numeric or character (the
// latter is reported row by row); all others must hold text. Rows need a
// value.
bool scan_columns(void* maps) {
    DiscreteMaps& m = *static_cast<DiscreteMaps*>(maps);
    // The lengths passed are those of the names: "value" is 5, "SHOW" 4 and "NOCASE" 6.
    m.value = find_bound_variable(&m.rows.observation, "value", 5);
    m.show = find_bound_variable(&m.rows.observation, "SHOW", 4);
    m.nocase = find_bound_variable(&m.rows.observation, "NOCASE", 6);
    for (int g = 0; g < GROUPS; ++g) {
        for (int e = 0; e < ELEMENTS; ++e)
            if (kGroups[g].elements[e])
                m.groups[g].elements[e] = text_column(&m.rows.observation, kGroups[g].elements[e], "DATTRMAP");
        for (int a = 0; a < ATTRIBUTES; ++a) {
            const MapAttribute& attribute = kGroups[g].attributes[a];
            if (!attribute.column) continue;
            bool text = attribute.kind == ATTR_COLOR || attribute.kind == ATTR_TEXT || attribute.kind == ATTR_FAMILY;
            // Text kinds go through text_column with the option name; the other kinds are only
            // looked up, and their type is checked row by row in attribute_text.
            m.groups[g].attributes[a] = text ? text_column(&m.rows.observation, attribute.column, "DATTRMAP")
                                             : find_bound_variable(&m.rows.observation, attribute.column,
                                                                   safe_strlen(attribute.column));
        }
    }
    // Without a value column there is nothing to key a row on, so the scan fails.
    return m.value != nullptr;
}

// Null-safe, so an absent SHOW or NOCASE column simply counts as not set.
bool character(const BoundVariable* v) { return v && v->info.type == VARIABLE_CHARACTER; }

// SHOW and NOCASE: a character value that begins with the word, in any case.
bool begins_with(const BoundVariable* v, const char* word) {
    // Compares against the column's declared length, not the trimmed value. For example, "attrmap"
    // in an 8-byte column passes 8 >= 7 and matches its first 7 characters in any case.
    int32_t n = safe_strlen(word);
    return character(v) && v->info.length >= n && compare_ignore_case(v->value, word, n) == 0;
}

void write_value(DiscreteMaps& m) {
    HostObject* out = m.out;
    const BoundVariable* v = m.value;
    // A numeric value is written exactly. A missing one becomes "." with length 1, so the quoted
    // value is ".".
    if (v->info.type == VARIABLE_NUMERIC) {
        double value = numeric_value(v);
        char number[256];
        int32_t n = 1;
        if (is_missing_value(value))
            number[0] = '.';
        else
            n = format_exact_number(number, sizeof number, value);
        write_text(out, "Value \"");
        write_text(out, number, n);
        write_text(out, "\" /");
        return;
    }
    // The special keywords are matched on the trimmed text, so trailing blanks do not stop
    // "_OTHER_" or "_MISSING_".
    int32_t n = trimmed_value(v);
    if (keyword_is(v->value, n, "_OTHER_")) {
        write_text(out, "Value Other /");
    } else if (keyword_is(v->value, n, "_MISSING_")) {
        const char* missing = nullptr;
        int64_t length = 0;
        // When the MISSING option cannot be read or is empty, "." is used. Only its first
        // character is escaped and written.
        if (get_option_text("MISSING", &missing, &length) < 0 || !missing || length < 1) missing = ".";
        // A _MISSING_ row lists two values: a blank and the missing-value character.
        write_text(out, "Value \" \" \"");
        // The option may be any character, a double quote too.
        if (HostString escaped = escape_template_text(missing, 1))
            write_string(out, m.state->string_manager_object, escaped);
        write_text(out, "\" /");
    } else if (n == 0) {
        write_text(out, "Value \"");
        write_text(out, m.map_type == VARIABLE_CHARACTER ? " " : ".", 1);
        write_text(out, "\" /");
    } else {
        write_text(out, "Value \"");
        if (HostString escaped = escape_template_text(v->value, n))
            write_string(out, m.state->string_manager_object, escaped);
        write_text(out, "\" /");
    }
}

// The font family goes between quotes: a double quote would end them, so
// it is refused; "&" and "%" are escaped.
bool family_text(DiscreteMaps& m, const BoundVariable* v, const char** text, int32_t* length) {
    // A blank family yields nothing, and the family option is left out of the row.
    int32_t n = trimmed_value(v);
    if (n == 0) return false;
    if (find_char(v->value, n, '"') >= 0) {
        issue_message(CATALOG_TERVO, MSG_ATTRMAP_FAMILY_QUOTE, shown_length(v->value, n), v->value, m.rows.row,
                      m.rows.map.previous_length, m.rows.id->value);
        return false;
    }
    HostString escaped = escape_template_text(v->value, n);
    int64_t escaped_length = 0;
    // On success, the text points into the escaped string held by the string manager, and its
    // 64-bit length is narrowed to int32.
    if (!escaped || get_string_text(m.state->string_manager_object, escaped, text, &escaped_length) < 0 || !*text)
        return false;
    *length = static_cast<int32_t>(escaped_length);
    return true;
}

// A pattern number, however its column is typed: a whole number within the
// bounds of the statements' PATTERN=, into `buffer`; false (reported) when
// it is not one.
bool pattern_number(DiscreteMaps& m, const MapAttribute& attribute, double value, char* buffer, const char** text,
                    int32_t* length) {
    // A NaN fails the first comparison, and 2.5 fails the whole-number test; both are reported.
    // For example, 3 is written as "3" with length 1.
    if (!(value >= 1 && value <= LIMIT_LINE_PATTERN && value == static_cast<int32_t>(value))) {
        issue_message(CATALOG_TERVO, MSG_ATTRMAP_PATTERN_RANGE, attribute.column, m.rows.row,
                      m.rows.map.previous_length, m.rows.id->value, 1, LIMIT_LINE_PATTERN);
        return false;
    }
    *length = format_to_buffer(buffer, NUMBER_FIELD, "%d", static_cast<int32_t>(value));
    *text = buffer;
    return *length > 0;
}

// The text one attribute yields in this row, into `buffer` or pointing into
// the observation; false when it yields none.
bool attribute_text(DiscreteMaps& m, const MapAttribute& attribute, const BoundVariable* v, char* buffer,
                    const char** text, int32_t* length) {
    // A null variable means the column is not in the data set, so the attribute is skipped.
    if (!v) return false;
    bool numeric = v->info.type == VARIABLE_NUMERIC;
    switch (attribute.kind) {
    case ATTR_COLOR:
        // An empty color yields nothing. Otherwise color_to_cx fills the buffer, and exactly 8
        // characters of it are written.
        if ((*length = trimmed_value(v)) == 0) return false;
        color_to_cx(v->value, *length, buffer);
        *text = buffer;
        *length = 8;
        return true;
    case ATTR_FAMILY:
        return family_text(m, v, text, length);
    case ATTR_TEXT:
    case ATTR_PATTERN:
        // In a character pattern column, text that parses as a number goes through the same range
        // check as a numeric column. Any other text must pass word_value.
        if (attribute.kind == ATTR_TEXT || !numeric) {
            *text = v->value;
            *length = trimmed_value(v);
            // A column of pattern names may hold numbers too.
            double number = 0;
            if (attribute.kind == ATTR_PATTERN && text_number(*text, *length, &number))
                return pattern_number(m, attribute, number, buffer, text, length);
            return *length > 0 && word_value(m.rows, attribute.column, *text, *length);
        }
        // A numeric pattern column continues into the numeric checks below.
        [[fallthrough]];
    case ATTR_NUMBER:
    case ATTR_TRANSPARENCY: {
        // Number and transparency columns bound with character type are reported here, once per
        // row.
        if (!numeric) {
            issue_message(CATALOG_TERVO, MSG_ATTRMAP_COLUMN_NOT_NUMERIC, attribute.column, m.rows.row,
                          m.rows.map.previous_length, m.rows.id->value);
            return false;
        }
        // A missing value has no text the template could take.
        double value = numeric_value(v);
        if (is_missing_value(value)) return false;
        // Transparency must lie from 0 to 1: for example, 0.5 is written, while 1.2 is reported
        // and left out.
        if (attribute.kind == ATTR_TRANSPARENCY && (value < 0 || value > 1)) {
            issue_message(CATALOG_TERVO, MSG_ATTRMAP_TRANSPARENCY_RANGE, attribute.column, m.rows.row,
                          m.rows.map.previous_length, m.rows.id->value);
            return false;
        }
        // Sizes, thicknesses and pattern numbers keep the bounds the statements' options have.
        if (attribute.kind == ATTR_PATTERN) return pattern_number(m, attribute, value, buffer, text, length);
        if (!(value >= 0 && value <= LIMIT_SIZE)) {
            issue_message(CATALOG_TERVO, MSG_ATTRMAP_SIZE_RANGE, attribute.column, m.rows.row,
                          m.rows.map.previous_length, m.rows.id->value, 0, LIMIT_SIZE);
            return false;
        }
        *length = format_six_digit_number(buffer, NUMBER_FIELD, value);
        *text = buffer;
        return *length > 0;
    }
    }
    return false;
}

// For each group, the output is the option, the optional element, then "(" and the attributes,
// then ")". For example: " markerattrs=" + element + "(" + " color=" + color + ")".
void write_groups(DiscreteMaps& m) {
    HostObject* out = m.out;
    for (int g = 0; g < GROUPS; ++g) {
        const MapGroup& group = kGroups[g];
        const GroupColumns& columns = m.groups[g];
        // The pending element points into the observation: it is written
        // whole, however long it is.
        const char* element = nullptr;
        int32_t element_length = 0;
        const char* element_column = nullptr;
        // The later element column overwrites the earlier one even when its value is blank, which
        // leaves no element for the group.
        for (int e = 0; e < ELEMENTS; ++e)
            if (columns.elements[e]) {
                element = columns.elements[e]->value;
                element_length = trimmed_value(columns.elements[e]);
                element_column = group.elements[e];
            }
        // An element that word_value refuses is dropped, but the group's attributes can still be
        // written.
        if (element_length > 0 && !word_value(m.rows, element_column, element, element_length)) element_length = 0;
        bool open = false;
        for (int a = 0; a < ATTRIBUTES; ++a) {
            // The buffer belongs to one attribute: the text may point into it, and it is written
            // before the next iteration.
            char buffer[NUMBER_FIELD];
            const char* text = nullptr;
            int32_t length = 0;
            if (!group.attributes[a].column ||
                !attribute_text(m, group.attributes[a], columns.attributes[a], buffer, &text, &length))
                continue;
            // The option and element are written only once the first attribute yields text, so a
            // group with no attributes writes no empty parentheses.
            if (!open) {
                write_text(out, group.option);
                write_text(out, element, element_length);
                write_text(out, "(");
                element_length = 0;
                open = true;
            }
            write_text(out, group.attributes[a].option);
            // Family text was escaped, and any double quote refused, so the quotes written here
            // are safe to close.
            if (group.attributes[a].kind == ATTR_FAMILY) write_text(out, "\"");
            write_text(out, text, length);
            if (group.attributes[a].kind == ATTR_FAMILY) write_text(out, "\"");
        }
        if (open) {
            write_text(out, ")");
        } else if (element_length > 0) {
            write_text(out, group.option);
            write_text(out, element, element_length);
        }
    }
}

// Each row becomes one value statement that ends with ";".
void write_row(DiscreteMaps& m) {
    write_value(m);
    write_groups(m);
    write_text(m.out, ";");
}

// The first row of an id: its attribute variables, and the map's header when
// a plot variable refers to it. A negative status ends the call.
int32_t begin_map(DiscreteMaps& m, HostObject* iterator, int32_t length) {
    // A non-zero previous_length means an earlier id opened a map, so that map is closed before
    // the next id begins.
    if (m.rows.map.previous_length != 0) write_text(m.out, "EndDiscreteAttrMap;");
    // Writes the DiscreteAttrVar statements of the plot variables that refer to this id, and sets
    // map_type. A count of zero means no variable refers to it, and no header is written.
    int32_t matches = begin_map_id(m.rows.map, m.state, iterator, m.out, m.rows.id, length, "__ATTRMAP__",
                                   "DiscreteAttrVar attrvar=", true, &m.map_type);
    if (matches <= 0) return matches;
    write_text(m.out, "DiscreteAttrMap name=\"");
    write_text(m.out, m.rows.map.map_name, m.rows.map.map_name_length);
    write_text(m.out, "\" /");
    // Each map's options are read from the first row of its id.
    if (begins_with(m.show, "ATTRMAP")) write_text(m.out, " discreteLegendEntryPolicy=attrmap");
    if (begins_with(m.nocase, "TRUE")) write_text(m.out, " ignoreCase=true");
    write_text(m.out, ";");
    // The first row's value statement follows the header directly.
    write_row(m);
    return 0;
}

void next_row(void* maps) { write_row(*static_cast<DiscreteMaps*>(maps)); }

int32_t first_row(void* maps, HostObject* iterator, int32_t length) {
    return begin_map(*static_cast<DiscreteMaps*>(maps), iterator, length);
}

// Closes the map still open after the last row, and passes the status through unchanged.
int32_t end_maps(void* maps, int32_t status) {
    DiscreteMaps& m = *static_cast<DiscreteMaps*>(maps);
    if (m.rows.map.previous_length != 0) write_text(m.out, "EndDiscreteAttrMap;");
    return status;
}

}  // namespace

// DiscreteMaps is zero-initialized, so every unset column pointer is null.
int32_t write_discrete_attr_maps(HostObject* factory, DataHandle dattrmap, ProcState* state, HostObject* out) {
    DiscreteMaps m{};
    m.state = state;
    m.out = out;
    m.rows.option = "DATTRMAP";
    // Numeric is the default until a map's variable sets its type.
    m.map_type = VARIABLE_NUMERIC;
    m.rows.map.id_limit = DISCRETE_MAP_ID_LIMIT;
    m.rows.map.id_allocator = out->allocator;
    // The callbacks are handed over in the order scan, next row, first row, end.
    return write_attr_maps(factory, state->discrete_map_vars, dattrmap, state,
                           {&m, &m.rows, scan_columns, next_row, first_row, end_maps});
}
