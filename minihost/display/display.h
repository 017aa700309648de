// Display colors. minihost has a display only with --display; then its
// system colors come from a fixed palette, and display access opened on a
// kernel object shows as that object's named item 31.
#pragma once

#include <array>
#include <cstdint>

#include "host_records.h"

namespace mh {

class Host;

constexpr int32_t HOST_NO_DISPLAY = static_cast<int32_t>(0x80008028u);
constexpr int32_t DISPLAY_COLOR_NUMBERS = 15;   // numbers 1 to 15

class Display {
public:
    explicit Display(Host& host) : host_(host) {}

    int32_t system_color(int32_t number, uint16_t* rgb) const;
    int32_t open_access(KernelObject* kernel);
    int32_t close_access(KernelObject* kernel);

    // Red, green and blue (0 to 65535) of display color number n at [n - 1].
    static const std::array<std::array<uint16_t, 3>, DISPLAY_COLOR_NUMBERS>& palette();

    // How often display access was opened.
    int32_t opens() const { return access_.opened; }

private:
    struct Access {
        int32_t opened = 0;
    };
    Host& host_;
    Access access_;   // what item 31 points at while access is open
};

}  // namespace mh
