// The recognition of color texts, for the cache that remembers its results.
#pragma once

#include <cstdint>

#include "color/color_value.h"

// The recognition tests on the upper-cased working copy (80 characters,
// `length` of them from the text), first match deciding: the form, its
// value in the form's model (the gray default for form 0) and, for forms 1
// and 12, the canonical code (16 characters; left alone otherwise).
int32_t recognize_color(char* work, int64_t length, ColorValue* value, char* canonical_code);
