// The automatic attribute maps of BY mode: each group variable that the
// plots refer to by an attribute-variable name gets a DiscreteAttrVar that
// binds the name to the variable, and a DiscreteAttrMap of the values the
// data scan found, over which the styles cycle.
#include <cstring>

#include "host/host_objects.h"
#include "legends/legend_writers.h"
#include "plots/plot_roles.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

constexpr int32_t MAP_NAME_WIDTH = 100;

// The variable's type (1 numeric, 2 character) in the data the scan read;
// 0 when it is not found there.
int32_t variable_type(DataHandle data, const char* name, int32_t length) {
    int32_t number = 0;
    VariableInfo info{};
    if (!data || find_variable(data, name, length, &number, 0) != 0 || get_variable_info(data, number, &info) != 0)
        return 0;
    return info.type;
}

// The map's "Value" statements. Every text, a formatted value or the text
// a format made of a missing value, is escaped: a quote, "%" or "&" in it
// would break the template. Answers a failed call's status, else 0.
int32_t write_values(ProcState* state, HostObject* stream, HostObject* list, int32_t type) {
    int64_t n = item_count(list);
    for (int32_t i = 1; i <= n; ++i) {
        MsgArg value = arg_text(0, nullptr, 0);
        if (int32_t status = get_list_item_at(list, i, &value); status < 0) return status;
        const char* text = static_cast<const char*>(value.data);
        int64_t length = trimmed_length(text, static_cast<int64_t>(value.count));
        if (length == 0 && state->missing_value_text) {
            if (get_string_text(state->string_manager_object, state->missing_value_text, &text, &length) < 0 || !text)
                return -1;
        } else if (length == 0) {
            text = type == VARIABLE_CHARACTER ? " " : ".";
            length = 1;
        }
        HostString escaped = escape_template_text(text, length);
        if (!escaped) return -1;
        write_text(stream, "Value \"");
        write_string(stream, state->string_manager_object, escaped);
        write_text(stream, "\";");
    }
    return 0;
}

}  // namespace

int32_t write_group_attr_maps(ProcState* state, HostObject* stream, int32_t) {
    if (!state->attrvar_values || item_count(state->attrvar_values) == 0) return 0;
    HostObject* walk = get_iterator(state->attrvar_values);
    if (!walk) return -1;

    int32_t status = 0;
    bool map_open = false;
    for (int32_t more = iterator_first(walk); more != 0; more = iterator_next(walk)) {
        MsgArg key = arg_string(0, nullptr), list = arg_object(0, nullptr);
        if (more < 0 || (status = iterator_key(walk, &key)) < 0 || (status = iterator_value(walk, &list)) < 0) {
            status = more < 0 ? more : status;
            break;
        }
        const char* name = nullptr;
        int64_t name_length = 0;
        get_string_text(state->string_manager_object, key.value.string, &name, &name_length);
        int32_t n = name ? min_int(static_cast<int32_t>(name_length), NAME_MAX_LENGTH) : 0;
        char upper[NAME_MAX_LENGTH];
        if (n > 0) std::memcpy(upper, name, static_cast<size_t>(n));
        uppercase_in_place(upper, n);
        MsgArg attrvar = arg_string(0, nullptr);
        if ((status = get_item(state->attrvar_names, arg_string(0, make_string(upper, n)), &attrvar)) < 0) break;
        // A variable drawn only through a map of the DATTRMAP= data set has
        // no attribute-variable name: that map's own DiscreteAttrVar binds
        // it, and a second map here would bind nothing.
        if (!attrvar.value.string) continue;

        if (map_open) write_text(stream, "EndDiscreteAttrMap;");
        char map_name[MAP_NAME_WIDTH];
        copy_padded("__ATTRMAP__", 11, map_name, MAP_NAME_WIDTH);
        make_unique_name(map_name, state);
        int32_t map_name_length = static_cast<int32_t>(trimmed_length(map_name, MAP_NAME_WIDTH));

        write_text(stream, "DiscreteAttrVar attrvar=");
        write_string(stream, state->string_manager_object, attrvar.value.string);
        write_text(stream, " var=");
        write_variable_reference(stream, name, n, state);
        write_text(stream, " attrmap=\"");
        write_text(stream, map_name, map_name_length);
        write_text(stream, "\";");
        write_text(stream, "DiscreteAttrMap name=\"");
        write_text(stream, map_name, map_name_length);
        write_text(stream, "\" / autocycleattrs=1;");
        map_open = true;
        status = list.value.object
                     ? write_values(state, stream, list.value.object, variable_type(state->lookup_data, name, n))
                     : 0;
        if (status < 0) break;
    }
    if (status >= 0 && map_open) write_text(stream, "EndDiscreteAttrMap;");
    release_object(walk);
    return status;
}
