// The collection cancel tool (type 13): every source of the classes 1, 2, 4 and 64 inside a
// dragged rectangle that waits for collection leaves the queue; a citizen collecting one
// drops its tasks first. The game log counts the sources taken back. The preview frames the
// area in green with an icon over every marked source.
#pragma once

#include "game/actions/CollectionAreaTool.h"

#include <string>

namespace QNL {

class ActionResCollectCancel : public CollectionAreaTool {
public:
    static constexpr uint32_t previewColour = markedZoneColour;

    ActionResCollectCancel();
    std::string getName() const override { return "ActionResCollectCancel"; }
    void activate() override { activateArea("Collect_cancel"); }
    void updatePreview(ActionController& controller) override;

    // The last game-log line written ("" before any).
    std::string lastLogLine;

protected:
    bool apply(const CellRect& rect) override;
};

} // namespace QNL
