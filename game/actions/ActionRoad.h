// The road tool (type 3): press on the land, drag, release; every cell of the grid way between
// the two cells that a road may take becomes a planned road, which the map's builders then
// build. "Stone_road" lays stone roads (which may replace finished plain roads); any other
// configuration a plain road. While current it previews the way from the press cell (or the
// cursor cell alone) to the cursor cell, coloured cell by cell, with the way's total cost in
// the building information panel. A secondary click while waiting ends it. Main thread.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/CellOverlay.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace QNL {

struct BuildingConfig;
struct OverlayVertex;

// What the building information panel shows over a drawn way.
struct WayPanel {
    bool shown = false;
    std::map<std::string, uint32_t> resources;
    uint32_t buildTime = 0;
    uint32_t cells = 0;
    // The world point the panel floats over.
    D3DXVECTOR3 anchor{0.0f, 0.0f, 0.0f};
};

class ActionRoad : public Action {
public:
    static constexpr const char* stoneRoadName = "Stone_road";
    static constexpr const char* overlayName = "buildingPlace";

    // name: the road's building configuration; an unknown name stops the program.
    explicit ActionRoad(const std::string& name);
    ~ActionRoad() override;

    std::string getName() const override { return "ActionRoad"; }
    // Lays the road of a completed drag; true when at least one cell was laid.
    bool process() override;
    void activate() override;
    void updatePreview(ActionController& controller) override;

    bool isStoneRoad() const { return name == stoneRoadName; }
    // The overlay colour of a way cell of the given path-cell type.
    static uint32_t wayCellColour(uint8_t type, bool stoneRoad);
    // Whether a road of the kind is laid on a cell of the type.
    static bool takesCell(uint8_t type, bool stoneRoad);
    // Whether the road is laid on the map's cell: one of a type it takes that holds no road
    // object yet (a removal order keeps its finished road's type).
    static bool takesMapCell(int32_t x, int32_t y, bool stoneRoad);

    std::string name;
    const BuildingConfig* config = nullptr;
    int32_t lastCellX = -1000;
    int32_t lastCellY = -1000;
    std::vector<OverlayVertex> overlay;
    WayPanel panel;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    // The road's text card: its name, description and worker count.
    ToolCard card;
    const ToolCard* toolCard() const override { return &card; }

protected:
    // The landscape cell under the controller's cursor; false off the land.
    virtual bool cursorCell(const ActionController& controller, int32_t& x, int32_t& y) const;

private:
    void installController();
    void updateHelp();
    void clearPreview();
    void showBuildingText(uint32_t value);
    void rebuildWay(const ActionController& c, int32_t x, int32_t y);
    void logRoad();
};

// The landscape cell under the controller's cursor; false off the land.
bool cursorCellOf(const ActionController& controller, int32_t& x, int32_t& y);
// A drag's cells when the cursor has moved onto a new land cell: the cursor's cell (x, y),
// remembered in (lastX, lastY), and the start cell (sx, sy), the first point or the cursor's
// cell. False off the land or on the cell of the last call.
bool newDragCells(const ActionController& controller, int32_t& lastX, int32_t& lastY, int32_t& sx, int32_t& sy,
                  int32_t& x, int32_t& y);
// A fresh controller keeps the cursor of the one it replaces; the first one of a tool starts
// where the system cursor is, so that the first preview shows under it.
void keepCursor(const ActionController* from, ActionController& to);
// Gives the tool a fresh dragged-area controller (keeping the cursor) that calls back for the
// preview and when its points change.
void installAreaController(Action& tool, std::function<void(ActionController&)> onPreview,
                           std::function<void()> onPointsChanged);
// The button images of the help lines.
namespace helpimage {
constexpr const char* left = "GameSkin1/ButtonHelp_left";
constexpr const char* right = "GameSkin1/ButtonHelp_right";
constexpr const char* arrows = "GameSkin1/ButtonHelp_arrows";
constexpr const char* updown = "GameSkin1/ButtonHelp_updown";
constexpr const char* key = "GameSkin1/ButtonHelp_n";
} // namespace helpimage

} // namespace QNL
