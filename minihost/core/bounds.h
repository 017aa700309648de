// The ranges that numbers given in a program must lie in. Every reader of
// such a number checks it here: the statement parser for the ranges that the
// module's grammar attaches, the host statements for their own options.
#pragma once

#include <cmath>
#include <string>

namespace mh {

struct Bound {
    double min;
    double max = INFINITY;   // INFINITY: no upper bound
    bool above_min = false;  // the value must be greater than min
    bool whole = false;      // the value must be a whole number
};

// True when `value` is a finite number inside `b`.
bool within(const Bound& b, double value);

// What `b` asks for, as the messages say it: "a number from 0 to 10000",
// "a whole number from 1 to 100000", "a number above 0, at most 10000",
// "a number of at least 1".
std::string bound_text(const Bound& b);

// Title and footnote items: a height is never 0, which the procedure takes
// for no height at all; a pad or a space of 0 is written as given.
constexpr Bound TITLE_HEIGHT_BOUND{0, 10000, true, false};
constexpr Bound TITLE_SIZE_BOUND{0, 10000, false, false};
constexpr Bound TITLE_BORDER_BOUND{0, 100, false, true};
// One width or height of GRAPHSIZE=, in pixels.
constexpr Bound GRAPH_SIZE_BOUND{1, 100000, false, true};

}  // namespace mh
