// The colour-response range map of a levelled CHOROMAP response: class
// breaks computed from the response data, written as the range attribute
// map "_clrrespmap_" with its attribute variable "_CLRRESP_"; a later map of
// the same step is numbered ("_clrrespmap2_", "_CLRRESP2_", ...).
#pragma once

#include "step/run_state.h"

// Computes the class breaks of the response variable and appends the map to
// `response_map_stream`. Writes nothing when no break results. Leaves the
// number of ranges in `num_levels`. Answers the map's attribute-variable
// name, or null when no map was written.
HostString write_color_response_map(ProcState* state);

// Fills `breaks` (a list of doubles, non-decreasing) with the class breaks
// of the response variable for `level_type` and `num_levels`; stores the
// level count it chose into `num_levels` when that was 0. Answers the number
// of breaks.
int64_t compute_class_breaks(ProcState* state, HostObject* breaks);

// Appends to `list`, in ascending order, the non-missing values of variable
// `number` of the response data; each value once when `distinct` is 1.
void read_sorted_values(ProcState* state, int32_t number, int32_t distinct, HostObject* list);

// The level count for n observations when NUMLEVELS= is not given:
// 3.3 log10(n) + 1, cut to an integer; 0 without observations.
int32_t sturges_count(int64_t n);

// The N - 1 inner breaks of equal intervals are the multiples first_step,
// first_step + 1, ... of the step, which is `step_tenths` (10 to 100) times
// ten to the power `grid_exponent`; `step` is its value as a double, and
// `start` the first break.
struct IntervalSteps {
    double step;
    double start;
    int64_t first_step;
    int32_t step_tenths;
    int32_t grid_exponent;
};

// The steps of the inner breaks between lo and hi (lo < hi, n at least 2).
// False when the range is too wide to divide.
bool interval_steps(double lo, double hi, int32_t n, IntervalSteps* steps);

// Inner break j (from 0): the double nearest to its multiple of the step, so
// that a data value of that round number falls in the class it begins. Zero
// is exactly 0.
double inner_break(const IntervalSteps& steps, int32_t j);
