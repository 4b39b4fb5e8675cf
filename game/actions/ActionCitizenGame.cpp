#include "game/actions/ActionCitizenGame.h"

#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/world/Game.h"
#include "game/ui/WindowManager.h"

#include <engine/gui/GUIManager.h>

namespace QNL {

namespace {

constexpr uint32_t citizenHelpPeriodMs = 300;

// The GUI button of the physical left mouse button (the GUI swaps the buttons for left-handed
// players): it performs, the other one picks up, whatever the hand setting.
int citizenPerformButton() {
    return mouseRightHanded ? 0 : 1;
}

} // namespace

ActionCitizenGame::ActionCitizenGame() : Action(14) {
    controller = std::make_unique<ActionControllerAnyClick>();
}

ActionCitizenGame::~ActionCitizenGame() {
    GUI::Manager::getInstance()->setCursorVisible(true);
    if (WindowManager::hasInstance()) {
        WindowManager::getInstance()->hideInventoryPickup();
        WindowManager::getInstance()->createBigHelpFrame(0);
    }
}

void ActionCitizenGame::activate() {
    setController(std::make_unique<ActionControllerAnyClick>());
    GUI::Manager::getInstance()->setCursorVisible(false);
}

void ActionCitizenGame::useFirstPerson(bool probe) {
    Building* building = nullptr;
    helpAction = Human::useFirstPerson(probe, building);
    helpText = Human::getActionHelpText(helpAction);
    pickupBuilding = building ? building->getUID() : 0;
}

void ActionCitizenGame::update(uint32_t ms) {
    helpTimer += ms;
    if (helpTimer < citizenHelpPeriodMs)
        return;
    if (WindowManager::hasInstance() && WindowManager::getInstance()->isInventoryPickupVisible())
        return;
    helpTimer = 0;
    useFirstPerson(true);
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->showCitizenHelp(helpText, pickupBuilding != 0);
}

bool ActionCitizenGame::process() {
    const auto* clicks = dynamic_cast<const ActionControllerAnyClick*>(controller.get());
    if (!clicks || !clicks->completed)
        return false;
    const int performButton = citizenPerformButton();
    useFirstPerson(clicks->button != performButton);
    // The other button opens the pick-up window for the building in front of the citizen.
    if (pickupBuilding != 0 && clicks->button == 1 - performButton && GameMap::hasInstance() &&
        WindowManager::hasInstance())
        if (Building* source = GameMap::getInstance()->getBuilding(pickupBuilding))
            if (WindowManager::getInstance()->showInventoryPickup(source, Game::instance().getWorkerControlled()))
                WindowManager::getInstance()->showCitizenHelp("@actHelp_inventory_select@", false);
    setController(std::make_unique<ActionControllerAnyClick>());
    return true;
}

} // namespace QNL
