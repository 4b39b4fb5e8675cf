#include "game/actions/ActionTerramorphing.h"

#include "game/actions/ActionControllerArea3D.h"
#include "game/actions/ActionSizableBuilding.h"
#include "game/actions/ActionUtils.h"
#include "game/actions/TerramorphingOverlay.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeightFlattenGroundTransform.h"
#include "game/terrain/HeightFlattenSlopeTransform.h"
#include "game/terrain/HeightHillTransform.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/HeightRampTransform.h"
#include "game/terrain/HeightVerticalTransform.h"
#include "game/ui/WindowBuildingInfo.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Window.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace QNL {

namespace terrainshaping {
constexpr int32_t noCell = -1000;
constexpr int32_t minimumSide = 4;
constexpr float gridMargin = 7.0f;
constexpr float changeLimit = 0.0001f;
constexpr float forceHeight = 1000.0f;
constexpr float labelLift = 0.5f;

struct ModeTexts {
    const char* key;
    const char* action;
    const char* icon;
};
constexpr ModeTexts modeTexts[] = {
    {"ter_flatten_slope", "Terramorphing_flatten_slope", "GameSkin1/iconterra_flattenslope"},
    {"ter_up", "Terramorphing_up", "GameSkin1/iconterra_up_area"},
    {"ter_ramp", "Terramorphing_ramp", "GameSkin1/iconterra_ramp"},
    {"ter_hill", "Terramorphing_hill", "GameSkin1/iconterra_up_point"},
    {"ter_flatten_ground", "Terramorphing_flatten_ground", "GameSkin1/iconterra_flattenground"},
};

const ModeTexts& textsOf(int32_t mode) {
    return mode >= 0 && mode <= 4 ? modeTexts[mode] : modeTexts[0];
}

bool guiRuns() {
    return WindowManager::hasInstance();
}

// The building information window the area's size, builders, work and verdict show in.
WindowBuildingInfo* infoWindow() {
    WindowBuildingInfo* info = guiRuns() ? WindowManager::getInstance()->getBuildingInfoWindow() : nullptr;
    return info && info->getRoot() ? info : nullptr;
}

uint32_t param(const char* name) {
    return GameConfig::getInstance()->params.getUint(name);
}

int32_t sign(int32_t v) {
    return v < 0 ? -1 : 1;
}

void appendQuad(std::vector<OverlayVertex>& out, int32_t x, int32_t y, const float h[4], uint32_t colour, float u0,
                float u1, float v0, float v1) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    out.push_back({fx, h[0], fy, colour, u0, v0});
    out.push_back({fx + 1.0f, h[1], fy, colour, u1, v0});
    out.push_back({fx + 1.0f, h[2], fy + 1.0f, colour, u1, v1});
    out.push_back({fx, h[0], fy, colour, u0, v0});
    out.push_back({fx + 1.0f, h[2], fy + 1.0f, colour, u1, v1});
    out.push_back({fx, h[3], fy + 1.0f, colour, u0, v1});
}
} // namespace terrainshaping

ActionTerramorphing::ActionTerramorphing(int32_t mode) : Action(12), mode(mode) {}

ActionTerramorphing::~ActionTerramorphing() {
    clearPreview();
    card.shown = false;
    help.clear();
    if (terrainshaping::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

bool ActionTerramorphing::cursorCell(int32_t& x, int32_t& y) const {
    return ActionUtils::getCursorCell(x, y);
}

const char* ActionTerramorphing::textKey() const {
    return terrainshaping::textsOf(mode).key;
}

void ActionTerramorphing::wireController() {
    ActionController* c = setController(std::make_unique<ActionControllerArea3D>());
    c->onPreview = [this](ActionController& controller) { updatePreview(controller); };
    c->onCameraMoved = [this] { resetLastHeight(); };
    c->onPointsChanged = [this] { updateHelp(); };
}

void ActionTerramorphing::activate() {
    wireController();
    panel.builders = 1;
    if (WindowBuildingInfo* info = terrainshaping::infoWindow())
        info->setBuildingInfo(terrainshaping::textsOf(mode).icon, 1, "Terramorphing", {}, 0, 0);
    if (terrainshaping::guiRuns())
        GUI::Manager::getInstance()->setCursor(
            GameConfig::getInstance()->getCursorIcon(terrainshaping::textsOf(mode).action));
    updateHelp();
}

CellRect ActionTerramorphing::makeArea(int32_t x, int32_t y) const {
    using namespace terrainshaping;
    const bool held = controller && !controller->points.empty();
    int32_t sx = x, sy = y;
    if (held)
        controller->getPoint(0, sx, sy);
    const int32_t dx = x - sx, dy = y - sy;
    const int32_t most = std::max<int32_t>(static_cast<int32_t>(param("terramorphingSizeMax")), 1);
    const int32_t sizeX = std::min(std::max(std::abs(dx) + 1, minimumSide), most);
    const int32_t sizeY = std::min(std::max(std::abs(dy) + 1, minimumSide), most);
    const int32_t fx = held ? sx + (sizeX - 1) * sign(dx) : sx;
    const int32_t fy = held ? sy + (sizeY - 1) * sign(dy) : sy;
    return CellRect{std::min(sx, fx), std::min(sy, fy), std::max(sx, fx), std::max(sy, fy)};
}

std::unique_ptr<HeighTransform> ActionTerramorphing::makeTransform(const CellRect& area, float value) const {
    switch (mode) {
    case FlattenSlope:
        return std::make_unique<HeightFlattenSlopeTransform>(area, value, axis);
    case Up:
        return std::make_unique<HeightVerticalTransform>(area, value, axis);
    case Ramp:
        return std::make_unique<HeightRampTransform>(area, value, axis);
    case Hill:
        return std::make_unique<HeightHillTransform>(area, value, axis);
    case FlattenGround:
        return std::make_unique<HeightFlattenGroundTransform>(area, value, axis);
    default:
        return nullptr;
    }
}

int32_t ActionTerramorphing::checkArea(const CellRect& area) {
    return checkPlaceCells(area, BuildPlaceChecker::TerramorphingPlace(nullptr, true));
}

uint32_t ActionTerramorphing::estimateWork(const CellRect& area, HeighTransform* transform, float& topHeight) {
    float below = 0.0f, above = 0.0f;
    topHeight = 0.0f;
    for (int32_t y = area.y0; y <= area.y1 + 1; ++y)
        for (int32_t x = area.x0; x <= area.x1 + 1; ++x) {
            const float old = HeighTransform::getStoredHeight(x, y);
            const float next = transform ? transform->apply(x, y, old) : old;
            topHeight = std::max(topHeight, next);
            float under = 0.0f, over = 0.0f;
            splitRangeAtZero(old, next, under, over);
            below += under;
            above += over;
        }
    const GameParams& params = GameConfig::getInstance()->params;
    const float work = params.getFloat("terramorphingWorkPerMeter") * above +
                       params.getFloat("terramorphingWorkUnderwaterPerMeter") * below;
    // A work beyond the count (a cursor height far up the sky, a mod's huge rate) is the most it holds.
    if (!(work > 0.0f))
        return 0u;
    return work < 4294967296.0f ? static_cast<uint32_t>(work) : std::numeric_limits<uint32_t>::max();
}

void ActionTerramorphing::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionTerramorphing.updatePreview", [&] {
        using namespace terrainshaping;
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        if (c.points.size() < 2) {
            int32_t cx = 0, cy = 0;
            if (!cursorCell(cx, cy))
                return;
            const CellRect area = makeArea(cx, cy);
            if (cx != lastCursorX || cy != lastCursorY) {
                lastCursorX = cx;
                lastCursorY = cy;
                axis = (area.x1 - area.x0) > (area.y1 - area.y0) ? 0 : 1;
                placeOverlay.clear();
                areaState = fillBuildingOverlay(placeOverlay, area, BuildPlaceChecker::TerramorphingPlace(nullptr, true),
                                                nullptr);
                terramorphing::showOverlay(terramorphing::overlayName, placeOverlay, terramorphing::overlayTexture);
                if (c.points.size() == 1 && mode == Ramp)
                    drawRampArrows(area, nullptr);
            }
            gridOverlay.clear();
            ActionUtils::collectGrid(
                gridOverlay,
                D3DXVECTOR2(static_cast<float>(area.x0) - gridMargin, static_cast<float>(area.y0) - gridMargin),
                D3DXVECTOR2(static_cast<float>(area.x1) + gridMargin, static_cast<float>(area.y1) + gridMargin), true);
            ActionUtils::showOverlay(ActionUtils::gridOverlayName, gridOverlay);
            if (c.points.size() == 1)
                showAreaInfo(area, 0, nullptr);
            return;
        }
        if (areaState != terramorphing::areaOk)
            return;
        const float h = static_cast<ActionControllerArea3D&>(c).height;
        if (std::fabs(h - lastHeight) < changeLimit)
            return;
        lastHeight = h;
        int32_t px = 0, py = 0;
        c.getPoint(1, px, py);
        const CellRect area = makeArea(px, py);
        std::unique_ptr<HeighTransform> transform = makeTransform(area, h);
        placeOverlay.clear();
        fillBuildingOverlay(placeOverlay, area, BuildPlaceChecker::TerramorphingPlace(nullptr, false), transform.get());
        terramorphing::showOverlay(terramorphing::overlayName, placeOverlay, terramorphing::overlayTexture);
        if (mode == Ramp)
            drawRampArrows(area, transform.get());
        float top = 0.0f;
        const uint32_t work = estimateWork(area, transform.get(), top);
        ++heightPreviews;
        showAreaInfo(area, work, &top);
    });
}

void ActionTerramorphing::showAreaInfo(const CellRect& area, uint32_t work, const float* topHeight) {
    panel.shown = true;
    panel.infoShown = areaState != terramorphing::areaOk;
    panel.infoText = panel.infoShown ? "@bld_bad_place@" : "";
    panel.infoColour = panel.infoShown ? "FFFF8080" : "";
    const int32_t w = area.x1 - area.x0 + 1, l = area.y1 - area.y0 + 1;
    const uint32_t cells = static_cast<uint32_t>(std::max(1, w * l));
    const uint32_t perBuilder = terrainshaping::param("terramorphingCellsPerBuilder");
    panel.builders = ActionSizableBuilding::unitsForCells(cells, perBuilder);
    panel.width = w;
    panel.length = l;
    panel.work = work;
    const float cx = static_cast<float>(area.x0) + static_cast<float>(w) * 0.5f;
    const float cy = static_cast<float>(area.y0) + static_cast<float>(l) * 0.5f;
    const float h = topHeight ? *topHeight : GameMap::getInstance()->getHeightMap().getHeight(cx, cy);
    panel.anchor = D3DXVECTOR3(cx, h + terrainshaping::labelLift, cy);
    if (WindowBuildingInfo* info = terrainshaping::infoWindow()) {
        info->getRoot()->show();
        if (panel.infoShown)
            info->showInfoFrame(utf8ToWide(panel.infoText), panel.infoColour);
        else
            info->hideInfoFrame();
        info->setAmount(static_cast<int>(panel.builders));
        info->setSize(static_cast<uint32_t>(w), static_cast<uint32_t>(l));
        info->setResources({}, 0, work);
        info->showAt(panel.anchor);
    }
    card = cardFor(textKey());
}

void ActionTerramorphing::drawRampArrows(const CellRect& area, HeighTransform* transform) {
    const auto height = [&](int32_t x, int32_t y) {
        const float stored = HeighTransform::getStoredHeight(x, y);
        return transform ? transform->apply(x, y, stored) : stored;
    };
    const bool alongX = axis == 0 || axis == 2;
    float a = 0.0f, b = 0.0f;
    if (alongX) {
        for (int32_t y = area.y0; y <= area.y1; ++y) {
            a += height(area.x0, y);
            b += height(area.x1, y);
        }
    } else {
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            a += height(x, area.y0);
            b += height(x, area.y1);
        }
    }
    const float u = alongX ? (a > b ? 0.75f : 0.5f) : (a > b ? 0.375f : 0.625f);
    rampOverlay.clear();
    const auto quad = [&](int32_t x, int32_t y) {
        const float h[4] = {height(x, y), height(x + 1, y), height(x + 1, y + 1), height(x, y + 1)};
        terrainshaping::appendQuad(rampOverlay, x, y, h, rampArrowColour, u, u + 0.125f, 0.0f, 0.125f);
    };
    if (alongX) {
        for (int32_t y = area.y0; y <= area.y1; ++y) {
            quad(area.x0, y);
            quad(area.x1, y);
        }
    } else {
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            quad(x, area.y0);
            quad(x, area.y1);
        }
    }
    ActionUtils::showOverlay(rampOverlayName, rampOverlay);
}

bool ActionTerramorphing::process() {
    if (!controller)
        return false;
    if (controller->points.size() >= 2 && areaState != terramorphing::areaOk) {
        wireController();
        updateHelp();
        return false;
    }
    if (!gestureCompleted())
        return false;
    bool requested = false;
    const float h = static_cast<ActionControllerArea3D&>(*controller).height;
    int32_t px = 0, py = 0;
    controller->getPoint(1, px, py);
    const CellRect area = makeArea(px, py);
    areaState = checkArea(area);
    if (areaState == terramorphing::areaOk) {
        std::unique_ptr<HeighTransform> transform = makeTransform(area, h);
        std::vector<TerramorphingCell> cells;
        for (int32_t y = area.y0; y <= area.y1 + 1 && transform; ++y)
            for (int32_t x = area.x0; x <= area.x1 + 1; ++x) {
                const float old = HeighTransform::getStoredHeight(x, y);
                const float next = transform->apply(x, y, old);
                if (std::fabs(next - old) > terrainshaping::changeLimit)
                    cells.push_back(TerramorphingCell{next, old, 0.0f, x, y});
            }
        if (!cells.empty()) {
            const int32_t w = area.x1 - area.x0 + 1, l = area.y1 - area.y0 + 1;
            GameMap::getInstance()->createTerramorphingArea(
                D3DXVECTOR2(static_cast<float>(area.x0) + static_cast<float>(w) * 0.5f,
                            static_cast<float>(area.y0) + static_cast<float>(l) * 0.5f),
                w, l, cells);
            requested = true;
        }
    }
    wireController();
    updateHelp();
    return requested;
}

void ActionTerramorphing::rotate() {
    axis = axis + 1 >= 4 ? 0 : axis + 1;
    clearPreview();
    lastCursorX = lastCursorY = terrainshaping::noCell;
    lastHeight = terrainshaping::forceHeight;
    if (controller)
        updatePreview(*controller);
}

void ActionTerramorphing::updateHelp() {
    const size_t n = controller ? controller->points.size() : 0;
    const HelpLine cancel{"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""};
    if (n == 0) {
        clearPreview();
        card = cardFor(textKey());
        help = {{"GameSkin1/ButtonHelp_left", "@help_action_ter_start@", ""}, cancel};
    } else if (n == 1) {
        // The held corner makes the area: the next preview judges it, also on the same cell.
        lastCursorX = lastCursorY = terrainshaping::noCell;
        help = {{"GameSkin1/ButtonHelp_arrows", "@help_action_ter_end@", ""}, cancel};
    } else {
        help = {{"GameSkin1/ButtonHelp_updown", "@help_action_ter_strength@", ""},
                {"GameSkin1/ButtonHelp_left", "@help_action_ter_create@", ""}};
        if (mode == Ramp)
            help.push_back({"GameSkin1/ButtonHelp_n", "@help_action_ter_rotate@", "R"});
        help.push_back(cancel);
    }
}

void ActionTerramorphing::clearPreview() {
    lastCursorX = lastCursorY = terrainshaping::noCell;
    placeOverlay.clear();
    rampOverlay.clear();
    gridOverlay.clear();
    ActionUtils::clearOverlay(terramorphing::overlayName);
    ActionUtils::clearOverlay(rampOverlayName);
    panel.shown = false;
    if (WindowBuildingInfo* info = terrainshaping::infoWindow())
        info->getRoot()->hide();
    ActionUtils::clearGrid();
}

} // namespace QNL
