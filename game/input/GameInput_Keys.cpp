#include "game/input/GameInput.h"

#include "game/actions/ActionManager.h"
#include "game/app/ListStepTime.h"
#include "game/citizens/Human.h"
#include "game/frame/GameFlow.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/ui/HotkeyTable.h"
#include "game/ui/WindowConfirmation.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"
#include "game/ui/WindowOptions.h"
#include "game/world/Ability.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>

#include <plat/win.h>

#include <CEGUI/GUIContext.h>
#include <CEGUI/Window.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>

#include <cstddef>

namespace QNL {

namespace {

// Hot-key entries.
constexpr size_t guiVisibleEntry = 16;
constexpr size_t firstAbilityEntry = 18;

// The resting first-person tool, which Escape answers by leaving first person.
constexpr uint32_t citizenRestTool = 14;
constexpr int gameStateInGame = 2;

bool modifiersHeld(size_t entry) {
    const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
    return entry < keys.size() && keys[entry].areModifiersHeld();
}

CEGUI::Window* menuRoot() {
    if (!WindowManager::hasInstance())
        return nullptr;
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();
    return menu ? menu->getRoot() : nullptr;
}

bool isMenuVisible() {
    const CEGUI::Window* menu = menuRoot();
    return menu && menu->isVisible();
}

WindowConfirmation* confirmation() {
    return WindowManager::hasInstance() ? WindowManager::getInstance()->getConfirmationWindow() : nullptr;
}

CEGUI::Window* modalWindow() {
    CEGUI::GUIContext* context = GUI::Manager::getInstance()->getGuiContext();
    return context ? context->getModalWindow() : nullptr;
}

// A press of Escape that ended a hot-key capture counts as one made in the edit box.
bool escapeEndedHotkeyCapture() {
    const WindowOptions* options =
        WindowManager::hasInstance() ? WindowManager::getInstance()->getOptionsWindow() : nullptr;
    return options && options->escapeEndedCapture();
}

// Escape's answer to a modal window: true when it hid the window (the key is spent).
bool hideModalWindow(CEGUI::Window* modal, bool mask) {
    WindowConfirmation* dialog = confirmation();
    if (modal == menuRoot()) {
        if (getGameState() != gameStateInGame)
            return false;
    } else if (!(dialog && modal == dialog->getRoot())) {
        if ((mask && !isMenuVisible()) || isEditboxActive() || escapeEndedHotkeyCapture())
            return false;
    }
    // The dialog keeps its waiting answer, so its action does not run.
    modal->setVisible(false);
    return true;
}

// Escape in the world: clears the selection, cancels the tool or leaves first person; false
// when nothing of that kind was left to undo.
bool undoWorldStep() {
    Game& game = Game::instance();
    if (game.getSelectedObject()) {
        game.selectObject(0);
        return true;
    }
    ActionManager& actions = game.getActionManager();
    const Action* tool = actions.getAction();
    switch (game.gameMode) {
    case GAME_MODE_CITY:
        if (tool && !tool->isDefaultTool()) {
            actions.setDefaultAction();
            return true;
        }
        return false;
    case GAME_MODE_CITIZEN:
        if (tool && tool->type != citizenRestTool)
            actions.setDefaultAction();
        else
            game.setGameMode(GAME_MODE_CITY);
        return true;
    default:
        game.setGameMode(GAME_MODE_CITY);
        return true;
    }
}

// The ability keys: in city mode keys 1 to 4 set the game speed (speedStage < 0: none); in
// first person each uses the ability of its slot at the controlled citizen's feet.
void abilityKey(const char* context, size_t entry, int32_t speedStage, unsigned index) {
    guardedStep(QNL_HERE, context, [entry, speedStage, index] {
        if (!modifiersHeld(entry) || isMenuVisible())
            return;
        Game& game = Game::instance();
        if (speedStage >= 0 && game.gameMode == GAME_MODE_CITY && !isEditboxActive()) {
            QLOG(0) << "gameSpeed index set to " << speedStage;
            GameTime::getInstance()->setSpeedStage(speedStage);
            return;
        }
        GameMap* map = GameMap::getInstance();
        Ability* ability = map->getAbility(index);
        if (!ability)
            return;
        QLOG(0) << "ability " << index << " OK";
        game.getActionManager().setDefaultAction();
        const Human* worker = game.getWorkerControlled();
        if (!worker)
            return;
        QLOG(0) << "worker " << worker->getName() << " OK";
        const D3DXVECTOR3 target = worker->getPos3D();
        if (ability->prepare(target)) {
            QLOG(0) << "ability prepare " << index << " OK";
            return;
        }
        if (map->getActiveAbility())
            return;
        QLOG(0) << "Activate ability " << index;
        ability->activate(target);
        QLOG(0) << "Activate ability " << index << " done";
    });
}

} // namespace

void btnMenuDown() {
    guardedStep(QNL_HERE, "btnMenuDown", [] {
        const bool mask = WindowManager::hasInstance() && WindowManager::getInstance()->maskIgnoreEnabled;
        if (CEGUI::Window* modal = modalWindow()) {
            if (hideModalWindow(modal, mask))
                return;
        }
        if (!mask && undoWorldStep())
            return;
        if (getGameState() == gameStateInGame)
            showInGameMenu();
    });
}

void btnEnter() {
    guardedStep(QNL_HERE, "btnEnter", [] {
        WindowConfirmation* dialog = confirmation();
        CEGUI::Window* modal = modalWindow();
        // As a click on the dialog's yes: the main loop runs the action between frames. The
        // press of Enter that made a window ask reaches this poll too: it does not answer.
        if (dialog && modal && modal == dialog->getRoot() && dialog->enterPressedSinceShown())
            dialog->setState(WindowConfirmation::AnsweredYes);
    });
}

void guiListBoardControl(bool up) {
    guardedStep(QNL_HERE, "guiListBoardControl", [up] {
        GUI::Manager* gui = GUI::Manager::getInstance();
        CEGUI::Window* root = gui->getGuiContext() ? gui->getRootWindow() : nullptr;
        CEGUI::Window* active = root ? root->getActiveChild() : nullptr;
        if (!active || !active->getParent())
            return;
        CEGUI::Window* list = active->getParent()->getParent();
        if (!list || list->getName() != "loads")
            return;
        if (!takeListStep(timeGetTime()))
            return;
        auto* items = dynamic_cast<CEGUI::ItemListbox*>(list);
        CEGUI::ItemEntry* selected = items ? items->getFirstSelectedItem(0) : nullptr;
        if (!selected)
            return;
        size_t position = items->getItemIndex(selected);
        if (up) {
            if (position == 0)
                return;
            --position;
        } else if (++position >= items->getItemCount()) {
            return;
        }
        CEGUI::ItemEntry* next = items->getItemFromIndex(position);
        if (!next)
            return;
        next->setSelected(true);
        items->ensureItemIsVisibleVert(*next);
    });
}

void btnPressedUp() {
    guardedStep(QNL_HERE, "btnPressedUp", [] { guiListBoardControl(true); });
}

void btnPressedDown() {
    guardedStep(QNL_HERE, "btnPressedDown", [] { guiListBoardControl(false); });
}

void btnUp() {
    // The next press steps at once.
    guardedStep(QNL_HERE, "btnUp", [] { listStepTime = 0; });
}

void btnBuildRotate() {
    guardedStep(QNL_HERE, "btnBuildRotate", [] {
        Game& game = Game::instance();
        // Typed into an edit box, the key is a letter.
        if (game.getCameraManager().isCameraTransformIgnore(CAMERA_IGNORE_ACTION) || isEditboxActive())
            return;
        if (Action* tool = game.getActionManager().getAction())
            tool->rotate();
    });
}

void btnGuiVisibleDown() {
    guardedStep(QNL_HERE, "btnGuiVisibleDown", [] {
        if (!modifiersHeld(guiVisibleEntry) || isMenuVisible())
            return;
        WindowManager* windows = WindowManager::getInstance();
        windows->guiVisible = !windows->guiVisible;
    });
}

void btnAbility1() {
    abilityKey("btnAbility1", firstAbilityEntry, 1, 0);
}

void btnAbility2() {
    abilityKey("btnAbility2", firstAbilityEntry + 1, 2, 1);
}

void btnAbility3() {
    abilityKey("btnAbility3", firstAbilityEntry + 2, 3, 2);
}

void btnAbility4() {
    abilityKey("btnAbility4", firstAbilityEntry + 3, 4, 3);
}

void btnAbility5() {
    abilityKey("btnAbility5", firstAbilityEntry + 4, -1, 4);
}

void btnAbility6() {
    abilityKey("btnAbility6", firstAbilityEntry + 5, -1, 5);
}

} // namespace QNL
