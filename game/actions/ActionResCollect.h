// The resource collection tool (type 2): every source of the tool's classes inside a dragged
// rectangle joins the back of the map's collection queue, from which carriers are sent to
// collect it (event 25 with the mask). The preview frames the area in yellow, puts an icon
// over every source it would newly mark and a popup with their kinds and amounts above it.
#pragma once

#include "game/actions/CollectionAreaTool.h"

#include <string>
#include <utility>
#include <vector>

namespace QNL {

// The amounts popup over the area; the HUD reads it from the tool.
struct CollectPopup {
    bool shown = false;
    // (n - 1) x 5 + n x 35 + 20 pixels.
    float width = 0.0f;
    // Resource name and amount, in the resources' configured order.
    std::vector<std::pair<std::string, uint32_t>> items;
    D3DXVECTOR3 anchor{0.0f, 0.0f, 0.0f};
};

class ActionResCollect : public CollectionAreaTool {
public:
    static constexpr uint32_t previewColour = 0x9000FFFFu;
    static constexpr int collectEvent = 25;

    explicit ActionResCollect(uint32_t mask);
    std::string getName() const override { return "ActionResCollect"; }
    void activate() override;
    void updatePreview(ActionController& controller) override;
    // The cursor mode of the mask.
    static const char* cursorMode(uint32_t mask);

    uint32_t resourceMask;
    CollectPopup popup;

protected:
    bool apply(const CellRect& rect) override;
    void hidePopup() override { popup = CollectPopup(); }
};

} // namespace QNL
