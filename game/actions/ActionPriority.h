// The priority tool (type 7): drag a rectangle over the land; every resource source in it
// already marked for collection moves to the front of the map's collection queue, and every
// building under construction with a footprint cell in it to the front of the construction
// queue; the game log tells how many of each. The preview frames the rectangle in green and
// puts an icon over every marked resource in it. A secondary click while waiting ends it.
// Main thread; the resource grid must not be in its update.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/CellOverlay.h"
#include "game/terrain/CellRect.h"

#include <cstdint>
#include <vector>

namespace QNL {

class ResourceGridBase;
class GameResourceSource;
struct OverlayVertex;

// The resource classes the priority and cancel tools take: wood, stone, ore and hay.
constexpr uint32_t areaResourceClasses = 71;

// The grid visitor of the area tools: the UIDs of the sources of the mask with x0 <= x <
// x1 + 1 and y0 <= y < y1 + 1, in the grid's bucket order.
struct ResourceAreaQuery {
    ResourceAreaQuery(const CellRect& rect, uint32_t mask);
    void visit(GameResourceSource* source);
    // The map's "Trees" grid visited over the rectangle; nothing without it.
    void run();

    // The visited float rectangle (the grid reads area.rect*).
    struct {
        float rectX0, rectY0, rectX1, rectY1;
    } area;
    uint32_t mask;
    std::vector<uint32_t> found;
};

class ActionPriority : public Action {
public:
    ActionPriority();
    ~ActionPriority() override;

    std::string getName() const override { return "ActionPriority"; }
    // True when a resource or a building was moved.
    bool process() override;
    void activate() override;
    void updatePreview(ActionController& controller) override;

    // The priority step over a rectangle; true when anything moved.
    static bool prioritize(const CellRect& rect);

    int32_t lastCellX = -1000;
    int32_t lastCellY = -1000;
    std::vector<OverlayVertex> overlay;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }

private:
    void installController();
    void updateHelp();
    void clearPreview();
};

} // namespace QNL
