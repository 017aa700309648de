// Conversions between the color models, and the display colors.
#include "color/color_models.h"

#include <cmath>
#include <cstring>

#include "host/host_calls.h"

namespace {

// Named item of a kernel object that holds the open display access.
constexpr int32_t ITEM_DISPLAY_ACCESS = 31;
// Bit of the run-mode index that says a display can be reached.
constexpr int32_t RUNMODE_DISPLAY = 2;
constexpr char RUNMODE_ITEM[] = "__EXECUTIVE_RUNMODE";

// Gives one RGB channel from m1, m2 and a hue angle t. t is first brought into range by one turn;
// for example, t = 480 becomes 120, which falls on the plateau and returns m2.
double hls_channel(double m1, double m2, double t) {
    if (t > 360) t -= 360;
    else if (t < 0) t += 360;
    if (t < 60) return m1 + (m2 - m1) * t / 60;
    if (t < 180) return m2;
    if (t < 240) return m1 + (m2 - m1) * (240 - t) / 60;
    return m1;
}

void hsv_to_rgb(ColorValue* v) {
    double h = v->component[0], s = v->component[1], value = v->component[2];
    double r, g, b;
    if (s == 0) {
        r = g = b = value;
    } else {
        // Hue 90 with s = 1 and value = 1 gives x = 1.5, so sector 1 with f = 0.5: r = q = 0.5, g
        // = 1, b = p = 0.
        double x = h / 60;
        double i = std::floor(x);
        double f = x - i;
        double p = value * (1 - s), q = value * (1 - s * f), t = value * (1 - s * (1 - f));
        switch (static_cast<int>(i) % 6) {
        case 0: r = value, g = t, b = p; break;
        case 1: r = q, g = value, b = p; break;
        case 2: r = p, g = value, b = t; break;
        case 3: r = p, g = q, b = value; break;
        case 4: r = t, g = p, b = value; break;
        default: r = value, g = p, b = q; break;
        }
    }
    v->component[0] = r;
    v->component[1] = g;
    v->component[2] = b;
    v->model = COLOR_MODEL_RGB;
}

double cmyk_channel(double c, double k) {
    // Cyan 0.5 with black 0.2 gives x = 0.5 * 0.8 + 0.2 = 0.6, capped at 1, so the red channel is
    // 0.4.
    double x = c * (1 - k) + k;
    return 1 - (x < 1 ? x : 1);
}

// Rounds to nearest: 0.5 * 255 + 0.5 = 128.0, which becomes 128.
uint8_t to_byte(double c) { return static_cast<uint8_t>(static_cast<int32_t>(c * 255 + 0.5)); }

bool query_display(int32_t number, ColorValue* value) {
    uint16_t rgb[3] = {0, 0, 0};
    // A negative status from the host means no color; on success the 16-bit channels are scaled to
    // 0..1.
    if (get_system_color_rgb16(number, rgb) < 0) return false;
    value->model = COLOR_MODEL_RGB;
    for (int c = 0; c < 3; ++c) value->component[c] = rgb[c] / 65535.0;
    return true;
}

}  // namespace

void hls_to_rgb(ColorValue* value) {
    double lightness = value->component[1], saturation = value->component[2];
    if (saturation == 0) {
        value->component[0] = value->component[1] = value->component[2] = lightness;
        value->model = COLOR_MODEL_RGB;
        return;
    }
    // The HLS hue has blue at 0; the usual hue has red there.
    double h = (static_cast<int32_t>(value->component[0]) + 240) % 360;
    double m2 = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
    double m1 = 2 * lightness - m2;
    value->component[0] = hls_channel(m1, m2, h + 120);
    value->component[1] = hls_channel(m1, m2, h);
    value->component[2] = hls_channel(m1, m2, h - 120);
    value->model = COLOR_MODEL_RGB;
}

void load_display_color(const DisplayColor* row, ColorValue* value) {
    KernelObject* kernel = g_host_context->current_task->kernel;
    void** first_page = kernel->item_pages ? kernel->item_pages[0] : nullptr;
    // A display access already held in slot ITEM_DISPLAY_ACCESS of the first item page is used as
    // is. Otherwise access is opened only for this query, when the run-mode item's index has the
    // display bit, and closed again.
    if (first_page && first_page[ITEM_DISPLAY_ACCESS]) {
        if (query_display(row->number, value)) return;
    } else {
        int32_t index = 0;
        KernelObject* owner = nullptr;
        if (find_named_item(kernel, 0, RUNMODE_ITEM, sizeof RUNMODE_ITEM - 1, &index, &owner) >= 0 &&
            (index & RUNMODE_DISPLAY)) {
            open_display_access(kernel, 1);
            bool got = query_display(row->number, value);
            close_display_access(kernel);
            if (got) return;
        }
    }
    // A host that cannot give the display color: its named stand-in.
    load_named_color(&NAMED_COLORS[row->fallback], value);
}

void convert_to_rgb_bytes(const ColorValue* resolved, ColorValue* out) {
    *out = *resolved;
    // A value already in bytes passes through unchanged. Any other model is brought to RGB in 0..1
    // and then rounded to bytes; plain RGB and unlisted models go straight to the rounding.
    if (out->model != COLOR_MODEL_RGB_BYTES) {
        switch (out->model) {
        case COLOR_MODEL_CMYK: {
            double k = out->component[3];
            for (int c = 0; c < 3; ++c) out->component[c] = cmyk_channel(out->component[c], k);
            break;
        }
        case COLOR_MODEL_HLS:
            hls_to_rgb(out);
            break;
        case COLOR_MODEL_HSV:
        case COLOR_MODEL_HSV_ALT:
            hsv_to_rgb(out);
            break;
        case COLOR_MODEL_GRAY:
            out->component[1] = out->component[2] = out->component[0];
            break;
        default:
            break;
        }
        uint8_t bytes[3] = {to_byte(out->component[0]), to_byte(out->component[1]), to_byte(out->component[2])};
        // All components are cleared before the three bytes are stored, so nothing of the old
        // doubles is left beside them.
        for (double& c : out->component) c = 0;
        std::memcpy(color_value_bytes(out), bytes, sizeof bytes);
    }
    out->model = COLOR_MODEL_RGB_BYTES;
}
