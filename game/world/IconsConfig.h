// The description that icon objects draw their status icons from: the gap between two
// icons, the icon size and one (image, text) entry per icon slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class IconsConfig {
public:
    struct Slot {
        std::string image;
        std::string text;
    };

    // Gap 5.0 and count empty slots.
    IconsConfig(float size, uint16_t count);

    float gap;
    float size;
    uint16_t count;
    std::vector<Slot> slots;
};

// The shared status-icon sets of buildings (15 slots of 40.0) and citizens (5 of 30.0).
extern IconsConfig buildingIconsConfig;
extern IconsConfig workerIconsConfig;

} // namespace QNL
