/*
 * Checks whether a number lies in a Bound and words that Bound for messages: within rejects values
 * that are not finite, then tests the minimum, the maximum and wholeness, and bound_text chooses
 * one of three phrasings.
 */
#include "core/bounds.h"

#include <cstdio>

namespace mh {

namespace {

std::string number_text(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

bool within(const Bound& b, double value) {
    if (!std::isfinite(value)) return false;
    // With above_min the minimum itself fails: TITLE_HEIGHT_BOUND (min 0) refuses 0 and accepts
    // 0.5.
    if (b.above_min ? value <= b.min : value < b.min) return false;
    if (value > b.max) return false;
    return !b.whole || value == std::floor(value);
}

std::string bound_text(const Bound& b) {
    std::string s = b.whole ? "a whole number " : "a number ";
    bool has_max = std::isfinite(b.max);
    if (b.above_min) return s + "above " + number_text(b.min) + (has_max ? ", at most " + number_text(b.max) : "");
    if (has_max) return s + "from " + number_text(b.min) + " to " + number_text(b.max);
    // Reached only with an infinite max and an inclusive min, so no upper limit is named.
    return s + "of at least " + number_text(b.min);
}

}  // namespace mh
