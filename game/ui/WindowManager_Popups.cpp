// The window manager's worker popups: the bubbles over the citizens and their per-frame step.
#include "game/ui/WindowManager.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/ui/WorkerPopup.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace QNL {

namespace {

void popupDestroyBubble(CEGUI::Window* bubble) {
    if (!bubble || !CEGUI::System::getSingletonPtr())
        return;
    if (CEGUI::Window* parent = bubble->getParent())
        parent->destroyChild(bubble);
    else
        CEGUI::WindowManager::getSingleton().destroyWindow(bubble);
}

} // namespace

CEGUI::Window* WindowManager::createBubble(unsigned width, unsigned height) {
    if (!CEGUI::System::getSingletonPtr())
        return nullptr;
    CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("icons");
    if (!layer)
        return nullptr;
    CEGUI::Window* bubble = CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/Bubble");
    layer->addChild(bubble);
    bubble->setMouseInputPropagationEnabled(true);
    bubble->setSize(CEGUI::USize(CEGUI::UDim(0.0f, static_cast<float>(width ? width : 119)),
                                 CEGUI::UDim(0.0f, static_cast<float>(height ? height : 83))));
    bubble->setClippedByParent(false);
    bubble->show();
    return bubble;
}

void WindowManager::addWorkerPopup(const std::string& description, Human* citizen, unsigned time, unsigned width,
                                   unsigned height) {
    workerPopups_.push_back(std::make_unique<WorkerPopup>(description, citizen, time, width, height));
    WorkerPopup& popup = *workerPopups_.back();
    if (CEGUI::Window* bubble = popup.getBubble())
        bubble->hide();
    popup.update(1);
}

bool WindowManager::findWorkerPopup(uint32_t uid) const {
    return std::any_of(workerPopups_.begin(), workerPopups_.end(),
                       [uid](const std::unique_ptr<WorkerPopup>& popup) { return popup->getUID() == uid; });
}

const WorkerPopup* WindowManager::getWorkerPopup(size_t index) const {
    return index < workerPopups_.size() ? workerPopups_[index].get() : nullptr;
}

void WindowManager::clearWorkerPopups() {
    for (const std::unique_ptr<WorkerPopup>& popup : workerPopups_)
        popupDestroyBubble(popup->releaseBubble());
    workerPopups_.clear();
}

void WindowManager::updateWorkersPopup(unsigned ms) {
    const CameraManager* cameras = CameraManager::getInstance();
    const CameraBase* camera = cameras->getCamera();
    const float distanceMax = GameConfig::getInstance()->params.getFloat("popupCameraDistanceMax");
    if (cameras->getCameraMode() != CAMERA_CITY_MODE || (camera && camera->getCurrCamDist() > distanceMax) ||
        cameraMoved) {
        cameraMoved = false;
        clearWorkerPopups();
        return;
    }
    bool removed = false;
    for (auto it = workerPopups_.begin(); it != workerPopups_.end();) {
        (*it)->update(ms);
        if ((*it)->getRemaining() == 0) {
            popupDestroyBubble((*it)->releaseBubble());
            it = workerPopups_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    popupCameraTimer = popupCameraTimer > ms ? popupCameraTimer - ms : 0;
    if (popupCameraTimer == 0 || removed) {
        ++workerPopupsRequests;
        if (GameMap::hasInstance())
            guardedStep(QNL_HERE, "WindowManager.updateWorkerPopups",
                        [] {
                            // A map script without popups (a bare test level) is not asked.
                            GameMap* map = GameMap::getInstance();
                            if (map->hasLuaMethod("updateWorkerPopups"))
                                map->luaCall("updateWorkerPopups");
                        });
        popupCameraTimer = GameConfig::getInstance()->params.getUint("popupTimeout");
    }
}

} // namespace QNL
