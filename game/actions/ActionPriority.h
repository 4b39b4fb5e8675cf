// The priority tool (type 7): drag a rectangle over the land; every resource source in it
// already marked for collection moves to the front of the map's collection queue, and every
// building under construction with a footprint cell in it to the front of the construction
// queue; the game log tells how many of each. The preview frames the rectangle in green and
// puts an icon over every marked resource in it. A secondary click while waiting ends it.
// Main thread; the resource grid must not be in its update.
#pragma once

#include "game/actions/CollectionAreaTool.h"
#include "game/terrain/CellRect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class ActionPriority : public CollectionAreaTool {
public:
    ActionPriority();

    std::string getName() const override { return "ActionPriority"; }
    void activate() override { activateArea("Priority"); }
    void updatePreview(ActionController& controller) override;

    // The priority step over a rectangle; true when anything moved.
    static bool prioritize(const CellRect& rect);

protected:
    bool apply(const CellRect& rect) override { return prioritize(rect); }
    // The cell under the controller's cursor.
    bool cursorCell(int32_t& x, int32_t& y) const override;
};

} // namespace QNL
