// The road removal tool (type 5): the road tool's drag; along the grid way planned roads are
// marked and leave the map at its next update, finished roads get a removal order (a marked
// "Road" object that the builders carry out). Other cells are left alone. Main thread.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/CellOverlay.h"

#include <vector>

namespace QNL {

struct OverlayVertex;

class ActionRoadRemove : public Action {
public:
    ActionRoadRemove();
    ~ActionRoadRemove() override;

    std::string getName() const override { return "ActionRoadRemove"; }
    // True when at least one planned road was marked.
    bool process() override;
    void activate() override;
    void updatePreview(ActionController& controller) override;

    // The overlay colour of a way cell of the given path-cell type.
    static uint32_t wayCellColour(uint8_t type);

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
