#include "game/actions/ActionBrushTerramorphing.h"

#include "game/actions/ActionUtils.h"
#include "game/actions/TerramorphingOverlay.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/HeightTransform.h"
#include "game/ui/WindowManager.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace QNL {

namespace brushterramorphing {
constexpr int32_t noCell = -1000;
constexpr float gridMargin = 7.0f;
constexpr float changeLimit = 0.0001f;
constexpr size_t heightPicked = 2;
constexpr size_t painting = 3;
// The status of a patch whose preview has not run yet.
constexpr int32_t notJudged = terramorphing::noLandscape;

bool guiRuns() {
    return WindowManager::hasInstance();
}

void widen(CellRect& rect, const CellRect& by) {
    rect.x0 = std::min(rect.x0, by.x0);
    rect.y0 = std::min(rect.y0, by.y0);
    rect.x1 = std::max(rect.x1, by.x1);
    rect.y1 = std::max(rect.y1, by.y1);
}
} // namespace brushterramorphing

ActionBrushTerramorphing::ActionBrushTerramorphing(int32_t mode) : Action(12), brushMode(mode) {}

ActionBrushTerramorphing::~ActionBrushTerramorphing() {
    clearPreview();
    card.shown = false;
    help.clear();
    if (brushterramorphing::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

bool ActionBrushTerramorphing::pickCursor(D3DXVECTOR2& out) const {
    return ActionUtils::getCursorPoint(out);
}

void ActionBrushTerramorphing::wireController() {
    ActionController* c = setController(std::make_unique<ActionControllerClicks>(4, true));
    c->onPreview = [this](ActionController& controller) { updatePreview(controller); };
    c->onPointsChanged = [this] { onPointsChanged(); };
}

void ActionBrushTerramorphing::activate() {
    wireController();
    if (brushterramorphing::guiRuns())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Terramorphing_brush_align"));
    onPointsChanged();
}

float ActionBrushTerramorphing::getRangeRadius() const {
    return controller && controller->points.size() >= brushterramorphing::heightPicked ? brushRadius : 0.0f;
}

void ActionBrushTerramorphing::getRangeCenter(float& x, float& z) const {
    D3DXVECTOR2 point;
    if (!pickCursor(point))
        point = D3DXVECTOR2(0.0f, 0.0f);
    x = point.x;
    z = point.y;
}

void ActionBrushTerramorphing::getRangeColor(float& r, float& g, float& b, float& a) const {
    r = 0.0f;
    g = 1.0f;
    b = 0.0f;
    a = 0.0f;
}

CellRect ActionBrushTerramorphing::stampBrush() {
    D3DXVECTOR2 p;
    if (!pickCursor(p))
        return CellRect{};
    const int32_t cx = static_cast<int32_t>(p.x), cz = static_cast<int32_t>(p.y);
    CellRect rect{cx, cz, cx, cz};
    const float r = getRangeRadius(), r2 = r * r;
    const int32_t reach = static_cast<int32_t>(std::ceil(r));
    for (int32_t x = cx - reach; x <= cx + reach; ++x)
        for (int32_t z = cz - reach; z <= cz + reach; ++z) {
            const float dx = static_cast<float>(x) + 0.5f - p.x, dz = static_cast<float>(z) + 0.5f - p.y;
            if (dx * dx + dz * dz > r2)
                continue;
            brushVertices.insert(BuildPlaceChecker::vertexIndex(x, z));
            brushVertices.insert(BuildPlaceChecker::vertexIndex(x + 1, z));
            brushVertices.insert(BuildPlaceChecker::vertexIndex(x + 1, z + 1));
            brushVertices.insert(BuildPlaceChecker::vertexIndex(x, z + 1));
            brushterramorphing::widen(rect, CellRect{x - 1, z - 1, x + 1, z + 1});
        }
    return rect;
}

void ActionBrushTerramorphing::showHelp(const char* image, const char* firstText) {
    help = {{image, firstText, ""}, {"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""}};
}

void ActionBrushTerramorphing::onPointsChanged() {
    const size_t n = controller ? controller->points.size() : 0;
    if (n == brushterramorphing::heightPicked) {
        D3DXVECTOR2 point;
        if (pickCursor(point)) {
            pickedHeight = GameMap::getInstance()->getHeightMap().getHeight(point.x, point.y);
            showHelp("GameSkin1/ButtonHelp_left", "@help_action_ter_start@");
            return;
        }
        // Start again; the controller is calling us, so it is emptied rather than replaced.
        controller->points.clear();
        controller->completed = false;
    }
    if (controller && controller->points.size() >= brushterramorphing::painting) {
        if (controller->points.size() == brushterramorphing::painting) {
            clearPreview();
            paintedArea = stampBrush();
            // A new patch is applied only on the judgement of its own preview.
            checkStatus = brushterramorphing::notJudged;
        }
        showHelp("GameSkin1/ButtonHelp_arrows", "@help_action_ter_end@");
        return;
    }
    paintedArea = CellRect{};
    clearPreview();
    card = cardFor("ter_brush_align");
    showHelp("GameSkin1/ButtonHelp_left", "@help_action_ter_get_height@");
}

void ActionBrushTerramorphing::clearPreview() {
    brushVertices.clear();
    lastCursorX = lastCursorY = brushterramorphing::noCell;
    placeOverlay.clear();
    gridOverlay.clear();
    ActionUtils::clearOverlay(terramorphing::overlayName);
    ActionUtils::clearGrid();
}

void ActionBrushTerramorphing::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionBrushTerramorphing.updatePreview", [&] {
        if (c.cancelled || c.completed) {
            clearPreview();
            return;
        }
        if (c.points.size() < brushterramorphing::heightPicked)
            return;
        D3DXVECTOR2 point;
        if (!pickCursor(point))
            return;
        const int32_t cx = static_cast<int32_t>(point.x), cy = static_cast<int32_t>(point.y);
        if (cx == lastCursorX && cy == lastCursorY)
            return;
        lastCursorX = cx;
        lastCursorY = cy;
        const CellRect s = stampBrush();
        const float m = brushterramorphing::gridMargin;
        gridOverlay.clear();
        ActionUtils::collectGrid(gridOverlay, D3DXVECTOR2(static_cast<float>(s.x0) - m, static_cast<float>(s.y0) - m),
                                 D3DXVECTOR2(static_cast<float>(s.x1) + m, static_cast<float>(s.y1) + m), true);
        ActionUtils::showOverlay(ActionUtils::gridOverlayName, gridOverlay);
        if (c.points.size() < brushterramorphing::painting)
            return;
        brushterramorphing::widen(paintedArea, s);
        std::unique_ptr<HeighTransform> transform;
        if (brushMode == 0)
            transform = std::make_unique<HeightTransform>(paintedArea, pickedHeight);
        placeOverlay.clear();
        checkStatus = fillBuildingOverlay(placeOverlay, paintedArea,
                                          BuildPlaceChecker::TerramorphingPlace(&brushVertices, true), transform.get());
        ++previewRebuilds;
        terramorphing::showOverlay(terramorphing::overlayName, placeOverlay, terramorphing::overlayTexture);
    });
}

bool ActionBrushTerramorphing::process() {
    if (!gestureCompleted())
        return false;
    bool applied = false;
    const BuildPlaceChecker::TerramorphingPlace checker(&brushVertices, true);
    if (checkStatus == terramorphing::areaOk)
        checkStatus = checkPlaceCells(paintedArea, checker);
    if (checkStatus == terramorphing::areaOk) {
        std::unique_ptr<HeighTransform> transform;
        if (brushMode == 0)
            transform = std::make_unique<HeightTransform>(paintedArea, pickedHeight);
        std::vector<TerramorphingCell> cells;
        const CellRect& a = paintedArea;
        for (int32_t y = a.y0; y <= a.y1 + 1; ++y)
            for (int32_t x = a.x0; x <= a.x1 + 1; ++x) {
                const float old = HeighTransform::getStoredHeight(x, y);
                const float next = transform && checker.checkCell(x, y) ? transform->apply(x, y, old) : old;
                if (std::fabs(next - old) > brushterramorphing::changeLimit)
                    cells.push_back(TerramorphingCell{next, old, 0.0f, x, y});
            }
        if (!cells.empty()) {
            const int32_t w = a.x1 - a.x0 + 1, l = a.y1 - a.y0 + 1;
            const D3DXVECTOR2 centre(static_cast<float>(w) * 0.5f + static_cast<float>(a.x0),
                                     static_cast<float>(l) * 0.5f + static_cast<float>(a.y0));
            GameMap::getInstance()->createTerramorphingArea(centre, w, l, cells);
            applied = true;
        }
    }
    wireController();
    onPointsChanged();
    return applied;
}

} // namespace QNL
