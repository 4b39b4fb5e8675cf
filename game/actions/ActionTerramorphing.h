// The terrain shaping tool (type 12): the player drags a rectangle (at least 4 by 4 cells, at
// most terramorphingSizeMax), then moves the mouse up or down to choose a height or a
// strength and clicks again; the mode's height transform gives every vertex of the area its
// new height and the map gets a terramorphing site with the changed vertices, which builders
// then level. The preview shows the area's verdict, then its new shape, its size, builders
// and work, and for ramps arrows along the two ramp edges. It stays current for the next
// area; a secondary click drops the points, or ends it without any. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"
#include "game/terrain/CellRect.h"

#include <memory>
#include <vector>

namespace QNL {

class HeighTransform;
struct OverlayVertex;

class ActionTerramorphing : public Action {
public:
    enum Mode : int32_t { FlattenSlope = 0, Up = 1, Ramp = 2, Hill = 3, FlattenGround = 4 };
    static constexpr const char* rampOverlayName = "terrSlope";
    static constexpr uint32_t rampArrowColour = 0xFF00FF00u;

    explicit ActionTerramorphing(int32_t mode = FlattenSlope);
    ~ActionTerramorphing() override;

    std::string getName() const override { return "ActionTerramorphing"; }
    void activate() override;
    // True when a terramorphing site was requested.
    bool process() override;
    void updatePreview(ActionController& controller) override;
    // The next ramp direction.
    void rotate() override;

    // The area from the first corner (or the cell itself without one) to cell, 4 to
    // terramorphingSizeMax cells per side.
    CellRect makeArea(int32_t x, int32_t y) const;
    // The mode's transform over area with value (null for an unknown mode).
    std::unique_ptr<HeighTransform> makeTransform(const CellRect& area, float value) const;
    // 0 when every cell of area may be reshaped; 2 without a landscape; else 3.
    static int32_t checkArea(const CellRect& area);
    // Terrain work of reshaping area with transform (null: nothing changes) and its top height.
    static uint32_t estimateWork(const CellRect& area, HeighTransform* transform, float& topHeight);
    // The text key of the mode ("ter_flatten_slope" for unknown modes).
    const char* textKey() const;
    void updateHelp();
    void resetLastHeight() { lastHeight = 1000.0f; }
    void clearPreview();

    // The ramp direction 0..3 (0, 2 along x; 1, 3 along y).
    int32_t& axis = orientation;
    int32_t lastCursorX = -1000;
    int32_t lastCursorY = -1000;
    float lastHeight = 0.0f;
    int32_t areaState = 2;
    int32_t mode = 0;

    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    const ToolCard* toolCard() const override { return &card; }
    ToolCard card;
    ToolPanel panel;
    std::vector<OverlayVertex> placeOverlay;
    std::vector<OverlayVertex> rampOverlay;
    std::vector<OverlayVertex> gridOverlay;
    // Height previews built so far.
    uint32_t heightPreviews = 0;

protected:
    // The cursor cell; false off the terrain.
    virtual bool cursorCell(int32_t& x, int32_t& y) const;

private:
    void wireController();
    void showAreaInfo(const CellRect& area, uint32_t work, const float* topHeight);
    void drawRampArrows(const CellRect& area, HeighTransform* transform);
};

} // namespace QNL
