#include "plots/color_response_map.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "host/catalog_messages.h"
#include "host/host_objects.h"
#include "plots/plot_roles.h"
#include "step/data_reading.h"
#include "step/run_support.h"
#include "step/statement_slots.h"
#include "text/number_text.h"
#include "text/text_primitives.h"

namespace {

constexpr int32_t LABEL_FIELD_WIDTH = 256;

// Simple step sizes for the inner breaks, in tenths of a power of ten.
constexpr int32_t kStepTenths[] = {10, 12, 16, 20, 25, 30, 40, 50, 60, 80, 100};

// The inner breaks cover the data less a margin at each end, this share
// of one class width (times the caller's margin factor).
constexpr double MARGIN_PER_CLASS = 0.6;
// A span below this share of its upper end counts as no span: the breaks
// are then laid from zero (or up to one when the end is zero).
constexpr double FLAT_SPAN_SHARE = 5e-6;
// Slack for rounding when a scaled step is matched to kStepTenths and when
// the first break's multiple of the step is cut to a whole number.
constexpr double STEP_ROUNDING_SLACK = 1e-4;
// How far the first break may lie below the lowest value before the margin
// is widened: a thousand times the double's epsilon, for values of 1 and
// more; for smaller values as much of their own size, so that values near
// 1e-26 get the classes that the same values times 1e27 get.
constexpr double START_BELOW_LOWEST_SLACK = 1000 * DBL_EPSILON;
// The largest whole number below which every whole number is a double.
constexpr double LARGEST_EXACT_WHOLE = 9007199254740992.0;

HostObject* new_list(ProcState* state) {
    if (!state->data_manager) return nullptr;
    return create_object(list_factory_of(state->data_manager), "collection", "list");
}

void drop_list(HostObject* list) {
    if (!list) return;
    clear_items(list);
    release_object(list);
}

double list_value(HostObject* list, int64_t index) {
    MsgArg out = arg_double(0, 0);
    get_list_item_at(list, static_cast<int32_t>(index), &out);
    return out.value.f64;
}

void add_value(HostObject* list, double value) { add_item(list, arg_double(0, value)); }

bool try_steps(double lo, double hi, int32_t n, double margin_factor, IntervalSteps* steps) {
    double q = (hi - lo) * MARGIN_PER_CLASS / n * margin_factor;
    double a = lo + q;
    double b = hi - q;
    double span = b - a;
    double ref = b == 0 ? 1 : std::fabs(b);
    if (span < ref * FLAT_SPAN_SHARE) {
        if (b < 0) {
            span = -a;
            b = 0;
        } else if (b > 0) {
            a = 0;
            span = b;
        } else {
            span = 1 - a;
            b = 1;
        }
    }
    double w = n - 1;
    double raw = span / w;
    // An infinite or empty span has no power of ten to scale to.
    if (!std::isfinite(raw) || raw <= 0) return false;
    double m = raw;
    int32_t scale = 0;  // m is raw times ten to this power
    while (m < 1) {
        m *= 10;
        ++scale;
    }
    while (m >= 10) {
        m /= 10;
        --scale;
    }
    int32_t tenths = kStepTenths[10];
    for (int32_t candidate : kStepTenths)
        if (candidate / 10.0 >= m - STEP_ROUNDING_SLACK) {
            tenths = candidate;
            break;
        }
    double e = raw * (tenths / 10.0) / m;
    double t = ((a + b - w * e) / e + 1) * 0.5;
    double s = std::trunc(t - STEP_ROUNDING_SLACK);
    if (t < 0) s -= 1;
    // The count of steps to the first break is a whole number a double holds.
    if (!(std::fabs(s) < LARGEST_EXACT_WHOLE)) return false;
    steps->step = e;
    steps->first_step = static_cast<int64_t>(s);
    steps->step_tenths = tenths;
    steps->grid_exponent = -scale - 1;
    steps->start = inner_break(*steps, 0);
    return std::isfinite(steps->start);
}

// NUMLEVELS= not given (or 0): the Sturges count of the response observations.
void take_default_level_count(ProcState* state) {
    if (state->num_levels > 0) return;
    DataSetName name{};
    int64_t observations = 0;
    get_dataset_info(state->response_data, &name, nullptr, nullptr, &observations);
    state->num_levels = sturges_count(observations);
}

int64_t interval_breaks(ProcState* state, HostObject* breaks) {
    if (!state->response_data) return 0;
    HostObject* values = new_list(state);
    if (!values) return 0;
    read_sorted_values(state, state->response_var_number, 0, values);
    int64_t count = item_count(values);
    if (count == 0) {
        drop_list(values);
        return 0;
    }
    double lo = list_value(values, 1);
    double hi = list_value(values, count);
    drop_list(values);
    take_default_level_count(state);
    int32_t n = state->num_levels;
    if (lo == DBL_MAX || hi == -DBL_MAX || n < 1) return 0;
    if (lo == hi) {
        add_value(breaks, lo);
        return 1;
    }
    IntervalSteps steps{};
    if (n == 1 || !interval_steps(lo, hi, n, &steps)) {
        add_value(breaks, lo);
        add_value(breaks, hi);
        return 2;
    }
    add_value(breaks, lo);
    for (int32_t j = 0; j <= n - 2; ++j) add_value(breaks, inner_break(steps, j));
    add_value(breaks, hi);
    return item_count(breaks);
}

int64_t quantile_breaks(ProcState* state, HostObject* breaks) {
    if (!state->response_data) return 0;
    take_default_level_count(state);
    int32_t n = state->num_levels;
    if (n <= 0) return 0;
    HostObject* distinct = new_list(state);
    HostObject* all = new_list(state);
    if (distinct && all) {
        read_sorted_values(state, state->response_var_number, 1, distinct);
        read_sorted_values(state, state->response_var_number, 0, all);
        int64_t d = item_count(distinct);
        if (d > 0 && n >= d) {
            for (int64_t i = 1; i <= d; ++i) add_value(breaks, list_value(distinct, i));
        } else if (d > 0) {
            int64_t p = item_count(all);
            double q = static_cast<double>(p) / n;
            add_value(breaks, list_value(all, 1));
            for (int32_t i = 1; i <= n - 1; ++i)
                add_value(breaks, list_value(all, static_cast<int64_t>(std::floor(i * q)) + 1));
            add_value(breaks, list_value(all, p));
        }
    }
    drop_list(distinct);
    drop_list(all);
    return item_count(breaks);
}

enum ColorSource { COLORS_RAMP, COLORS_TWO, COLORS_EACH };

// Text of a HostString item of the colour list (1-based).
void list_text(ProcState* state, int64_t index, const char** text, int64_t* length) {
    MsgArg out = arg_string(0, nullptr);
    *text = "";
    *length = 0;
    if (get_list_item_at(state->color_model_colors, static_cast<int32_t>(index), &out) < 0 || !out.value.string) return;
    get_string_text(state->string_manager_object, out.value.string, text, length);
}

// A label value in the variable's format, without surrounding blanks. A
// zero is formatted as 0 whatever its sign, as the bounds write it.
void write_formatted(HostObject* stream, double value, int32_t width, int32_t decimals, int32_t format_id) {
    char field[LABEL_FIELD_WIDTH];
    std::memset(field, ' ', sizeof field);
    if (format_numeric_value(value == 0 ? 0.0 : value, width, decimals, format_id, field) != 0) {
        write_exact_number(stream, value);
        return;
    }
    int32_t length = justify_text(field, width, 'L');
    write_text(stream, field, length);
}

// The names of one classed response's map and attribute variable. The
// first map of a step has the plain names; each later one carries its
// number, from 2, before the closing underscore (as "__ATTRVAR%d__" does),
// so that every layer refers to its own classes. The count lives in
// `name_use_counts` under the plain map name, which no plot name takes.
struct ResponseMapNames {
    char map[32];
    int32_t map_length;
    char attrvar[32];
    int32_t attrvar_length;
};

void take_response_map_names(ProcState* state, ResponseMapNames* names) {
    int32_t number = 1;
    if (HostObject* counts = state->name_use_counts) {
        HostString key = make_string("_clrrespmap_", 12);
        MsgArg used = arg_int(0, 0);
        int32_t present = has_key(counts, arg_string(0, key));
        if (present > 0 && get_item(counts, arg_string(0, key), &used) >= 0) number = used.value.i32 + 1;
        if (present > 0)
            replace_item(counts, arg_string(0, key), arg_int(0, number));
        else if (present == 0)
            add_item(counts, arg_string(0, key), arg_int(0, number));
    }
    if (number <= 1) {
        names->map_length = format_to_buffer(names->map, sizeof names->map, "_clrrespmap_");
        names->attrvar_length = format_to_buffer(names->attrvar, sizeof names->attrvar, "_CLRRESP_");
    } else {
        names->map_length = format_to_buffer(names->map, sizeof names->map, "_clrrespmap%d_", number);
        names->attrvar_length = format_to_buffer(names->attrvar, sizeof names->attrvar, "_CLRRESP%d_", number);
    }
}

HostString write_map(ProcState* state, HostObject* breaks, int64_t count) {
    HostObject* stream = state->response_map_stream;
    if (state->num_levels == 0 || state->num_levels != count - 1)
        state->num_levels = count == 1 ? 1 : static_cast<int32_t>(count - 1);
    VariableInfo info{};
    get_variable_info(state->response_data, state->response_var_number, &info);
    int32_t name_length = variable_name_length(info);

    ColorSource source = COLORS_RAMP;
    int64_t colors = state->color_model_colors ? item_count(state->color_model_colors) : 0;
    if (state->color_model_colors) {
        if (colors < state->num_levels) {
            if (colors == 2)
                source = COLORS_TWO;
            else
                issue_message(CATALOG_TERVO, MSG_TOO_FEW_RESPONSE_COLORS);
        } else {
            source = colors == 2 ? COLORS_TWO : COLORS_EACH;
        }
    }
    const char* ramp = "TwoColorRamp";
    int64_t ramp_length = 12;
    if (state->color_model_name) get_string_text(state->string_manager_object, state->color_model_name, &ramp, &ramp_length);

    // The label format, when the variable has one the host knows.
    int32_t format_id = 0, width = 0, decimals = 0;
    bool formatted = false, has_format = info.format.length > 0;
    if (has_format) {
        FormatInfo format{};
        if (find_format(g_host_context->current_task->kernel, info.format.text, min_int(info.format.length, NAME_MAX_LENGTH),
                        FORMAT_KIND_OUTPUT, &format, &format_id) == 0) {
            formatted = true;
            width = info.format_width > 0 ? info.format_width : format.default_width;
            decimals = info.format_decimals > 0 ? info.format_decimals : format.default_decimals;
            width = max_int(1, min_int(width, LABEL_FIELD_WIDTH));
        }
    }

    ResponseMapNames names{};
    take_response_map_names(state, &names);
    write_text(stream, "RangeAttrMap name=\"");
    write_text(stream, names.map, names.map_length);
    write_text(stream, "\";");
    char text[50];
    for (int64_t c = 2; c <= max_int(2, static_cast<int32_t>(count)); ++c) {
        double low = list_value(breaks, count == 1 ? 1 : c - 1);
        double high = list_value(breaks, count == 1 ? 1 : c);
        if (high - low < 0 && low != DBL_MAX && high != -DBL_MAX) continue;
        bool last = c >= count;
        // Every bound and every unformatted label value reads back as the
        // break it stands for: six digits would make neighbouring breaks of
        // large values alike (1000002 and 1000005 both "1e+06").
        write_text(stream, "Range ");
        write_exact_number(stream, low);
        write_text(stream, last ? "-" : "-<");
        write_exact_number(stream, high);
        write_text(stream, " /");

        if (formatted) {
            write_text(stream, " DiscreteLabel=\"");
            write_formatted(stream, low, width, decimals, format_id);
            if (count > 1) {
                write_text(stream, " - ");
                write_formatted(stream, high, width, decimals, format_id);
            }
            write_text(stream, "\"");
        } else {
            write_text(stream, " DiscreteLabel=\"");
            write_exact_number(stream, low);
            if (count > 1 || has_format) {
                write_text(stream, " - ");
                write_exact_number(stream, high);
            }
            write_text(stream, "\"");
        }

        write_text(stream, " RangeColor=");
        if (source == COLORS_RAMP || colors < count - 1) {
            write_text(stream, "GradientStepper(");
            if (source == COLORS_TWO) {
                const char* color = nullptr;
                int64_t length = 0;
                list_text(state, 1, &color, &length);
                write_text(stream, color, length);
                write_text(stream, ",");
                list_text(state, 2, &color, &length);
                write_text(stream, color, length);
                write_text(stream, ",");
            } else {
                write_text(stream, ramp, ramp_length);
                write_text(stream, ":startcolor,");
                write_text(stream, ramp, ramp_length);
                write_text(stream, ":endcolor,");
            }
            int32_t n = format_to_buffer(text, sizeof text, "%d,%d", state->num_levels, static_cast<int32_t>(c - 1));
            write_text(stream, text, n);
            write_text(stream, ");");
        } else {
            const char* color = nullptr;
            int64_t length = 0;
            list_text(state, c - 1, &color, &length);
            write_text(stream, color, length);
            write_text(stream, ";");
        }
    }
    write_text(stream, "EndRangeAttrMap;");
    write_text(stream, "RangeAttrVar attrvar=");
    write_text(stream, names.attrvar, names.attrvar_length);
    write_text(stream, " var=");
    write_variable_reference(stream, info.name.text, name_length, state);
    write_text(stream, " attrmap=\"");
    write_text(stream, names.map, names.map_length);
    write_text(stream, "\";");
    return make_string(names.attrvar, names.attrvar_length);
}

}  // namespace

int32_t sturges_count(int64_t n) {
    if (n <= 0) return 0;
    // 3.3 log10(n) + 1, with log10 taken as ln / ln 10.
    return static_cast<int32_t>(std::floor(std::log(static_cast<double>(n)) / std::numbers::ln10 * 3.3 + 1));
}

double inner_break(const IntervalSteps& steps, int32_t j) {
    // Break j is its count of steps times the step, and the step a whole
    // number of tenths of a power of ten: written out in decimal, it is the
    // round multiple the break stands for, read as a data cell of that text
    // would be. Multiplying by an inexact power of ten would miss it.
    int64_t steps_from_zero = steps.first_step + j;
    double value = 0;
    if (decimal_to_double(steps_from_zero * steps.step_tenths, steps.grid_exponent, &value)) return value;
    // Beyond the range of a double: what the arithmetic gives.
    return static_cast<double>(steps_from_zero) * steps.step;
}

bool interval_steps(double lo, double hi, int32_t n, IntervalSteps* steps) {
    if (!try_steps(lo, hi, n, 1.0, steps)) return false;
    // Breaks must not begin below the lowest value: widen the margin once.
    const double size = std::min(1.0, std::max(std::fabs(lo), std::fabs(hi)));
    if (lo > steps->start + START_BELOW_LOWEST_SLACK * size) return try_steps(lo, hi, n, 1.5, steps);
    return true;
}

int64_t compute_class_breaks(ProcState* state, HostObject* breaks) {
    int64_t count = state->level_type == LEVEL_TYPE_INTERVAL ? interval_breaks(state, breaks)
                                                              : quantile_breaks(state, breaks);
    if (state->response_data) rewind_table(state->response_data, REWIND_TO_START);
    return count;
}

HostString write_color_response_map(ProcState* state) {
    HostObject* breaks = new_list(state);
    if (!breaks) return nullptr;
    int64_t count = compute_class_breaks(state, breaks);
    HostString attrvar = count > 0 ? write_map(state, breaks, count) : nullptr;
    drop_list(breaks);
    return attrvar;
}

void read_sorted_values(ProcState* state, int32_t number, int32_t distinct, HostObject* list) {
    TableDescriptor descriptor{};
    descriptor.member_length = 8;
    std::memcpy(descriptor.member, "_XQSORT_", 8);
    descriptor.work_kind = 2;
    descriptor.work_limit = -1;
    descriptor.work_options = 0;
    void* table = nullptr;
    if (create_work_table(&descriptor, &table) != 0 || !table) return;

    SortRequest request{};
    int32_t key = number;
    request.source = state->response_data;
    request.target = table;
    request.key_count = 1;
    request.keys = &key;
    request.one_record_per_key = static_cast<uint8_t>(distinct);
    request.option_130 = 1;
    int32_t status = run_sort(&request, 1);
    if (status != 0) report_status(0, status);
    if (status < 0) {
        close_work_table(table, WORK_TABLE_DELETE);
        return;
    }
    status = open_work_table(table, WORK_TABLE_OPEN_READ);
    if (status != 0) report_status(0, status);
    if (status < 0) {
        close_work_table(table, WORK_TABLE_DELETE);
        return;
    }
    ReadBinding* binding = create_read_binding(table, 1);
    double value = 0;
    if (binding) {
        bind_variable(binding, number, 0, &value, 8, 8, 0, 0);
        finish_binding(binding);
        while (read_next_observation(table, binding)) {
            if (is_missing_value(value)) continue;
            add_value(list, value);
        }
    }
    close_work_table(table, WORK_TABLE_DELETE);
}
