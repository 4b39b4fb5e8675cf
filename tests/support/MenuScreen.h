// The colour the menu and loading-screen frame clears the view to, as a test reads it back.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace testsupport {

// Whether an RGBA word (red lowest) is the menu screen's clear colour, (44, 35, 17) / 255
// each raised to 2.2, give or take rounding, stored linear or encoded as sRGB.
inline bool isMenuClearColour(uint32_t pixel) {
    const float clear[3] = {44.0f, 35.0f, 17.0f};
    bool asLinear = true, asSrgb = true;
    for (int channel = 0; channel < 3; ++channel) {
        const int value = static_cast<int>((pixel >> (8 * channel)) & 0xFFu);
        const float linear = std::pow(clear[channel] / 255.0f, 2.2f);
        const float srgb = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
        asLinear = asLinear && std::abs(value - static_cast<int>(std::lround(linear * 255.0f))) <= 1;
        asSrgb = asSrgb && std::abs(value - static_cast<int>(std::lround(srgb * 255.0f))) <= 1;
    }
    return asLinear || asSrgb;
}

} // namespace testsupport
