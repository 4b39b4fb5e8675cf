// The pavement tool (type 18): lays a square platform over one pavement block (4 x 4 cells)
// at a height the player chooses, built as a "Pavement" building that terraforms its ground.
// The first click fixes the block, moving the mouse raises or lowers it, the second click
// builds it; kind 1 (shaped pavement: stairs, edges, down to height -1) turns with the rotate
// key. The block's best height and turn come from the map's scripts. Also the pavement
// geometry the height transform and the dig-out share: the neighbour test, the depth, and the
// alignment of terrain vertices that several buildings shape. Main thread.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/CellOverlay.h"
#include "game/actions/ToolHelp.h"
#include "game/terrain/CellRect.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Building;
struct BuildingConfig;
struct OverlayVertex;

// Points picked like ActionControllerPoint (two complete it); while one point is held, the
// mouse sets height, by how much (in whole units) the height at which the cursor's ray crosses
// the upright plane through that point facing the camera rose or fell since the first click.
class ActionControllerPointHeight : public ActionControllerPoint {
public:
    ActionControllerPointHeight() : ActionControllerPoint(2) {}
    void onMouseMove(const Camera* camera, int x, int y) override;
    void onGuiMouseUp(const Camera* camera, int x, int y, int button) override;
    // The height where the ray from eye along the unit direction meets the upright plane
    // through cell (px, pz) facing it; NaN when the ray points away.
    static float rayHeight(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, int32_t px, int32_t pz);

    // The rise over the first click's height; 0 while the ray points away from the plane.
    int32_t height = 0;
    // The ray's height at the first click (NaN until a ray met the plane).
    float clickHeight = NAN;

private:
    // The ray's height for the cursor at (x, y) against the held point, within any land.
    float cursorHeight(const Camera* camera, int x, int y) const;
};

class ActionPavement : public Action {
public:
    static constexpr const char* configName = "Pavement";

    explicit ActionPavement(int32_t kind);
    ~ActionPavement() override;

    std::string getName() const override { return "ActionPavement"; }
    // True when a pavement was created.
    bool process() override;
    void activate() override;
    void updatePreview(ActionController& controller) override { rebuildPreview(controller, false); }
    void rotate() override;

    // The block centre of the held point, else of the cursor's ground point ((0, 0) off the land).
    void getAnchorCell(int32_t& ax, int32_t& ay) const;
    // The block with a ring of one cell around it; a configuration that is not square stops.
    CellRect getPavementArea() const;
    float getTerrainHeightAtAnchor() const;
    // An odd whole height from the base height and the controller's height.
    int32_t getEffectiveHeight() const;
    // The anchor coordinate of a ground coordinate.
    static int32_t anchorOf(float c);

    int32_t pavementKind;
    std::shared_ptr<Building> previewBuilding;
    const BuildingConfig* config = nullptr;
    int32_t anchorCheckResult = 0;
    int32_t baseHeight = 0;
    int32_t lastAnchorX = -1000;
    int32_t lastAnchorY = -1000;
    int32_t lastHeight = INT_MAX;
    bool anchorAccepted = false;
    std::vector<OverlayVertex> overlay;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    // The pavement's text card: its name, description and worker count.
    ToolCard card;
    const ToolCard* toolCard() const override { return &card; }
    // Full anchor-state rebuilds so far.
    uint32_t anchorRebuilds = 0;

protected:
    // The ground point under the controller's cursor; false off the land.
    virtual bool cursorPoint(D3DXVECTOR2& out) const;

private:
    void showBuildingInfo();
    void installController();
    void updateHelp();
    void clearPreview();
    void rebuildPreview(ActionController& c, bool keepRotation);
    void updateBuildingPreview();
    bool checkAnchor();
    float angle() const;
};

// 0 when every cell of the rectangle passes the pavement cell test (cell types inside its
// edge when testCellTypes), 2 without a landscape, 3 for a cell off the land or refused.
int32_t checkPavementRect(const CellRect& rect, bool testCellTypes);
// How far the lowest ground of the area lies below height, rounded up (0 when none lies below).
uint32_t calcPavementDepth(float height, const CellRect& area);
// Whether the pavement step of block (bx, by) at height h, turned by rotation, meets its
// surroundings (asks the map's scripts hasPavement and getNeigborEdgeRange); a negative
// rotation logs "Error: wrong pavement angle" and stops.
bool checkPavementNeighbour(int32_t bx, int32_t by, float h, int32_t rotation);
// A dug-out pavement's terrain shaped back by the building's own transform.
void digOutPavement(Building& building);
// Terrain vertices inside the pavement's footprint that other buildings shape too take the
// lower target height on both sides; changed lists are applied again.
void alignSharedTerramorphing(Building& self);

} // namespace QNL
