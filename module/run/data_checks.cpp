// The data sets the PROC statement names, checked before anything is
// written: response data, plot data, map data and their identifiers.
#include <cstring>

#include "host/host_objects.h"
#include "host/message_ids.h"
#include "run/run_steps.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/template_escape.h"
#include "text/text_primitives.h"

namespace {

// Creates a "data" object under the data manager, with the same string as name and label. A null
// result is handled by each caller, which ends the run with RC_STOPPED.
HostObject* create_data_object(Run& r, HostString name) {
    MsgArg extras[] = {arg_int(TAG_DATA_OPTION_148, -1), arg_string(TAG_NAME, name), arg_string(TAG_LABEL, name)};
    return create_object(r.state.data_manager, "ruv", "data", extras, 3);
}

// An option not given counts as success and leaves *out untouched. A given text that
// escape_template_text cannot escape is reported under the name `what`, and end_run's result with
// RC_ERROR is returned.
bool escape_option(Run& r, int slot, const char* what, HostString* out) {
    const OptionSlot* o = given_option(r.locals.proc_statement, slot);
    if (!o) return true;
    *out = escape_template_text(static_cast<const char*>(o->data), o->value.length);
    if (*out) return true;
    issue_message(CATALOG_TERVO, MSG_OPTION_TEXT_UNUSABLE, what);
    return end_run(r, RC_ERROR);
}

// The length is stored as int16, and the text is copied padded into the fixed field of
// NAME_MAX_LENGTH.
void set_name(NameField& field, const char* text, int length) {
    field.length = static_cast<int16_t>(length);
    copy_padded(text, length, field.text, NAME_MAX_LENGTH);
}

// Looks up the first of `names` that the map data has.
bool find_first_variable(DataHandle data, const char* const* names, int count, NameField& out) {
    // The names are tried in array order, so an earlier name wins. find_variable returning 0 means
    // the variable exists, and its name is then stored in `out`.
    for (int i = 0; i < count; ++i) {
        int32_t number = 0;
        int len = static_cast<int>(std::strlen(names[i]));
        if (find_variable(data, names[i], len, &number, 0) == 0) {
            set_name(out, names[i], len);
            return true;
        }
    }
    return false;
}

// True when the name is a leading part of a coordinate word, compared byte for byte. "LA" matches
// "LAT" and "LONGI" matches "LONGITUDE", but "LATX" matches nothing: it is longer than "LAT" and
// differs from "LATITUDE" at its fourth byte.
bool is_coordinate_prefix(const char* name, int length) {
    static const char* const words[] = {"LAT", "LATITUDE", "LONG", "LON", "LONGITUDE"};
    for (const char* w : words)
        if (length <= static_cast<int>(std::strlen(w)) && std::memcmp(w, name, static_cast<size_t>(length)) == 0)
            return true;
    return false;
}

// Whether two data set names are the same without regard to case: library,
// member and member type. An empty member matches nothing; members of
// different stored lengths are equal when their trimmed texts are.
bool same_data_set_name_nocase(const DataSetName& a, const DataSetName& b) {
    if (a.member.length == 0) return false;
    if (!texts_equal_nocase(a.library, 8, b.library, 8)) return false;
    bool members;
    if (a.member.length == b.member.length) {
        members = texts_equal_nocase(a.member.text, a.member.length, b.member.text, b.member.length);
    } else {
        // Trailing blanks are ignored here. A member "CITY" of length 4 and "CITY" padded to
        // length 8 both trim to 4 and compare equal.
        int64_t ta = trimmed_length(a.member.text, a.member.length);
        int64_t tb = trimmed_length(b.member.text, b.member.length);
        members = ta == tb && texts_equal_nocase(a.member.text, static_cast<int32_t>(ta), b.member.text,
                                                  static_cast<int32_t>(tb));
    }
    return members && texts_equal_nocase(a.member_type, 8, b.member_type, 8);
}

// The observations a read of the data set will give, under its WHERE=
// filter and its OBS= cap: the count under the filter when a filter is in
// effect or the stored count is not exact, else the stored count.
int64_t readable_count(DataHandle data) {
    int64_t count;
    if (table_attribute(data, TABLE_WHERE_ACTIVE) != 0 || table_attribute(data, TABLE_COUNT_EXACT) == 0) {
        get_variable_count(data);
        count = table_attribute(data, TABLE_FILTERED_COUNT);
    } else {
        count = table_attribute(data, TABLE_STORED_COUNT);
    }
    int64_t cap = table_attribute(data, TABLE_OBS_CAP);
    // A negative cap means no cap. With a cap of 10 and 250 rows the result is 10, and a cap of 0
    // gives 0.
    return cap >= 0 && cap < count ? cap : count;
}

// Finds the MAPID variable in the map data and the ID variable in the response data, then requires
// both to have the same type. The ID comes from the chosen CHOROMAP's ID= slot as a variable
// number; without that slot, the MAPID name is looked up in the response data.
bool check_identifiers(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    const DataSetName& m = l.map_dataset_name;
    const DataSetName& resp = l.response_dataset_name;
    int32_t number = 0;
    VariableInfo map_info{}, id_info{};
    if (find_variable(ps.map_data, l.mapid_name.text, l.mapid_name.length, &number, 0) != 0) {
        issue_message(CATALOG_TERVO, MSG_MAPID_NOT_FOUND, &l.mapid_name, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    if (get_variable_info(ps.map_data, number, &map_info) != 0) {
        issue_message(CATALOG_TERVO, MSG_MAPID_INFO_MISSING, &l.mapid_name, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    const OptionSlot* id = given_option(l.chosen_choromap, SLOT_CHOROMAP_ID);
    bool described;
    if (id) {
        // The slot's data holds the response data's variable number as its first int32.
        int32_t var = static_cast<const int32_t*>(id->data)[0];
        described = get_variable_info(ps.response_data, var, &id_info) == 0;
        if (described) set_name(l.id_name, id_info.name.text, id_info.name.length);
    } else {
        l.id_name = l.mapid_name;
        if (find_variable(ps.response_data, l.id_name.text, l.id_name.length, &number, 0) != 0) {
            issue_message(CATALOG_TERVO, MSG_ID_NOT_FOUND, &l.id_name, resp.library, &resp.member);
            return end_run(r, RC_ERROR);
        }
        described = get_variable_info(ps.response_data, number, &id_info) == 0;
    }
    if (!described) {
        issue_message(CATALOG_TERVO, MSG_ID_INFO_MISSING, &l.id_name, resp.library, &resp.member);
        return end_run(r, RC_ERROR);
    }
    // id_checked is set once both variables are described, before the type comparison.
    l.id_checked = 1;
    if (map_info.type != id_info.type) {
        // The message is chosen by which side is character. A character MAPID with a numeric ID
        // gets the first message, and the reverse gets the second.
        int message = map_info.type == VARIABLE_CHARACTER ? MSG_MAPID_CHARACTER_ID_NUMERIC : MSG_MAPID_NUMERIC_ID_CHARACTER;
        issue_message(CATALOG_TERVO, message, &l.mapid_name, m.library, &m.member, &l.id_name, resp.library,
                      &resp.member);
        return end_run(r, RC_ERROR);
    }
    return true;
}

}  // namespace

// The response data is inspected only when a CHOROMAP exists. Its name and count are read here,
// and check_map_data later compares against that name.
bool check_response_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    ps.response_data = data_option(l.proc_statement, SLOT_PROC_MAPRESPDATA);
    if (l.has_choromap && ps.response_data) {
        DataSetName& n = l.response_dataset_name;
        get_dataset_name_and_count(ps.response_data, &n, nullptr, nullptr, &l.response_count);
        // A chosen CHOROMAP without RESPONSE= makes the data unused: a note is issued, the handle
        // is cleared, no data object is made, and the run goes on.
        if (!given_option(l.chosen_choromap, SLOT_CHOROMAP_RESPONSE)) {
            issue_message(CATALOG_TERVO, MSG_RESPONSE_DATA_UNUSED, n.library, &n.member);
            ps.response_data = nullptr;
            return true;
        }
        // No row left by WHERE= or OBS= is no row at all.
        if (l.response_count == 0 || readable_count(ps.response_data) == 0) {
            issue_message(CATALOG_TERVO, MSG_RESPONSE_DATA_EMPTY, n.library, &n.member);
            return end_run(r, RC_ERROR);
        }
    }
    if (ps.response_data) {
        ps.response_data_object = create_data_object(r, make_string("RESPONSEDATA", 12));
        if (!ps.response_data_object) return end_run(r, RC_STOPPED);
    }
    return true;
}

// Plot data is kept only when a plot or TEXT statement exists; otherwise it is dropped with a
// note. For kept data, PLOTCS= is escaped before the data object is made, and the row checks
// follow the object.
bool check_plot_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    DataHandle plot = data_option(l.proc_statement, SLOT_PROC_PLOTDATA);
    // has_plots and has_text are set by first_pass, so this check must run after it.
    if (!l.has_plots && !l.has_text) {
        ps.plot_data = nullptr;
        if (plot) {
            DataSetName n;
            get_dataset_name(plot, &n, nullptr, nullptr);
            issue_message(CATALOG_TERVO, MSG_PLOT_DATA_UNUSED, n.library, &n.member);
        }
        return true;
    }
    ps.plot_data = plot;
    if (!plot) return true;
    if (!escape_option(r, SLOT_PROC_PLOTCS, "PLOTCS", &l.plot_cs)) return false;
    ps.plot_data_object = create_data_object(r, make_string("PLOTDATA", 8));
    if (!ps.plot_data_object) return end_run(r, RC_STOPPED);
    if (table_attribute(plot, TABLE_HAS_VARIABLES) == 0) {
        issue_message(CATALOG_PLOT_DATA, MSG_PLOT_DATA_NO_VARIABLES);
        return end_run(r, RC_STOPPED);
    }
    // `counted` is true when readable_count would count rows under the filter, so the stored count
    // is trusted only when it is exact and unfiltered.
    bool counted = table_attribute(plot, TABLE_WHERE_ACTIVE) != 0 || table_attribute(plot, TABLE_COUNT_EXACT) == 0;
    if (!counted && table_attribute(plot, TABLE_STORED_COUNT) == 0) {
        DataSetName n;
        get_dataset_name(plot, &n, nullptr, nullptr);
        issue_message(CATALOG_TERVO, MSG_PLOT_DATA_EMPTY, n.library, &n.member);
        return end_run(r, RC_ERROR);
    }
    // Data that is empty only under WHERE= or OBS= ends the run with RC_OK, not with an error.
    if (readable_count(plot) == 0) return end_run(r, RC_OK);
    return true;
}

// Checks the map data in a fixed order: drop it with a note when there is no CHOROMAP, refuse a
// view, build the label and MAPCS= text, create the object, reject empty data or data that is also
// the response data, then settle MAPID, the coordinates and the identifiers.
bool check_map_data(Run& r) {
    ProcState& ps = r.state;
    RunLocals& l = r.locals;
    ps.map_data = data_option(l.proc_statement, SLOT_PROC_MAPDATA);
    if (!ps.map_data) return true;
    DataSetName& m = l.map_dataset_name;
    get_dataset_name_and_count(ps.map_data, &m, nullptr, nullptr, &l.map_count);
    if (!l.has_choromap) {
        issue_message(CATALOG_TERVO, MSG_MAP_DATA_UNUSED, m.library, &m.member);
        ps.map_data = nullptr;
        return true;
    }
    if (table_attribute(ps.map_data, TABLE_IS_VIEW) != 0) {
        issue_message(CATALOG_TERVO, MSG_MAP_DATA_IS_VIEW, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    // The label comes from the message catalog into 25 bytes; a negative returned length is
    // treated as 0.
    char label[25];
    int32_t label_length = get_message_text(label, sizeof label, CATALOG_TERVO, TEXT_MAP_DATA_LABEL);
    l.map_data_label = make_string(label, label_length > 0 ? label_length : 0);
    if (!escape_option(r, SLOT_PROC_MAPCS, "MAPCS", &l.map_cs)) return false;
    ps.map_data_object = create_data_object(r, l.map_data_label);
    if (!ps.map_data_object) return end_run(r, RC_STOPPED);
    if (l.map_count == 0 || readable_count(ps.map_data) == 0) {
        issue_message(CATALOG_TERVO, MSG_MAP_DATA_EMPTY, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    // This relies on check_response_data having run first and filled response_dataset_name.
    if (ps.response_data && same_data_set_name_nocase(l.response_dataset_name, m)) {
        issue_message(CATALOG_TERVO, MSG_RESPONSE_IS_MAP_DATA, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }

    // The MAPID slot is taken directly from the options array, so the slot can be rewritten below;
    // OPTION_NOT_GIVEN tells whether it was given.
    OptionSlot* mapid = &l.chosen_choromap->options[SLOT_CHOROMAP_MAPID];
    if (mapid->kind != OPTION_NOT_GIVEN) {
        VariableInfo info{};
        int32_t var = static_cast<const int32_t*>(mapid->data)[0];
        if (get_variable_info(ps.map_data, var, &info) != 0) return end_run(r, RC_STOPPED);
        // A MAPID whose name is a leading part of a coordinate word, such as "LAT" or "LON", is
        // replaced by the ID variable. A map without ID ends the run with RC_ERROR.
        if (is_coordinate_prefix(info.name.text, info.name.length)) {
            write_log_line("NOTE: Cannot use %.*s for the MAPID variable.  Using ID instead.",
                           static_cast<int>(info.name.length), info.name.text);
            int32_t id_number = 0;
            if (find_variable(ps.map_data, "ID", 2, &id_number, 0) != 0) {
                issue_message(CATALOG_TERVO, MSG_NO_ID_IN_MAP_DATA, m.library, m.member.text);
                return end_run(r, RC_ERROR);
            }
            // The writers take the MAPID variable from the slot.
            const_cast<int32_t*>(static_cast<const int32_t*>(mapid->data))[0] = id_number;
            set_name(l.mapid_name, "ID", 2);
        } else {
            set_name(l.mapid_name, info.name.text, info.name.length);
        }
    } else {
        set_name(l.mapid_name, "ID", 2);
    }
    // mapid_set marks that mapid_name now holds the name the writers use.
    l.mapid_set = 1;

    // The names are tried in the listed order, so "X" and "Y" are used only when no named
    // coordinate exists. Both a longitude and a latitude are required.
    static const char* const longitudes[] = {"LONG", "LON", "LONGITUDE", "X"};
    static const char* const latitudes[] = {"LAT", "LATITUDE", "Y"};
    if (!find_first_variable(ps.map_data, longitudes, 4, l.longitude_name) ||
        !find_first_variable(ps.map_data, latitudes, 3, l.latitude_name)) {
        issue_message(CATALOG_TERVO, MSG_MAP_COORDINATES_MISSING, m.library, &m.member);
        return end_run(r, RC_ERROR);
    }
    issue_message(CATALOG_TERVO, MSG_MAP_COORDINATES_USED, &l.latitude_name, &l.longitude_name, m.library, &m.member);

    // Identifiers are checked only when the response data is a different handle from the map data
    // and a CHOROMAP was chosen.
    if (ps.response_data && ps.response_data != ps.map_data && l.chosen_choromap) return check_identifiers(r);
    return true;
}
