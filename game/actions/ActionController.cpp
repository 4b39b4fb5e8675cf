#include "game/actions/ActionController.h"

#include "game/app/Brackenmoor.h"
#include "game/map/GameMap.h"
#include "game/ui/LandscapePick.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/gui/InputManager.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace QNL {

namespace actioncontroller {
std::atomic<uint64_t> liveControllers{0};
constexpr float clickDragLimit = 3.0f;
constexpr int primaryGuiButton = 0;
} // namespace actioncontroller

ActionController::ActionController(int requiredPoints) : requiredPoints(requiredPoints) {
    actioncontroller::liveControllers.fetch_add(1);
}

ActionController::~ActionController() {
    actioncontroller::liveControllers.fetch_sub(1);
}

uint64_t ActionController::liveCount() {
    return actioncontroller::liveControllers.load(std::memory_order_relaxed);
}

int ActionController::secondaryDeviceButton() {
    return mouseRightHanded ? 1 : 0;
}

bool ActionController::pickPoint(int x, int y, D3DXVECTOR2& out) {
    if (!GameMap::hasInstance())
        return false;
    D3DXVECTOR3 point;
    if (!pickLandscapePoint(point, GameMap::getInstance()->getLandscape(), x, y))
        return false;
    out = D3DXVECTOR2(point.x, point.z);
    return true;
}

void ActionController::update() {
    if (onCameraMoved)
        onCameraMoved();
    changed = true;
}

void ActionController::onMouseMove(const Camera*, int x, int y) {
    const bool held = InputManager::getInstance()->mouseButtons[secondaryDeviceButton()] != 0;
    if (held != secondaryHeld) {
        secondaryHeld = held;
        if (!held)
            dragDistance = D3DXVECTOR2(0.0f, 0.0f);
    }
    if (secondaryHeld) {
        dragDistance.x += static_cast<float>(std::abs(x - cursorX));
        dragDistance.y += static_cast<float>(std::abs(y - cursorY));
    }
    cursorX = x;
    cursorY = y;
    changed = true;
}

void ActionController::onGuiMouseUp(const Camera*, int, int, int) {
    changed = true;
}

void ActionController::onGuiMouseDown(const Camera*, int, int, int) {
    changed = true;
}

void ActionController::onMouseUp(const Camera*, int, int, int button) {
    releaseStep(button);
}

void ActionController::onRawMouseDown(const Camera*, int x, int y, int button) {
    // A secondary press starts its drag afresh from where it was pressed (a new controller
    // has not seen the cursor yet).
    if (button == secondaryDeviceButton()) {
        cursorX = x;
        cursorY = y;
        dragDistance = D3DXVECTOR2(0.0f, 0.0f);
        secondaryHeld = true;
    }
    changed = true;
}

bool ActionController::isSecondaryClick(int button) const {
    if (button != secondaryDeviceButton())
        return false;
    return std::sqrt(dragDistance.x * dragDistance.x + dragDistance.y * dragDistance.y) <
           actioncontroller::clickDragLimit;
}

void ActionController::releaseStep(int button) {
    changed = true;
    // The drag of this press is over: the next press counts from 0.
    if (button == secondaryDeviceButton()) {
        dragDistance = D3DXVECTOR2(0.0f, 0.0f);
        secondaryHeld = false;
    }
}

void ActionController::appendPoint(const D3DXVECTOR2& point) {
    points.push_back(point);
}

void ActionController::previewUpdate() {
    if (!changed)
        return;
    if (onPreview)
        guardedStep(QNL_HERE, "ActionController.previewUpdate", [&] { onPreview(*this); });
    changed = false;
}

D3DXVECTOR2 ActionController::getWorldPoint(size_t i) const {
    if (i >= points.size())
        QLOG_STOP << "ERROR! ActionController have not point with idx " << i;
    return points[i];
}

void ActionController::getPoint(size_t i, int32_t& x, int32_t& z) const {
    const D3DXVECTOR2 point = getWorldPoint(i);
    x = static_cast<int32_t>(point.x);
    z = static_cast<int32_t>(point.y);
}

void ActionControllerClick::onGuiMouseDown(const Camera*, int, int, int button) {
    changed = true;
    if (button == actioncontroller::primaryGuiButton)
        completed = true;
}

void ActionControllerClick::onMouseUp(const Camera*, int, int, int button) {
    if (isSecondaryClick(button))
        cancelled = true;
    releaseStep(button);
}

void ActionControllerAnyClick::onGuiMouseDown(const Camera*, int, int, int pressed) {
    button = pressed;
    changed = true;
    completed = true;
}

void ActionControllerPoint::onGuiMouseUp(const Camera*, int x, int y, int button) {
    D3DXVECTOR2 point;
    if (button == actioncontroller::primaryGuiButton && pickPoint(x, y, point)) {
        appendPoint(point);
        if (static_cast<int>(points.size()) == requiredPoints)
            completed = true;
        if (onPointsChanged)
            onPointsChanged();
    }
    changed = true;
}

void ActionControllerPoint::onMouseUp(const Camera*, int, int, int button) {
    if (isSecondaryClick(button))
        cancelled = true;
    releaseStep(button);
}

void ActionControllerClicks::onGuiMouseDown(const Camera*, int x, int y, int button) {
    changed = true;
    if (button != actioncontroller::primaryGuiButton)
        return;
    D3DXVECTOR2 point(0.0f, 0.0f);
    if (pickLandscape && !pickPoint(x, y, point))
        return;
    appendPoint(point);
    if (onPointsChanged)
        onPointsChanged();
    if (static_cast<int>(points.size()) == requiredPoints)
        completed = true;
}

void ActionController::cancelOrClearPoints() {
    if (points.empty()) {
        cancelled = true;
        return;
    }
    completed = false;
    points.clear();
    if (onPointsChanged)
        onPointsChanged();
}

void ActionControllerClicks::onMouseUp(const Camera*, int x, int y, int button) {
    if (isSecondaryClick(button)) {
        cancelOrClearPoints();
    } else if (button == 1 - secondaryDeviceButton() && !points.empty()) {
        // The release ends the press wherever the cursor is: off the terrain it repeats the
        // press's point, so that the gesture does not go on with the button up.
        D3DXVECTOR2 point(0.0f, 0.0f);
        if (pickLandscape && !pickPoint(x, y, point))
            point = points.back();
        appendPoint(point);
        if (onPointsChanged)
            onPointsChanged();
        if (static_cast<int>(points.size()) == requiredPoints)
            completed = true;
    }
    releaseStep(button);
}

void ActionControllerArea2D::onGuiMouseDown(const Camera*, int x, int y, int button) {
    D3DXVECTOR2 point;
    if (button == actioncontroller::primaryGuiButton && pickPoint(x, y, point)) {
        if (points.empty())
            appendPoint(point);
        else
            points[0] = point;
        if (onPointsChanged)
            onPointsChanged();
    }
    changed = true;
}

void ActionControllerArea2D::onMouseUp(const Camera*, int x, int y, int button) {
    if (isSecondaryClick(button)) {
        cancelOrClearPoints();
    } else if (button == 1 - secondaryDeviceButton()) {
        D3DXVECTOR2 point;
        if (!points.empty() && pickPoint(x, y, point)) {
            appendPoint(point);
            if (onPointsChanged)
                onPointsChanged();
            completed = true;
        }
    }
    releaseStep(button);
}

} // namespace QNL
