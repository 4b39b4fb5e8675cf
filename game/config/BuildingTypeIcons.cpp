#include "game/config/BuildingTypeIcons.h"

#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"

#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>

#include <CEGUI/ImageManager.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

constexpr uint32_t refreshPeriodMs = 3000;
constexpr float refreshDistance = 5.0f;
constexpr float screenMargin = 1.25f;

// The camera's look-to point at the program's first update; never moves afterwards.
bool referenceTaken = false;
D3DXVECTOR3 referencePoint(0.0f, 0.0f, 0.0f);

bool onScreen(const D3DXVECTOR3& q) {
    return q.z >= 0.0f && q.z <= 1.0f && q.x >= -screenMargin && q.x <= screenMargin &&
           q.y >= -screenMargin && q.y <= screenMargin;
}

// Without the GUI library its windows are gone with it.
bool guiAlive() {
    return CEGUI::System::getSingletonPtr() != nullptr;
}

const char* const defaultIcon = "GameSkin1/iconterra_gen";

// The configurations name their icons without the image set ("icon_house"): the skin's. An
// image that no set defines would make the GUI throw; the default icon stands in for it.
std::string iconImage(const std::string& icon) {
    const std::string image = icon.find('/') == std::string::npos ? "GameSkin1/" + icon : icon;
    return CEGUI::ImageManager::getSingleton().isDefined(image) ? image : std::string(defaultIcon);
}

} // namespace

BuildingTypeIcons::BuildingTypeIcons() = default;

BuildingTypeIcons::~BuildingTypeIcons() {
    clear(true);
}

void BuildingTypeIcons::setShown(bool flag) {
    if (flag == shown)
        return;
    shown = flag;
    countdown = 0;
}

void BuildingTypeIcons::update(unsigned elapsedMs) {
    // Before the game's first reset there is no camera yet.
    const CameraBase* camera = CameraManager::getInstance()->getCamera();
    const D3DXVECTOR3 lookTo = camera ? camera->getLookTo() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (!referenceTaken) {
        referencePoint = lookTo;
        referenceTaken = true;
    }
    const D3DXVECTOR3 moved = lookTo - referencePoint;
    const float distance = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);

    countdown = countdown > elapsedMs ? countdown - elapsedMs : 0;

    if (countdown == 0 || distance > refreshDistance) {
        countdown = refreshPeriodMs;
        for (Entry& entry : entries)
            if (entry.icon)
                releaseIcon(entry.icon);
        entries.clear();
        if (!shown)
            return;
        for (const std::shared_ptr<Building>& building : GameMap::getInstance()->getBuildings())
            entries.push_back({nullptr, building});
    }

    if (!shown || !renderView)
        return;

    const D3DXMATRIX& viewProjection = renderView->getCamera()->getViewProjection();
    for (Entry& entry : entries) {
        const std::shared_ptr<Building> building = entry.building.lock();
        if (!building) {
            if (entry.icon)
                entry.icon->setVisible(false);
            continue;
        }
        D3DXVECTOR3 point = building->getPos3D();
        point.y += building->getIconHeight();
        D3DXVECTOR3 q;
        D3DXVec3TransformCoord(&q, &point, &viewProjection);
        if (!onScreen(q)) {
            // Shown again only by the next refresh.
            if (entry.icon)
                entry.icon->setVisible(false);
            continue;
        }
        if (!entry.icon) {
            const BuildingConfig* config = building->getConfig();
            entry.icon = createIcon(config ? iconImage(config->icon) : std::string(defaultIcon));
            if (!entry.icon)
                continue;
        }
        entry.icon->setPosition(
            CEGUI::UVector2(CEGUI::UDim((q.x + 1.0f) * 0.5f, -20.0f), CEGUI::UDim(0.5f - q.y * 0.5f, 0.0f)));
    }
}

void BuildingTypeIcons::clear(bool destroyWindows) {
    if (!guiAlive()) {
        std::lock_guard<std::mutex> guard(lock);
        entries.clear();
        usedWindows.clear();
        freeWindows.clear();
        return;
    }
    for (Entry& entry : entries)
        if (entry.icon)
            releaseIcon(entry.icon);
    entries.clear();
    if (!destroyWindows)
        return;
    std::lock_guard<std::mutex> guard(lock);
    for (CEGUI::Window* window : freeWindows)
        if (CEGUI::Window* parent = window->getParent())
            parent->destroyChild(window);
    freeWindows.clear();
}

CEGUI::Window* BuildingTypeIcons::acquireIcon() {
    std::lock_guard<std::mutex> guard(lock);
    CEGUI::Window* window = nullptr;
    if (freeWindows.empty()) {
        CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("build_type_icons");
        if (!layer)
            return nullptr;
        window = layer->createChild("Generic/Image", "");
        window->createChild("Generic/Image", "iconT");
    } else {
        window = freeWindows.back();
        freeWindows.pop_back();
        window->setVisible(true);
    }
    usedWindows.push_back(window);
    return window;
}

void BuildingTypeIcons::releaseIcon(CEGUI::Window* window) {
    std::lock_guard<std::mutex> guard(lock);
    window->setVisible(false);
    const auto used = std::find(usedWindows.begin(), usedWindows.end(), window);
    if (used == usedWindows.end())
        return;
    usedWindows.erase(used);
    freeWindows.push_back(window);
}

CEGUI::Window* BuildingTypeIcons::createIcon(const std::string& image) {
    CEGUI::Window* window = acquireIcon();
    if (!window)
        return nullptr;
    window->setMouseInputPropagationEnabled(true);
    window->setWidth(CEGUI::UDim(0.0f, 40.0f));
    window->setHeight(CEGUI::UDim(0.0f, 40.0f));
    window->setClippedByParent(false);
    window->setProperty("Image", "GameSkin1/ToggleButtonImage");

    CEGUI::Window* kind = window->getChild("iconT");
    kind->setProperty("VerticalAlignment", "Centre");
    kind->setProperty("HorizontalAlignment", "Centre");
    kind->setProperty("ImageColours", "tl:FFF8AE41 tr:FFF8AE41 bl:FFF8AE41 br:FFF8AE41");
    kind->setMouseInputPropagationEnabled(true);
    kind->setWidth(CEGUI::UDim(0.0f, 22.0f));
    kind->setHeight(CEGUI::UDim(0.0f, 22.0f));
    kind->setClippedByParent(false);
    kind->setProperty("Image", image);
    return window;
}

std::vector<CEGUI::Window*> BuildingTypeIcons::getFreeWindows() {
    std::lock_guard<std::mutex> guard(lock);
    return freeWindows;
}

std::vector<CEGUI::Window*> BuildingTypeIcons::getUsedWindows() {
    std::lock_guard<std::mutex> guard(lock);
    return usedWindows;
}

} // namespace QNL
