#include "game/ui/MaskIgnore.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

#include <CEGUI/Window.h>

namespace QNL {

namespace maskignore {

struct CursorPick {
    const Building* building = nullptr;
    const LiveObject* citizen = nullptr;
    float buildingDistance = 0.0f;
    float citizenDistance = 0.0f;
    // The building wins a tie.
    bool buildingFirst() const { return building && (!citizen || buildingDistance <= citizenDistance); }
};

CursorPick pickUnderCursor() {
    CursorPick pick;
    if (!GameMap::hasInstance())
        return pick;
    const GameMap* map = GameMap::getInstance();
    pick.citizen = map->getLiveObjectUnderCursor(&pick.citizenDistance);
    pick.building = map->getBuildingUnderCursor(&pick.buildingDistance);
    return pick;
}

} // namespace maskignore

bool MaskIgnoreGroup::isIgnored(int x, int y) const {
    for (const std::unique_ptr<MaskIgnore>& mask : members_)
        if (mask->isIgnored(x, y))
            return true;
    return false;
}

void MaskIgnoreGroup::refresh() {
    for (const std::unique_ptr<MaskIgnore>& mask : members_)
        mask->refresh();
}

bool MaskIgnoreObject::isIgnored(int, int) const {
    const maskignore::CursorPick pick = maskignore::pickUnderCursor();
    uint32_t picked = 0;
    if (pick.buildingFirst())
        picked = pick.building->getUID();
    else if (pick.citizen)
        picked = pick.citizen->getUID();
    return picked == uid_;
}

bool MaskIgnoreCitizen::isIgnored(int, int) const {
    const maskignore::CursorPick pick = maskignore::pickUnderCursor();
    return pick.citizen && !pick.buildingFirst();
}

MaskIgnoreGuiElement::MaskIgnoreGuiElement(CEGUI::Window* window) : MaskIgnoreRect(0, 0, 0, 0), window_(window) {
    if (!window_)
        return;
    const CEGUI::Sizef size = window_->getPixelSize();
    width = static_cast<int>(size.d_width);
    height = static_cast<int>(size.d_height);
    refresh();
    windowGone_ = window_->subscribeEvent(CEGUI::Window::EventDestructionStarted, [this](const CEGUI::EventArgs&) {
        window_ = nullptr;
        width = 0;
        height = 0;
        return true;
    });
}

MaskIgnoreGuiElement::~MaskIgnoreGuiElement() {
    if (windowGone_.isValid())
        windowGone_->disconnect();
}

void MaskIgnoreGuiElement::refresh() {
    if (!window_)
        return;
    const CEGUI::Rectf& outer = window_->getUnclippedOuterRect().get();
    left = static_cast<int>(outer.left());
    top = static_cast<int>(outer.top());
}

} // namespace QNL
