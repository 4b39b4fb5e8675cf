#include "game/actions/ActionPavement.h"

#include "game/actions/ActionRoad.h"
#include "game/actions/ActionUtils.h"
#include "game/actions/BuildingArea.h"
#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeightPavementTransform.h"
#include "game/ui/HotkeyTable.h"
#include "game/ui/LandscapePick.h"
#include "game/ui/WindowBuildingInfo.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>
#include <engine/lua/LuaMachine.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QNL {

namespace actionpavement {
constexpr int32_t noAnchor = -1000;
constexpr float degreesToRadians = 0.017453292f;
constexpr int32_t gridMargin = 7;
constexpr float rayEpsilon = 0.0001f;
constexpr float outsideHeight = -10.0f;
constexpr float answerReach = 65536.0f;
constexpr int32_t directions[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

bool guiRuns() {
    return WindowManager::hasInstance();
}

WindowBuildingInfo* infoWindow() {
    return guiRuns() ? WindowManager::getInstance()->getBuildingInfoWindow() : nullptr;
}

// The first two numbers of the map script's edge range; a missing number is not a number.
void edgeRange(int32_t bx, int32_t by, int32_t dx, int32_t dy, float& first, float& second) {
    GameMap* map = GameMap::getInstance();
    LuaMutexGuard lock(*map);
    const std::vector<float> range =
        map->luaCall("getNeigborEdgeRange", static_cast<int>(bx), static_cast<int>(by), static_cast<int>(dx),
                     static_cast<int>(dy))
            .toFloatArray();
    first = range.size() > 0 ? range[0] : NAN;
    second = range.size() > 1 ? range[1] : NAN;
}

float groundHeight(float x, float y) {
    return GameMap::hasInstance() ? GameMap::getInstance()->getTerrainHeight(x, y) : outsideHeight;
}
} // namespace actionpavement

float ActionControllerPointHeight::rayHeight(const D3DXVECTOR3& eye, const D3DXVECTOR3& direction, int32_t px,
                                             int32_t pz) {
    const float flat = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (!(flat > 0.0f))
        return NAN;
    const float nx = -direction.x / flat, nz = -direction.z / flat;
    const float num = (eye.x - static_cast<float>(px)) * nx + (eye.z - static_cast<float>(pz)) * nz;
    const float den = -(nx * direction.x + nz * direction.z);
    if (num > actionpavement::rayEpsilon && den > actionpavement::rayEpsilon)
        return eye.y + direction.y * num / den;
    return NAN;
}

float ActionControllerPointHeight::cursorHeight(const Camera* camera, int x, int y) const {
    const Camera* view = renderView ? renderView->getCamera() : camera;
    if (!view || points.empty())
        return NAN;
    int32_t px = 0, pz = 0;
    getPoint(0, px, pz);
    // A ray almost along the plane (looking far up the sky) is held within any height.
    const float reach = actionpavement::answerReach;
    const float ray = rayHeight(view->getPosition(), getCursorRayDirection(x, y), px, pz);
    return std::isnan(ray) ? ray : std::min(std::max(ray, -reach), reach);
}

void ActionControllerPointHeight::onGuiMouseUp(const Camera* camera, int x, int y, int button) {
    const bool first = points.empty();
    ActionControllerPoint::onGuiMouseUp(camera, x, y, button);
    if (first && points.size() == 1) {
        clickHeight = cursorHeight(camera, x, y);
        height = 0;
    }
}

void ActionControllerPointHeight::onMouseMove(const Camera* camera, int x, int y) {
    if (points.size() == 1) {
        const float ray = cursorHeight(camera, x, y);
        // The first ray that meets the plane is the start when the click's ray did not.
        if (std::isnan(clickHeight))
            clickHeight = ray;
        height = std::isnan(ray) ? 0 : static_cast<int32_t>(std::lround(ray - clickHeight));
    }
    ActionController::onMouseMove(camera, x, y);
}

int32_t ActionPavement::anchorOf(float c) {
    const float block = std::round(c * 0.25f - 0.5f) * 4.0f + 2.0f;
    return static_cast<int32_t>(std::round(block));
}

ActionPavement::ActionPavement(int32_t kind) : Action(18), pavementKind(kind) {}

ActionPavement::~ActionPavement() {
    clearPreview();
    card.shown = false;
    help.clear();
    if (actionpavement::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

float ActionPavement::angle() const {
    return static_cast<float>(orientation * 90) * actionpavement::degreesToRadians;
}

bool ActionPavement::cursorPoint(D3DXVECTOR2& out) const {
    return controller && ActionController::pickPoint(controller->cursorX, controller->cursorY, out);
}

void ActionPavement::getAnchorCell(int32_t& ax, int32_t& ay) const {
    D3DXVECTOR2 point(0.0f, 0.0f);
    if (controller && !controller->points.empty())
        point = controller->getWorldPoint(0);
    else if (!cursorPoint(point))
        point = D3DXVECTOR2(0.0f, 0.0f);
    ax = anchorOf(point.x);
    ay = anchorOf(point.y);
}

CellRect ActionPavement::getPavementArea() const {
    int32_t ax = 0, ay = 0;
    getAnchorCell(ax, ay);
    const int32_t w = static_cast<int32_t>(config->width) + 2, l = static_cast<int32_t>(config->length) + 2;
    const int32_t hw = w / 2, hl = l / 2;
    CellRect area;
    area.x0 = ax - hw;
    area.x1 = ax + hw - 1;
    area.y0 = ay - hl;
    area.y1 = ay + hl - 1;
    if (area.x1 - area.x0 != area.y1 - area.y0) {
        QLOG(3) << "Error! Pavement area must be square (" << ax << ", " << ay << ", " << w << ", " << l << ")";
        stopProgram();
    }
    return area;
}

float ActionPavement::getTerrainHeightAtAnchor() const {
    int32_t ax = 0, ay = 0;
    getAnchorCell(ax, ay);
    return actionpavement::groundHeight(static_cast<float>(ax), static_cast<float>(ay));
}

int32_t ActionPavement::getEffectiveHeight() const {
    int64_t sum = baseHeight;
    if (controller && !controller->points.empty())
        if (const auto* c = dynamic_cast<const ActionControllerPointHeight*>(controller.get()))
            sum += c->height;
    // A script's controller height beyond any land is held there, where the sum would overflow.
    const int64_t reach = static_cast<int64_t>(actionpavement::answerReach);
    const int32_t a = static_cast<int32_t>(std::min(std::max(sum, -reach), reach));
    const int32_t v = static_cast<int32_t>(std::round(static_cast<float>(a - 1) * 0.5f));
    int32_t h = std::max(2 * v + 1, pavementKind == 1 ? -1 : 1);
    if (pavementKind == 1 && h < 0) {
        int32_t ax = 0, ay = 0;
        getAnchorCell(ax, ay);
        if (checkPavementNeighbour((ax - 2) / 4, (ay - 2) / 4, -1.0f, orientation))
            h += 2;
    }
    return h;
}

void ActionPavement::showBuildingInfo() {
    config = &GameConfig::getInstance()->getBuildingCfg(configName);
    if (WindowBuildingInfo* info = actionpavement::infoWindow())
        info->setBuilding(*config, 0);
    card = ToolCard{true, GameConfig::getInstance()->getBuildingVisibleName(configName), config->getDescription(),
                    config, config->workersMax};
}

void ActionPavement::installController() {
    lastAnchorX = lastAnchorY = actionpavement::noAnchor;
    lastHeight = INT_MAX;
    auto next = std::make_unique<ActionControllerPointHeight>();
    keepCursor(controller.get(), *next);
    next->onPreview = [this](ActionController& c) { updatePreview(c); };
    next->onPointsChanged = [this] { updateHelp(); };
    setController(std::move(next));
    anchorAccepted = false;
    updateHelp();
}

void ActionPavement::activate() {
    showBuildingInfo();
    installController();
    if (actionpavement::guiRuns())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Building"));
    updateHelp();
}

void ActionPavement::updateHelp() {
    const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
    const std::string rotateKey =
        keys.empty() ? std::string() : Hotkey::getDisplayText(keys[0].key, keys[0].shift, keys[0].alt, keys[0].control);
    const bool held = controller && !controller->points.empty();
    help.clear();
    if (held)
        help.push_back({helpimage::updown, "@set_height_pavement@", ""});
    if (pavementKind == 1 && !held)
        help.push_back({helpimage::left, "@help_action_bld@", ""});
    else
        help.push_back({helpimage::left, "@set_pavement@", ""});
    if (pavementKind == 1)
        help.push_back({helpimage::key, "@help_action_rotate@", rotateKey});
    help.push_back({helpimage::right, "@help_action_cancel@", ""});
}

void ActionPavement::clearPreview() {
    ActionUtils::clearOverlay(ActionRoad::overlayName);
    overlay.clear();
    previewBuilding.reset();
    ActionUtils::clearGrid();
}

void ActionPavement::rebuildPreview(ActionController& c, bool keepRotation) {
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview", [&] {
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        if (!config)
            return;
        int32_t ax = 0, ay = 0;
        getAnchorCell(ax, ay);
        const CellRect area = getPavementArea();
        if (c.points.empty()) {
            if (ax == lastAnchorX && ay == lastAnchorY)
                return;
            lastAnchorX = ax;
            lastAnchorY = ay;
            previewBuilding.reset();
            ++anchorRebuilds;
            if (!keepRotation) {
                std::vector<float> best;
                {
                    GameMap* map = GameMap::getInstance();
                    LuaMutexGuard lock(*map);
                    best = map->luaCall("calcPavementBestHeightAndAngle", static_cast<int>(pavementKind),
                                        static_cast<int>(ax), static_cast<int>(ay))
                               .toFloatArray();
                }
                // Numbers that are none, or beyond any height, are as malformed as a wrong count.
                const auto usable = [](float v) { return std::fabs(v) <= actionpavement::answerReach; };
                if (best.size() == 2 && usable(best[0]) && usable(best[1])) {
                    baseHeight = static_cast<int32_t>(std::floor(best[0]));
                    orientation = ((static_cast<int32_t>(best[1]) % 4) + 4) % 4;
                } else {
                    baseHeight = static_cast<int32_t>(std::ceil(getTerrainHeightAtAnchor()));
                    orientation = 0;
                }
            }
            overlay.clear();
            anchorCheckResult = 0;
            for (int32_t y = area.y0; y <= area.y1; ++y)
                for (int32_t x = area.x0; x <= area.x1; ++x) {
                    const bool ok = checkPavementRect(CellRect{x, y, x, y}, false) == 0 &&
                                    BuildPlaceChecker::PavementPlace(true).evaluateCell(area, x, y, {}, {}, false) == 0;
                    if (!ok)
                        anchorCheckResult = 3;
                    CellOverlay::appendCell(overlay, x, y, ok ? CellOverlay::yellow : CellOverlay::red,
                                            CellOverlay::layoutWhole);
                }
            if (!CellOverlay::cellOnLand(area.x0, area.y0) || !CellOverlay::cellOnLand(area.x1, area.y1))
                anchorCheckResult = 3;
            ActionUtils::showOverlay(ActionRoad::overlayName, overlay, ActionUtils::gridTexture);
            using actionpavement::gridMargin;
            ActionUtils::drawGrid(D3DXVECTOR2(static_cast<float>(area.x0 - gridMargin), static_cast<float>(area.y0 - gridMargin)),
                                  D3DXVECTOR2(static_cast<float>(area.x1 + gridMargin), static_cast<float>(area.y1 + gridMargin)),
                                  true);
            updateBuildingPreview();
            return;
        }
        if (anchorCheckResult != 0)
            return;
        const int32_t h = getEffectiveHeight();
        if (h == lastHeight)
            return;
        lastHeight = h;
        updateBuildingPreview();
        HeightPavementTransform transform(area, static_cast<float>(h), orientation, pavementKind, false);
        overlay.clear();
        for (int32_t y = area.y0; y <= area.y1; ++y)
            for (int32_t x = area.x0; x <= area.x1; ++x) {
                if (!CellOverlay::cellOnLand(x, y))
                    continue;
                const float corners[4] = {
                    transform.apply(x, y, actionpavement::groundHeight(static_cast<float>(x), static_cast<float>(y))),
                    transform.apply(x + 1, y, actionpavement::groundHeight(static_cast<float>(x + 1), static_cast<float>(y))),
                    transform.apply(x + 1, y + 1,
                                    actionpavement::groundHeight(static_cast<float>(x + 1), static_cast<float>(y + 1))),
                    transform.apply(x, y + 1, actionpavement::groundHeight(static_cast<float>(x), static_cast<float>(y + 1)))};
                CellOverlay::appendCell(overlay, x, y, CellOverlay::yellow, CellOverlay::layoutWhole, corners);
            }
        ActionUtils::showOverlay(ActionRoad::overlayName, overlay, ActionUtils::gridTexture);
    });
}

void ActionPavement::updateBuildingPreview() {
    guardedStep(QNL_HERE, "ActionPavement::updateBuildingPreview", [&] {
        int32_t ax = 0, ay = 0;
        getAnchorCell(ax, ay);
        const CellRect area = getPavementArea();
        const int32_t h = getEffectiveHeight();
        previewBuilding.reset();
        const D3DXVECTOR2 at(static_cast<float>(ax), static_cast<float>(ay));
        previewBuilding = GameMap::getInstance()->newBuilding(configName, at, angle(), static_cast<int32_t>(config->width),
                                                              static_cast<int32_t>(config->length), 0);
        if (!previewBuilding)
            QLOG_STOP << "Can't create pavement";
        Building& preview = *previewBuilding;
        preview.setCurrentState(BUILDING_BUILT);
        preview.setBuildTime(preview.getBuildTimeMax());
        {
            LuaMutexGuard lock(preview);
            preview.luaCall("setSettings", static_cast<unsigned>(pavementKind),
                            static_cast<float>(h) - getTerrainHeightAtAnchor(),
                            static_cast<unsigned>(calcPavementDepth(static_cast<float>(h), area)), true);
        }
        preview.setPos(at);
        preview.initBuilding();
        preview.updateModel();
        preview.cleanupLights();
        preview.preRender();
    });
}

bool ActionPavement::checkAnchor() {
    int32_t ax = 0, ay = 0;
    getAnchorCell(ax, ay);
    BuildingArea footprint;
    const bool inMap = GameMap::getInstance()->isBuildingAreaInMap(
        D3DXVECTOR2(static_cast<float>(ax), static_cast<float>(ay)), config, angle(),
        static_cast<int32_t>(config->width), static_cast<int32_t>(config->length), &footprint);
    return inMap && checkPavementRect(getPavementArea(), true) == 0;
}

void ActionPavement::rotate() {
    if (pavementKind != 1)
        return;
    orientation = (orientation + 1) % 4;
    clearPreview();
    lastAnchorX = lastAnchorY = actionpavement::noAnchor;
    lastHeight = INT_MAX;
    if (controller)
        rebuildPreview(*controller, true);
}

bool ActionPavement::process() {
    if (!controller)
        return false;
    if (controller->cancelled) {
        finished = true;
        return false;
    }
    if (!config)
        return false;
    if (controller->points.size() == 1) {
        if (!anchorAccepted) {
            if (checkAnchor())
                anchorAccepted = true;
            else
                installController();
        }
        return false;
    }
    // Clicks beyond the second (faster than the frames) build the same pavement.
    if (controller->points.size() < 2)
        return false;
    // Both clicks came within one frame: the block is tested now, before anything is built.
    if (!anchorAccepted && !checkAnchor()) {
        installController();
        return false;
    }
    int32_t ax = 0, ay = 0;
    getAnchorCell(ax, ay);
    const CellRect area = getPavementArea();
    const int32_t h = getEffectiveHeight();
    const float terrain = getTerrainHeightAtAnchor();
    // The scripts learn the block's height from its preview: a second click that came before
    // any preview of this height makes one first, so the ground is shaped to the height laid.
    if (h != lastHeight)
        updateBuildingPreview();
    HeightPavementTransform transform(area, static_cast<float>(h), orientation, pavementKind, false);
    std::vector<TerramorphingCell> cells;
    calcTerramorphingWorkRect(area.x0, area.y0, area.x1, area.y1, &transform, &cells);
    clearPreview();
    GameMap* map = GameMap::getInstance();
    const D3DXVECTOR2 at(static_cast<float>(ax), static_cast<float>(ay));
    const std::shared_ptr<Building> b = map->createBuilding(configName, at, angle(), 0, 0, 0, &cells);
    if (b) {
        {
            LuaMutexGuard lock(*b);
            b->luaCall("setSettings", static_cast<unsigned>(pavementKind), static_cast<float>(h) - terrain,
                       static_cast<unsigned>(calcPavementDepth(static_cast<float>(h), area)), false);
            b->luaCall("onCreate");
        }
        alignSharedTerramorphing(*b);
        map->emitBuildDust(static_cast<float>(b->getWidthDefault()), static_cast<float>(b->getLengthDefault()),
                           b->getAngle(), b->getPos().x, b->getPos().y);
        if (WindowLogs* logs = WindowLogs::getInstance()) {
            const std::string text = localize(GameConfig::getInstance()->getBuildingVisibleName(configName)) +
                                     localize("@log_new_bld@");
            const D3DXVECTOR2 pos = b->getPos();
            logs->addLog(wideToUtf16(utf8ToWide(text)), LOG_INFO, LOG_COLOR_NORMAL, &pos, 0);
        }
    }
    showBuildingInfo();
    installController();
    return b != nullptr;
}

int32_t checkPavementRect(const CellRect& rect, bool testCellTypes) {
    if (!GameMap::hasInstance() || !GameMap::getInstance()->getLandscape())
        return 2;
    const BuildPlaceChecker::PavementPlace place(testCellTypes);
    for (int32_t y = rect.y0; y <= rect.y1; ++y)
        for (int32_t x = rect.x0; x <= rect.x1; ++x)
            if (!CellOverlay::cellOnLand(x, y) || place.evaluateCell(rect, x, y, {}, {}, false) != 0)
                return 3;
    return 0;
}

uint32_t calcPavementDepth(float height, const CellRect& area) {
    float lowest = height;
    for (int32_t x = area.x0; x <= area.x1; ++x)
        for (int32_t y = area.y0; y <= area.y1; ++y)
            lowest = std::min(actionpavement::groundHeight(static_cast<float>(x), static_cast<float>(y)), lowest);
    return static_cast<uint32_t>(std::ceil(height - lowest));
}

bool checkPavementNeighbour(int32_t bx, int32_t by, float h, int32_t rotation) {
    const int32_t q = rotation % 4;
    if (q < 0) {
        QLOG(3) << "Error: wrong pavement angle";
        stopProgram();
    }
    const int32_t dx = actionpavement::directions[q][0], dy = actionpavement::directions[q][1];
    GameMap* map = GameMap::getInstance();
    if (map->hasPavement(bx - dx, by - dy))
        return true;
    float first = 0.0f, second = 0.0f;
    if (!(h < 0.0f)) {
        actionpavement::edgeRange(bx, by, -dx, -dy, first, second);
        // A missing number counts as meeting the edge.
        if (!(first > h))
            return true;
    }
    if (map->hasPavement(bx + dx, by + dy))
        return false;
    actionpavement::edgeRange(bx, by, dx, dy, first, second);
    return !(h + 2.0f >= second + 0.2f);
}

void digOutPavement(Building& building) {
    const BuildingArea& footprint = building.area;
    const CellRect area{footprint.x0 - 1, footprint.y0 - 1, footprint.x1 + 1, footprint.y1 + 1};
    if (footprint.x1 - footprint.x0 != footprint.y1 - footprint.y0) {
        QLOG(3) << "Error! Pavement area must be square (" << footprint.x0 << ", " << footprint.y0 << "; "
                << footprint.x1 << ", " << footprint.y1 << " | " << building.getPos().x << " " << building.getPos().y
                << " " << building.getWidthDefault() << " " << building.getLengthDefault() << " "
                << building.getAngle() << ")";
        // A script's dig-out of a building that is no square pavement shapes nothing.
        return;
    }
    const float h = std::floor(building.getPos3D().y);
    const int32_t rotation = static_cast<int32_t>(std::round(building.getAngle() * 0.6366183f));
    HeightPavementTransform transform(area, h, rotation, 1, true);
    std::vector<TerramorphingCell> cells;
    calcTerramorphingWorkRect(area.x0, area.y0, area.x1, area.y1, &transform, &cells);
    building.setTerramorphing(&cells);
}

void alignSharedTerramorphing(Building& self) {
    bool selfChanged = false;
    const ObjectList<Building> buildings = GameMap::getInstance()->getBuildings();
    for (const std::shared_ptr<Building>& other : buildings) {
        if (!other || other.get() == &self)
            continue;
        bool otherChanged = false;
        for (TerramorphingCell& cell : other->terramorphingCells) {
            if (!self.area.containCell(cell.x, cell.y))
                continue;
            for (TerramorphingCell& own : self.terramorphingCells) {
                if (own.x != cell.x || own.y != cell.y)
                    continue;
                if (!(own.targetHeight == cell.targetHeight)) {
                    const float lower = own.targetHeight < cell.targetHeight ? own.targetHeight : cell.targetHeight;
                    own.targetHeight = cell.targetHeight = lower;
                    otherChanged = selfChanged = true;
                }
                break;
            }
        }
        if (otherChanged) {
            const std::vector<TerramorphingCell> cells = other->terramorphingCells;
            other->setTerramorphing(&cells);
        }
    }
    if (selfChanged) {
        const std::vector<TerramorphingCell> cells = self.terramorphingCells;
        self.setTerramorphing(&cells);
    }
}

} // namespace QNL
