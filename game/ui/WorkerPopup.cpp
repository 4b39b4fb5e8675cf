#include "game/ui/WorkerPopup.h"

#include "game/app/Brackenmoor.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include <engine/core/Log.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace QNL {

WorkerPopup::WorkerPopup(const std::string& description, Human* citizen, uint32_t time, uint32_t width,
                         uint32_t height)
    : uid_(citizen ? citizen->getUID() : 0), remaining_(time) {
    bubble_ = WindowManager::getInstance()->createBubble(width, height);
    if (!bubble_)
        QLOG_STOP << "ERROR! Can't create woker popup window";
    if (!description.empty()) {
        bubble_->setProperty("Description", description);
        return;
    }
    std::vector<uint32_t> types;
    if (citizen)
        for (const FoodTime& entry : citizen->foodTimes)
            types.push_back(entry.type);
    const std::vector<std::string> foods = wantedFoods(types);
    if (foods.empty()) {
        close();
        return;
    }
    bubble_->setWidth(CEGUI::UDim(0.0f, static_cast<float>(std::max<size_t>(25 * foods.size() + 20, 90))));
    std::string text;
    const ResourceCfgs* configs = GameConfig::getInstance()->resourceCfgs;
    for (const std::string& food : foods) {
        std::string icon;
        if (configs)
            if (const auto found = configs->find(food); found != configs->end())
                icon = found->second.icon;
        if (!icon.empty() && icon.find('/') == std::string::npos)
            icon = "GameSkin1/" + icon;
        text += "[image='" + icon + "']";
    }
    bubble_->setProperty("Description", text);
}

std::vector<std::string> WorkerPopup::wantedFoods(const std::vector<uint32_t>& foodTypes) {
    const auto& table = GameConfig::getInstance()->foodsByVitamin;
    std::vector<std::string> candidates;
    const size_t looked = std::min<size_t>(3, foodTypes.size());
    for (size_t i = 0; i < looked; ++i) {
        const auto entry = table.find(static_cast<int32_t>(foodTypes[i]));
        if (entry == table.end()) {
            if (i == 0)
                return candidates;
            continue;
        }
        if (i == 0) {
            candidates = entry->second;
            continue;
        }
        for (auto it = candidates.begin(); it != candidates.end() && candidates.size() > 1;) {
            if (std::find(entry->second.begin(), entry->second.end(), *it) == entry->second.end())
                it = candidates.erase(it);
            else
                ++it;
        }
        if (candidates.size() <= 1)
            break;
    }
    return candidates;
}

void WorkerPopup::close() {
    if (bubble_)
        bubble_->hide();
    remaining_ = 0;
}

CEGUI::Window* WorkerPopup::releaseBubble() {
    CEGUI::Window* bubble = bubble_;
    bubble_ = nullptr;
    return bubble;
}

void WorkerPopup::update(uint32_t ms) {
    remaining_ = remaining_ > ms ? remaining_ - ms : 0;
    const Human* citizen = GameMap::hasInstance() ? GameMap::getInstance()->getWorker(uid_) : nullptr;
    if (remaining_ == 0 || !citizen || Game::instance().getSelectedObject() == uid_) {
        close();
        return;
    }
    if (!bubble_)
        return;
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera) {
        bubble_->hide();
        return;
    }
    const D3DXVECTOR3 anchor = citizen->getWindowPos();
    D3DXVECTOR3 device;
    D3DXVec3TransformCoord(&device, &anchor, &camera->getViewProjection());
    placeAtDevicePoint(device);
}

void WorkerPopup::placeAtDevicePoint(const D3DXVECTOR3& device) {
    const bool visible = device.z >= 0.0f && device.z <= 1.0f && device.x >= -1.25f && device.x <= 1.25f &&
                         device.y >= -1.25f && device.y <= 1.25f;
    if (visible) {
        const CEGUI::UDim height = bubble_->getHeight();
        bubble_->setPosition(CEGUI::UVector2(CEGUI::UDim((device.x + 1.0f) * 0.5f, -20.0f),
                                             CEGUI::UDim(0.5f - 0.5f * device.y - height.d_scale, -height.d_offset)));
    }
    bubble_->setVisible(visible);
}

} // namespace QNL
