// The pavement removal tool (type 19): shows the pavement block under the cursor in red; each
// primary click on the land asks the map's script to remove the pavement at the clicked point
// (removePavementAt) and reports its answer. A secondary click ends it. Main thread.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/CellOverlay.h"
#include "game/terrain/CellRect.h"

#include <vector>

namespace QNL {

struct OverlayVertex;

class ActionPavementRemove : public Action {
public:
    ActionPavementRemove();
    ~ActionPavementRemove() override;

    std::string getName() const override { return "ActionPavementRemove"; }
    // The script's answer; false when nothing was clicked.
    bool process() override;
    void activate() override;
    void updatePreview(ActionController& controller) override;

    // The 4 x 4 pavement block of a ground point.
    static CellRect blockOf(float x, float z);

    std::vector<OverlayVertex> overlay;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }

private:
    void installController();
    void clearPreview();
};

} // namespace QNL
