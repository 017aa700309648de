/*
 * Serves display colors and display access through C entry points, each forwarding to the Display
 * service of the current host. Colors come from a fixed palette that is built once, with 8-bit
 * components widened to 16 bits. Opening access stores a pointer to the Display's single access
 * record as the kernel object's named item and counts the open. Closing clears that item only
 * while it still points at the record.
 */
#include "display/display.h"

#include "core/host.h"
#include "core/operations.h"
#include "kernel/named_items.h"

namespace mh {

namespace {

// 16-bit components from bytes, so that a color reads back as its bytes.
constexpr std::array<uint16_t, 3> rgb(uint8_t r, uint8_t g, uint8_t b) {
    // Multiplying by 257 copies the byte into both halves of the 16-bit value: 170 gives 43690
    // (0xAAAA), 255 gives 65535, and 0 stays 0.
    return {static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257), static_cast<uint16_t>(b * 257)};
}

}  // namespace

const std::array<std::array<uint16_t, 3>, DISPLAY_COLOR_NUMBERS>& Display::palette() {
    // The palette is a function-local static, built on the first call and shared afterwards, so
    // the returned reference stays valid for the whole run.
    static const std::array<std::array<uint16_t, 3>, DISPLAY_COLOR_NUMBERS> colors = {
        rgb(0, 0, 170),       // 1 blue
        rgb(170, 0, 0),       // 2 red
        rgb(255, 136, 170),   // 3 pink
        rgb(0, 170, 0),       // 4 green
        rgb(0, 170, 170),     // 5 cyan
        rgb(255, 255, 85),    // 6 yellow
        rgb(250, 250, 250),   // 7 white
        rgb(255, 153, 0),     // 8 orange
        rgb(16, 16, 16),      // 9 black
        rgb(170, 0, 170),     // 10 magenta
        rgb(136, 136, 136),   // 11 gray
        rgb(136, 68, 0),      // 12 brown
        rgb(240, 240, 240),   // 13 window background
        rgb(212, 208, 200),   // 14 secondary background
        rgb(24, 24, 24),      // 15 foreground
    };
    return colors;
}

int32_t Display::system_color(int32_t number, uint16_t* out) const {
    // The display check comes first, so without a display even an invalid number or a null output
    // answers HOST_NO_DISPLAY.
    if (!host_.settings().display) return HOST_NO_DISPLAY;
    if (!out || number < 1 || number > DISPLAY_COLOR_NUMBERS) return HOST_BAD_ARGUMENT;
    // For example, number 4 reads index 3 and writes {0, 43690, 0}. out must have room for three
    // values.
    const auto& c = palette()[static_cast<size_t>(number - 1)];
    for (int i = 0; i < 3; ++i) out[i] = c[static_cast<size_t>(i)];
    return 0;
}

int32_t Display::open_access(KernelObject* kernel) {
    if (!host_.settings().display) return HOST_NO_DISPLAY;
    // When the item cannot be set, the open is not counted.
    if (!host_.service<NamedItems>().set_host_item(kernel, ITEM_DISPLAY_ACCESS, &access_)) return HOST_BAD_ARGUMENT;
    // The count only grows, because close_access never lowers it.
    ++access_.opened;
    return 0;
}

int32_t Display::close_access(KernelObject* kernel) {
    NamedItems& items = host_.service<NamedItems>();
    // There is no display check here. Closing succeeds only for a kernel object whose item still
    // points at this record, and a second close of the same object fails.
    if (items.item(kernel, ITEM_DISPLAY_ACCESS) != &access_) return HOST_BAD_ARGUMENT;
    items.set_host_item(kernel, ITEM_DISPLAY_ACCESS, nullptr);
    return 0;
}

}  // namespace mh

using mh::Display;
using mh::Host;

extern "C" int32_t mh_get_system_color_rgb16(int32_t number, uint16_t* rgb) {
    return Host::current().service<Display>().system_color(number, rgb);
}

// The second argument is ignored.
extern "C" int32_t mh_open_display_access(KernelObject* kernel, int32_t) {
    return Host::current().service<Display>().open_access(kernel);
}

extern "C" int32_t mh_close_display_access(KernelObject* kernel) {
    return Host::current().service<Display>().close_access(kernel);
}
