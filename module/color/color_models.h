// Color models: the conversions a resolved color goes through on its way
// out, and the display colors of the host.
#pragma once

#include "color/color_value.h"
#include "color/name_tables.h"

// Converts an HLS value (hue 0 = blue) in place to RGB (model 0).
void hls_to_rgb(ColorValue* value);

// The display color of a row, from the host when it can give it, else the
// row's named color. Model 0.
void load_display_color(const DisplayColor* row, ColorValue* value);

// Copies the resolved value over out and converts it to three RGB bytes
// (COLOR_MODEL_RGB_BYTES); an alpha is dropped.
void convert_to_rgb_bytes(const ColorValue* resolved, ColorValue* out);
