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

    // An index at or beyond the count stops the program.
    void setIconDesc(uint32_t index, const std::string& image, const std::string& description);
    const Slot& getIconDesc(uint32_t index) const;

    float gap;
    float size;
    uint16_t count;
    std::vector<Slot> slots;
    // Set once the owner's code filled the slots.
    bool initialised = false;
};

// The set of icons of one kind of object, as the icons over world objects name it.
using IconSet = IconsConfig;
// The description record of an icon set, as the building and citizen code fill it.
using IconSetDesc = IconsConfig;

// The shared status-icon sets of buildings (15 slots of 40.0) and citizens (5 of 30.0).
extern IconsConfig buildingIconsConfig;
extern IconsConfig workerIconsConfig;

} // namespace QNL
