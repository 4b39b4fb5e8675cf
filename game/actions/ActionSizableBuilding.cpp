#include "game/actions/ActionSizableBuilding.h"

#include "game/actions/ActionUtils.h"
#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/MedianAreaFilterTransform.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace QNL {

namespace sizablebuilding {
constexpr int32_t noCell = -1000;
constexpr float degreesToRadians = 0.017453292f;
constexpr float gridMargin = 7.0f;
constexpr float labelLift = 3.0f;
constexpr int32_t invalidSize = 5;
constexpr unsigned logInfo = 1;

bool guiRuns() {
    return WindowManager::hasInstance();
}

int32_t sign(int32_t v) {
    return v < 0 ? -1 : 1;
}

// The inner side in cells for a drag of d cells.
int32_t innerSide(int32_t d, const SizableKind& kind) {
    // Worked out in 64 bits and held to a side far beyond any land: a mod's block size or
    // maximum count may be any 32-bit number.
    constexpr int64_t sideReach = int64_t{1} << 20;
    const int64_t s = std::min<int64_t>(std::max<uint32_t>(kind.cellSize, 1), sideReach);
    const float blocks = std::ceil(static_cast<float>(std::abs(d) - 1) * (1.0f / static_cast<float>(s)));
    int64_t side = static_cast<int64_t>(blocks) * s;
    side = std::max(side, s);
    side = std::min(side, s * static_cast<int64_t>(kind.sizeMax));
    return static_cast<int32_t>(std::min(side, sideReach));
}

struct Heights {
    const float* data;
    int32_t v;
    float at(int32_t x, int32_t y) const {
        return data[static_cast<size_t>(y) * static_cast<size_t>(v) + static_cast<size_t>(x)];
    }
};

// The buildings whose cells the rectangle's border may touch.
std::vector<const Building*> neighbours(const CellRect& rect, bool withTransform) {
    std::vector<const Building*> found;
    const CellRect grown{rect.x0 - 1, rect.y0 - 1, rect.x1 + 1, rect.y1 + 1};
    for (const std::shared_ptr<Building>& b : GameMap::getInstance()->getBuildings()) {
        if (!b)
            continue;
        if (!withTransform && (!b->getConfig() || b->terramorphingCells.empty()))
            continue;
        if (CellRect::boundsOf(b->area).isIntersected(grown))
            found.push_back(b.get());
    }
    return found;
}

bool diagonalTaken(const std::vector<const Building*>& near, int32_t x, int32_t y, int32_t v) {
    const int32_t d[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& o : d) {
        const int32_t nx = x + o[0], ny = y + o[1];
        if (nx < 0 || ny < 0 || nx > v - 2 || ny > v - 2)
            continue;
        for (const Building* b : near)
            if (b->area.containCell(nx, ny))
                return true;
    }
    return false;
}

// The verdict of one usable cell and its corner heights.
uint32_t judgeCell(const Heights& h, const CellRect& rect, int32_t x, int32_t y, HeighTransform* transform,
                   const BuildPlaceChecker::SizableBuildingPlace& place, float c[4]) {
    const int32_t corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
    bool wet = false;
    for (int i = 0; i < 4; ++i) {
        c[i] = h.at(corners[i][0], corners[i][1]);
        if (transform)
            c[i] = transform->apply(corners[i][0], corners[i][1], c[i]);
        wet = wet || c[i] <= 0.0f;
    }
    // The upward unit normals' y of the triangles (x, y)(x+1, y)(x+1, y+1) and (x+1, y+1)(x, y+1)(x, y).
    const float ax = c[1] - c[0], az = c[2] - c[1];
    const float bx = c[2] - c[3], bz = c[3] - c[0];
    const D3DXVECTOR3 n1(0.0f, 1.0f / std::sqrt(1.0f + ax * ax + az * az), 0.0f);
    const D3DXVECTOR3 n2(0.0f, 1.0f / std::sqrt(1.0f + bx * bx + bz * bz), 0.0f);
    return place.evaluateCell(rect, x, y, n1, n2, wet);
}
} // namespace sizablebuilding

SizableKind SizableKind::of(const std::string& buildingName) {
    const char* prefix = buildingName == "Field" ? "field" : buildingName == "Garden" ? "garden"
                                                         : buildingName == "Apiary" ? "apiary"
                                                                                    : "pasture";
    const GameParams& params = GameConfig::getInstance()->params;
    const auto get = [&](const char* name) { return params.getUint(std::string(prefix) + name); };
    SizableKind kind;
    kind.cellSize = std::max<uint32_t>(get("CellSize"), 1);
    kind.sizeMax = get("SizeMax");
    kind.sizeMin = get("SizeMin");
    kind.areaMin = get("AreaMin");
    kind.cellsPerWorker = get("CellsPerWorker");
    kind.cellsPerBuilder = get("CellsPerBuilder");
    return kind;
}

ActionSizableBuilding::ActionSizableBuilding(const std::string& name)
    : Action(8), buildingName(name), buildingConfig(&GameConfig::getInstance()->getBuildingCfg(name)) {}

ActionSizableBuilding::~ActionSizableBuilding() {
    clearPreview();
    card.shown = false;
    help.clear();
    if (sizablebuilding::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

bool ActionSizableBuilding::cursorCell(int32_t& x, int32_t& y) const {
    return ActionUtils::getCursorCell(x, y);
}

float ActionSizableBuilding::angle() const {
    return static_cast<float>((rotation & 3) * 90) * sizablebuilding::degreesToRadians;
}

uint32_t ActionSizableBuilding::unitsForCells(uint32_t cells, uint32_t perUnit) {
    if (perUnit == 0)
        return std::max<uint32_t>(cells, 1);
    return std::max<uint32_t>((cells + perUnit - 1) / perUnit, 1);
}

BuildPlaceChecker::SizableBuildingPlace ActionSizableBuilding::placeFor(bool sizeValid) const {
    const float limit = std::cos(static_cast<float>(buildingConfig->anglePlaceMax) * sizablebuilding::degreesToRadians);
    return BuildPlaceChecker::SizableBuildingPlace(limit, sizeValid, buildingConfig->canBePlacedAtPavement);
}

void ActionSizableBuilding::wireController() {
    ActionController* c = setController(std::make_unique<ActionControllerArea2D>());
    c->onPreview = [this](ActionController& controller) { updatePreview(controller); };
    c->onPointsChanged = [this] { updateHelp(); };
}

void ActionSizableBuilding::activate() {
    wireController();
    if (sizablebuilding::guiRuns() && !buildingConfig->actionCursor.empty())
        GUI::Manager::getInstance()->setCursor(buildingConfig->actionCursor);
    updateHelp();
}

SizableRect ActionSizableBuilding::makeRect(bool hasStart, int32_t sx, int32_t sy, int32_t ex, int32_t ey) const {
    const SizableKind kind = SizableKind::of(buildingName);
    if (!hasStart) {
        sx = ex;
        sy = ey;
    }
    const int32_t dx = ex - sx, dy = ey - sy;
    SizableRect r;
    r.innerWidth = sizablebuilding::innerSide(dx, kind);
    r.innerLength = sizablebuilding::innerSide(dy, kind);
    const uint32_t s = kind.cellSize;
    const uint32_t bw = static_cast<uint32_t>(r.innerWidth) / s, bl = static_cast<uint32_t>(r.innerLength) / s;
    r.sizeValid = bw >= kind.sizeMin && bl >= kind.sizeMin && uint64_t{bw} * bl >= kind.areaMin;
    const int32_t fx = hasStart ? sx + (r.innerWidth + 1) * sizablebuilding::sign(dx) : sx;
    const int32_t fy = hasStart ? sy + (r.innerLength + 1) * sizablebuilding::sign(dy) : sy;
    r.rect = CellRect{std::min(sx, fx), std::min(sy, fy), std::max(sx, fx), std::max(sy, fy)};
    return r;
}

int32_t ActionSizableBuilding::checkPlaceRect(const CellRect& rect, HeighTransform* transform,
                                              const BuildPlaceChecker::SizableBuildingPlace& place) {
    using namespace sizablebuilding;
    const Landscape* land = GameMap::getInstance()->getLandscape();
    if (!land)
        return 2;
    const Heights h{land->getHeights(), static_cast<int32_t>(land->size)};
    const std::vector<const Building*> near = neighbours(rect, transform != nullptr);
    for (int32_t y = rect.y0; y <= rect.y1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1; ++x) {
            if (x < 0 || y < 0 || x >= h.v - 1 || y >= h.v - 1)
                return 3;
            float c[4];
            const uint32_t verdict = judgeCell(h, rect, x, y, transform, place, c);
            if (verdict != 0)
                return static_cast<int32_t>(verdict);
            const bool edge = x == rect.x0 || y == rect.y0 || x == rect.x1 || y == rect.y1;
            if (edge && !near.empty() && diagonalTaken(near, x, y, h.v))
                return 3;
        }
    return 0;
}

int32_t ActionSizableBuilding::fillOverlay(std::vector<OverlayVertex>& out, const CellRect& rect,
                                           HeighTransform* transform,
                                           const BuildPlaceChecker::SizableBuildingPlace& place) {
    using namespace sizablebuilding;
    int32_t result = 0;
    guardedStep(QNL_HERE, "fillBuildingOverlay", [&] {
        const Landscape* land = GameMap::getInstance()->getLandscape();
        if (!land) {
            result = 2;
            return;
        }
        const Heights h{land->getHeights(), static_cast<int32_t>(land->size)};
        const std::vector<const Building*> near = neighbours(rect, transform != nullptr);
        // Cells off the land are refused and not drawn: only the land's part is walked (a mod's
        // huge block size makes a rectangle of millions of rows).
        const bool beyond = rect.x0 < 0 || rect.y0 < 0 || rect.x1 > h.v - 2 || rect.y1 > h.v - 2;
        for (int32_t y = std::max(rect.y0, 0); y <= std::min(rect.y1, h.v - 2); ++y)
            for (int32_t x = std::max(rect.x0, 0); x <= std::min(rect.x1, h.v - 2); ++x) {
                const bool edge = x == rect.x0 || y == rect.y0 || x == rect.x1 || y == rect.y1;
                uint32_t colour = place.edgeHighlight ? (edge ? edgeColour : 0u) : undersizedColour;
                float c[4];
                const uint32_t verdict = judgeCell(h, rect, x, y, transform, place, c);
                if (verdict != 0) {
                    colour = refusedColour;
                    result = static_cast<int32_t>(verdict);
                }
                if (edge && !near.empty() && diagonalTaken(near, x, y, h.v)) {
                    colour = refusedColour;
                    result = 3;
                }
                const float fx = static_cast<float>(x), fy = static_cast<float>(y), t = 0.125f;
                out.push_back({fx, c[0], fy, colour, 0.0f, 0.0f});
                out.push_back({fx + 1.0f, c[1], fy, colour, t, 0.0f});
                out.push_back({fx + 1.0f, c[2], fy + 1.0f, colour, t, t});
                out.push_back({fx, c[0], fy, colour, 0.0f, 0.0f});
                out.push_back({fx + 1.0f, c[2], fy + 1.0f, colour, t, t});
                out.push_back({fx, c[3], fy + 1.0f, colour, 0.0f, t});
            }
        if (beyond && result == 0)
            result = 3;
    });
    return result;
}

int32_t ActionSizableBuilding::checkLevelled(const CellRect& rect, bool sizeValid,
                                             std::unique_ptr<HeighTransform>& transform, bool keepFailed) const {
    const BuildPlaceChecker::SizableBuildingPlace place = placeFor(sizeValid);
    int32_t verdict = checkPlaceRect(rect, nullptr, place);
    if (verdict == 0 || buildingConfig->terrainAutoaligmentDisabled)
        return verdict;
    const int32_t radius = std::clamp(std::max(rect.x1 - rect.x0, rect.y1 - rect.y0) / 2, 2, 5);
    transform = std::make_unique<MedianAreaFilterTransform>(rect, radius);
    verdict = checkPlaceRect(rect, transform.get(), place);
    if (verdict != 0 && !keepFailed)
        transform.reset();
    return verdict;
}

void ActionSizableBuilding::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionSizableBuilding.updatePreview", [&] {
        using namespace sizablebuilding;
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        int32_t cx = 0, cy = 0;
        if (!cursorCell(cx, cy))
            return;
        const size_t p = c.points.size();
        int32_t sx = cx, sy = cy;
        if (p > 0)
            c.getPoint(0, sx, sy);
        const SizableRect r = makeRect(p > 0, sx, sy, cx, cy);
        const CellRect& rect = r.rect;
        // The grid around the rectangle, on the land only.
        const float lastCell = static_cast<float>(GameMap::getInstance()->getLandSize()) - 2.0f;
        const auto onLand = [lastCell](float v) { return std::min(std::max(v, 0.0f), std::max(lastCell, 0.0f)); };
        ActionUtils::drawGrid(D3DXVECTOR2(onLand(static_cast<float>(rect.x0) - gridMargin),
                                          onLand(static_cast<float>(rect.y0) - gridMargin)),
                              D3DXVECTOR2(onLand(static_cast<float>(rect.x1) + gridMargin),
                                          onLand(static_cast<float>(rect.y1) + gridMargin)),
                              false);
        if (cx != lastCursorX || cy != lastCursorY) {
            lastCursorX = cx;
            lastCursorY = cy;
            ++previewRebuilds;
            std::unique_ptr<HeighTransform> transform;
            checkLevelled(rect, r.sizeValid, transform, false);
            placeOverlay.clear();
            const int32_t filled = fillOverlay(placeOverlay, rect, transform.get(), placeFor(r.sizeValid));
            const int32_t bad = r.sizeValid ? filled : invalidSize;
            previewBuilding.reset();
            uint32_t work = 0;
            if (bad == 0) {
                int32_t w = rect.x1 - rect.x0 + 1, l = rect.y1 - rect.y0 + 1;
                if (rotation == 1 || rotation == 3)
                    std::swap(w, l);
                previewBuilding = GameMap::getInstance()->newBuilding(buildingName, D3DXVECTOR2(r.centreX(), r.centreY()),
                                                                      angle(), w, l, 0);
                if (previewBuilding) {
                    std::vector<TerramorphingCell> cells;
                    if (transform)
                        work = calcTerramorphingWorkRect(rect.x0, rect.y0, rect.x1, rect.y1, transform.get(), &cells);
                    if (!cells.empty())
                        previewBuilding->setTerramorphing(&cells);
                    Building& b = *previewBuilding;
                    b.initBuilding();
                    b.setCurrentState(BUILDING_BUILT);
                    b.setBuildTime(b.getBuildTimeMax());
                    b.initBuilding();
                    b.updateModel();
                    b.cleanupLights();
                    b.preRender();
                }
            }
            if (p > 0) {
                const SizableKind kind = SizableKind::of(buildingName);
                panel.shown = true;
                const uint32_t unit = buildingName == "Field" || buildingName == "Garden" ? 3u : kind.cellSize;
                // In floats held to the counts: a mod's huge block size gives sides of a million cells.
                const auto count = [](double v) {
                    return v < 4294967295.0 ? static_cast<uint32_t>(v) : std::numeric_limits<uint32_t>::max();
                };
                const int64_t area = int64_t{r.innerWidth} * r.innerLength;
                const uint64_t unitArea = uint64_t{unit} * unit;
                const double factor = std::ceil(static_cast<float>(area) / static_cast<float>(unitArea));
                costs = buildingConfig->buildResources;
                for (auto& cost : costs)
                    cost.second = count(static_cast<double>(cost.second) * factor);
                costTime = previewBuilding ? previewBuilding->getBuildTimeMax()
                                           : count(static_cast<double>(buildingConfig->buildTime) * factor);
                panel.work = work;
                panel.infoShown = !r.sizeValid || bad != 0;
                panel.infoText = !r.sizeValid ? sizeInvalidText : bad != 0 ? badPlaceText : "";
                panel.infoColour = panel.infoShown ? messageColour : "";
                const uint32_t blocks = (static_cast<uint32_t>(r.innerWidth) / kind.cellSize) *
                                        (static_cast<uint32_t>(r.innerLength) / kind.cellSize);
                panel.builders = unitsForCells(blocks, kind.cellsPerBuilder);
                panel.width = r.innerWidth + 2;
                panel.length = r.innerLength + 2;
                showBuildingText(unitsForCells(blocks, kind.cellsPerWorker));
            }
            ActionUtils::showOverlay(overlayName, placeOverlay);
        }
        const float lift = previewBuilding ? previewBuilding->getTerrainHeight0(static_cast<int32_t>(r.centreX()),
                                                                                static_cast<int32_t>(r.centreY())) +
                                                 labelLift
                                           : GameMap::getInstance()->getHeightMap().getHeight(r.centreX(), r.centreY()) +
                                                 labelLift;
        panel.anchor = D3DXVECTOR3(r.centreX(), lift, r.centreY());
    });
}

bool ActionSizableBuilding::process() {
    if (!gestureCompleted())
        return false;
    int32_t sx = 0, sy = 0, ex = 0, ey = 0;
    controller->getPoint(0, sx, sy);
    controller->getPoint(1, ex, ey);
    const SizableRect r = makeRect(true, sx, sy, ex, ey);
    std::unique_ptr<HeighTransform> transform;
    const int32_t verdict = checkLevelled(r.rect, r.sizeValid, transform, true);
    bool requested = false;
    if (r.sizeValid && verdict == 0) {
        const CellRect& rect = r.rect;
        std::vector<TerramorphingCell> cells;
        if (transform)
            calcTerramorphingWorkRect(rect.x0, rect.y0, rect.x1, rect.y1, transform.get(), &cells);
        int32_t w = rect.x1 - rect.x0 + 1, l = rect.y1 - rect.y0 + 1;
        if (rotation == 1 || rotation == 3)
            std::swap(w, l);
        const std::shared_ptr<Building> building = GameMap::getInstance()->createBuilding(
            buildingName, D3DXVECTOR2(r.centreX(), r.centreY()), angle(), w, l, 0, &cells);
        requested = true;
        if (building) {
            const std::string text =
                localize("@log_new_bld@") + localize(GameConfig::getInstance()->getBuildingVisibleName(buildingName));
            const D3DXVECTOR2 at = building->getPos();
            addUILog(utf8ToWide(text), sizablebuilding::logInfo, 0, &at);
        }
    }
    transform.reset();
    wireController();
    updateHelp();
    return requested;
}

void ActionSizableBuilding::rotate() {
    rotation = rotation + 1 > 3 ? 0 : rotation + 1;
    lastCursorX = lastCursorY = sizablebuilding::noCell;
    if (controller)
        updatePreview(*controller);
}

void ActionSizableBuilding::showBuildingText(uint32_t workerCount) {
    workers = workerCount;
    card = ToolCard{true, GameConfig::getInstance()->getBuildingVisibleName(buildingName),
                    buildingConfig->getDescription(), buildingConfig, workerCount};
}

void ActionSizableBuilding::updateHelp() {
    const HelpLine cancel{"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""};
    if (controller && !controller->points.empty()) {
        help = {{"GameSkin1/ButtonHelp_arrows", "@help_action_bld_end@", ""},
                {"GameSkin1/ButtonHelp_n", "@help_action_rotate@", "R"},
                cancel};
        return;
    }
    clearPreview();
    help = {{"GameSkin1/ButtonHelp_left", "@help_action_bld_start@", ""}, cancel};
    showBuildingText(1);
}

void ActionSizableBuilding::clearPreview() {
    lastCursorX = lastCursorY = sizablebuilding::noCell;
    placeOverlay.clear();
    ActionUtils::clearOverlay(overlayName);
    panel.shown = false;
    previewBuilding.reset();
    ActionUtils::clearGrid();
}

} // namespace QNL
