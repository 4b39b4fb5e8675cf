// The brush terramorphing tool (type 12): a first click picks the target height from the
// terrain, then a press paints every cell whose centre lies within 3 cells of the cursor;
// the release checks the patch and asks the map for a terramorphing site that builders level
// to that height. The preview shows the patch at its future heights (refused cells red),
// the grid around the brush and a green range marker. It stays current for the next patch;
// a secondary click drops the points, or ends it without any. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"
#include "game/terrain/CellRect.h"

#include <set>
#include <vector>

namespace QNL {

struct OverlayVertex;

class ActionBrushTerramorphing : public Action {
public:
    static constexpr float brushRadius = 3.0f;

    explicit ActionBrushTerramorphing(int32_t mode = 0);
    ~ActionBrushTerramorphing() override;

    std::string getName() const override { return "ActionBrushTerramorphing"; }
    void activate() override;
    // True when a terramorphing site was requested.
    bool process() override;
    void updatePreview(ActionController& controller) override;
    float getRangeRadius() const override;
    void getRangeCenter(float& x, float& z) const override;
    void getRangeColor(float& r, float& g, float& b, float& a) const override;

    // Stamps the brush at the cursor into brushVertices; the stamped cells widened by one
    // (the cursor cell alone with radius 0; all zero off the terrain).
    CellRect stampBrush();
    // The controller's point callback: help lines, the height pick, the start of a patch.
    void onPointsChanged();
    void clearPreview();

    int32_t lastCursorX = -1000;
    int32_t lastCursorY = -1000;
    float pickedHeight = 0.0f;
    int32_t checkStatus = 2;
    int32_t brushMode = 0;
    CellRect paintedArea;
    std::set<uint32_t> brushVertices;

    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    const ToolCard* toolCard() const override { return &card; }
    ToolCard card;
    // The patch ("buildingPlace") and the grid ("gridMap") last shown.
    std::vector<OverlayVertex> placeOverlay;
    std::vector<OverlayVertex> gridOverlay;
    // Patch overlays built so far.
    uint32_t previewRebuilds = 0;

protected:
    // The landscape point under the mouse cursor (world x, z); false off the terrain.
    virtual bool pickCursor(D3DXVECTOR2& out) const;

private:
    void wireController();
    void showHelp(const char* image, const char* firstText);
};

} // namespace QNL
