#include "game/ui/WindowMiniMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameInfo.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/CEGUI.h>
#include <CEGUI/CoordConverter.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace QNL {

namespace windowminimap {

// The map's side in cells; 0 without a level.
uint32_t mapSize() {
    if (!GameMap::hasInstance())
        return 0;
    const Landscape* landscape = GameMap::getInstance()->getLandscape();
    return landscape ? landscape->getLandSize() : 0;
}

uint32_t unitsPerPixel(uint32_t size) {
    return size / static_cast<uint32_t>(WindowManager::miniMapSide);
}

std::string coordinateText(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void requestRedraw() {
    if (WindowManager::hasInstance() && GameMap::hasInstance())
        WindowManager::getInstance()->updateMiniMapTexture(GameMap::getInstance()->getLandscape());
}

void moveCamera(const D3DXVECTOR2& point) {
    if (CameraManager* cameras = CameraManager::getInstance(); cameras && cameras->getCamera())
        cameras->moveCameraTo(point);
}

} // namespace windowminimap

WindowMiniMap::WindowMiniMap() : HudWindow("GUI/layouts/MiniMap.layout", "game_hud") {}

void WindowMiniMap::init() {
    WindowGame::init();
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        connect(close, CEGUI::Window::EventMouseClick, &WindowMiniMap::onClose);
    CEGUI::Window* image = get("mapImage");
    if (!image)
        return;
    connect(image, CEGUI::Window::EventMouseClick, &WindowMiniMap::onMapClicked);
    connect(image, CEGUI::Window::EventMouseMove, &WindowMiniMap::onMapMouseMove);
    connect(image, CEGUI::Window::EventMouseButtonDown, &WindowMiniMap::onMapMouseDown);
    connect(image, CEGUI::Window::EventMouseButtonUp, &WindowMiniMap::onMapMouseUp);
    connect(image, CEGUI::Window::EventMouseLeavesArea, &WindowMiniMap::onMapMouseLeaves);
    horizontalLine = createLine(image->getWidth().d_offset, 1.0f);
    verticalLine = createLine(1.0f, image->getHeight().d_offset);
}

CEGUI::Window* WindowMiniMap::createLine(float width, float height) {
    CEGUI::Window* line = CEGUI::WindowManager::getSingleton().createWindow("Generic/Image", "");
    get("mapImage")->addChild(line);
    line->setMouseInputPropagationEnabled(true);
    line->setMousePassThroughEnabled(true);
    line->setClippedByParent(false);
    line->setSize(CEGUI::USize(CEGUI::UDim(0, width), CEGUI::UDim(0, height)));
    line->setProperty("Image", "GameSkin1/MinimapLine");
    return line;
}

bool WindowMiniMap::onClose(const CEGUI::EventArgs&) {
    root_->hide();
    return true;
}

void WindowMiniMap::onUpdate() {
    guardedStep(QNL_HERE, "WindowMiniMap.onUpdate",
                [this] { update(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime())); });
}

void WindowMiniMap::update(uint32_t elapsedMs) {
    updateIcons(elapsedMs);
    const uint32_t size = windowminimap::mapSize();
    if (size == 0)
        return;
    const float s = static_cast<float>(windowminimap::unitsPerPixel(size));
    const float land = static_cast<float>(Game::instance().getGameInfo().startGameInfo.landSize);
    const D3DXVECTOR3 eye = getEyePoint();
    CEGUI::Window* image = root_->getChildRecursive("mapImage");
    if (horizontalLine && image) {
        const float top = image->getHeight().d_offset - std::clamp(eye.z, 0.0f, land) / s;
        horizontalLine->setYPosition(CEGUI::UDim(0, top));
    }
    if (verticalLine)
        verticalLine->setXPosition(CEGUI::UDim(0, std::clamp(eye.x, 0.0f, land) / s));
}

D3DXVECTOR2 WindowMiniMap::iconPlace(float x, float y, uint32_t mapSize) {
    const float s = static_cast<float>(windowminimap::unitsPerPixel(mapSize));
    const float half = iconSide / 2.0f;
    return D3DXVECTOR2(x / s - half, (static_cast<float>(mapSize) - y) / s - half);
}

void WindowMiniMap::placeIcon(CEGUI::Window* icon, float x, float y, uint32_t mapSize) {
    const D3DXVECTOR2 place = iconPlace(x, y, mapSize);
    icon->setPosition(CEGUI::UVector2(CEGUI::UDim(0, place.x), CEGUI::UDim(0, place.y)));
    icon->setUserString("x", windowminimap::coordinateText(x));
    icon->setUserString("z", windowminimap::coordinateText(y));
    icon->show();
}

void WindowMiniMap::updateIcons(uint32_t elapsedMs) {
    if (tornadoIcon)
        tornadoIcon->hide();
    const uint32_t size = windowminimap::mapSize();
    if (size == 0)
        return;
    const Tornado& tornado = GameMap::getInstance()->tornado;
    if (tornado.isRunning()) {
        if (!tornadoIcon)
            tornadoIcon = createIcon("GameSkin1/iconMM_tornado");
        const float m = static_cast<float>(size);
        if (tornadoIcon && tornado.pos.x > 0.0f && tornado.pos.x < m && tornado.pos.y > 0.0f &&
            tornado.pos.y < m)
            placeIcon(tornadoIcon, tornado.pos.x, tornado.pos.y, size);
    }
    iconRefreshCountdown = iconRefreshCountdown >= elapsedMs ? iconRefreshCountdown - elapsedMs : 0;
    if (iconRefreshCountdown != 0)
        return;
    iconRefreshCountdown = iconRefreshMs;
    rebuildEventIcons();
}

void WindowMiniMap::showPooled(std::vector<CEGUI::Window*>& pool, size_t& index, const char* image, float x,
                               float y, uint32_t mapSize) {
    if (index == pool.size()) {
        CEGUI::Window* icon = createIcon(image);
        if (!icon)
            return;
        pool.push_back(icon);
    }
    placeIcon(pool[index++], x, y, mapSize);
}

void WindowMiniMap::rebuildEventIcons() {
    for (const std::vector<CEGUI::Window*>* pool : {&fireIcons, &sickIcons})
        for (CEGUI::Window* icon : *pool)
            icon->hide();
    const uint32_t size = windowminimap::mapSize();
    size_t fire = 0, sick = 0;
    const GameMap* map = GameMap::getInstance();
    for (const auto& building : map->getBuildings()) {
        const D3DXVECTOR2 p = building->getPos();
        if (building->hasFlag(BURNING))
            showPooled(fireIcons, fire, "GameSkin1/iconMM_fire", p.x, p.y, size);
        const uint32_t animals = building->getAnimalCount();
        for (uint32_t i = 0; i < animals; ++i) {
            const std::shared_ptr<LiveObject> animal = building->getAnimal(i);
            if (animal && animal->getDisease()) {
                showPooled(sickIcons, sick, "GameSkin1/iconMM_sick", p.x, p.y, size);
                break;
            }
        }
    }
    for (const auto& citizen : map->getCitizens()) {
        if (citizen->getDisease() && citizen->isVisible()) {
            const D3DXVECTOR2 p = citizen->getPos();
            showPooled(sickIcons, sick, "GameSkin1/iconMM_sick", p.x, p.y, size);
        }
    }
}

CEGUI::Window* WindowMiniMap::createIcon(const std::string& image) {
    CEGUI::Window* picture = get("mapImage");
    if (!picture)
        return nullptr;
    CEGUI::Window* icon = CEGUI::WindowManager::getSingleton().createWindow("Generic/Image", "");
    picture->addChild(icon);
    icon->setMouseInputPropagationEnabled(true);
    icon->setClippedByParent(false);
    icon->setSize(CEGUI::USize(CEGUI::UDim(0, iconSide), CEGUI::UDim(0, iconSide)));
    connect(icon, CEGUI::Window::EventMouseButtonDown, &WindowMiniMap::onIconMouseDown);
    icon->setProperty("Image", image);
    return icon;
}

void WindowMiniMap::hideIcons() {
    for (const std::vector<CEGUI::Window*>* pool : {&fireIcons, &sickIcons})
        for (CEGUI::Window* icon : *pool)
            icon->hide();
    if (tornadoIcon)
        tornadoIcon->hide();
}

D3DXVECTOR3 WindowMiniMap::getEyePoint() const {
    std::lock_guard<std::mutex> lock(viewLock_);
    return eyePoint;
}

void WindowMiniMap::setCameraView(const D3DXVECTOR3& eye, const D3DXVECTOR3& left, const D3DXVECTOR3& right) {
    const uint32_t size = windowminimap::mapSize();
    if (size == 0)
        return;
    const float t = static_cast<float>(windowminimap::unitsPerPixel(size));
    {
        std::lock_guard<std::mutex> lock(viewLock_);
        if (windowminimap::distance(eyePoint, eye) < t && windowminimap::distance(leftPoint, left) < t)
            return;
        eyePoint = eye;
        leftPoint = left;
        rightPoint = right;
    }
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->setMiniMapView(eye, left, right);
    windowminimap::requestRedraw();
}

void WindowMiniMap::setUserMap(const std::string& name) {
    userMapName = name;
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->setMiniMapUserMap(name);
    windowminimap::requestRedraw();
}

D3DXVECTOR2 WindowMiniMap::pictureToMap(float lx, float ly, float w, float h, float mapSize) {
    return D3DXVECTOR2(mapSize * lx / w, (1.0f - ly / h) * mapSize);
}

bool WindowMiniMap::mapPointUnderMouse(const CEGUI::EventArgs& args, D3DXVECTOR2& point) const {
    const uint32_t size = windowminimap::mapSize();
    const CEGUI::Window* image = root_->getChildRecursive("mapImage");
    if (size == 0 || !image)
        return false;
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    const CEGUI::Vector2f local = CEGUI::CoordConverter::screenToWindow(*image, mouse.position);
    point = pictureToMap(local.d_x, local.d_y, image->getWidth().d_offset, image->getHeight().d_offset,
                         static_cast<float>(size));
    return true;
}

bool WindowMiniMap::onMapClicked(const CEGUI::EventArgs& args) {
    D3DXVECTOR2 point;
    if (isLeftClick(args) && mapPointUnderMouse(args, point))
        windowminimap::moveCamera(point);
    return true;
}

bool WindowMiniMap::onMapMouseMove(const CEGUI::EventArgs& args) {
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    D3DXVECTOR2 point;
    if ((mouse.sysKeys & CEGUI::LeftMouse) && dragging && mapPointUnderMouse(args, point))
        windowminimap::moveCamera(point);
    return true;
}

bool WindowMiniMap::onMapMouseDown(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    if (CEGUI::GUIContext* context = GUI::Manager::getInstance()->getGUIContext())
        context->getMouseCursor().setConstraintArea(&get("mapImage")->getOuterRectClipper());
    dragging = true;
    return true;
}

bool WindowMiniMap::onMapMouseUp(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    if (CEGUI::GUIContext* context = GUI::Manager::getInstance()->getGUIContext())
        context->getMouseCursor().setConstraintArea(nullptr);
    dragging = false;
    return true;
}

bool WindowMiniMap::onMapMouseLeaves(const CEGUI::EventArgs&) {
    dragging = false;
    return true;
}

bool WindowMiniMap::onIconMouseDown(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return onMapMouseDown(args);
    const CEGUI::Window* icon = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    const CEGUI::String x = icon->getUserString("x"), z = icon->getUserString("z");
    if (!x.empty() && !z.empty())
        windowminimap::moveCamera(D3DXVECTOR2(std::stof(x.c_str()), std::stof(z.c_str())));
    return true;
}

} // namespace QNL
