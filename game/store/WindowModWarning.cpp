#include "game/store/WindowModWarning.h"

#include "game/app/UserSettings.h"
#include "game/config/LanguageManager.h"
#include "game/script/GameLuaMachine.h"
#include "game/store/FSUtils.h"
#include "game/store/GuiText.h"
#include "game/store/ModId.h"
#include "game/store/ModInfo.h"
#include "game/store/WindowInstalledMods.h"
#include "game/store/Workshop.h"
#include "game/ui/WindowLevel.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>

namespace QNL {

namespace {

CEGUI::String localizedKey(const char* key) {
    return toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(key)));
}

CEGUI::ItemEntry* newItem() {
    return static_cast<CEGUI::ItemEntry*>(
        CEGUI::WindowManager::getSingleton().createWindow("GameLook/LevelListboxItem", ""));
}

} // namespace

WindowModWarning::WindowModWarning(WindowLevel* level)
    : WindowGame("GUI/layouts/ModWarning.layout", "menu", true), level_(level) {}

WindowModWarning::~WindowModWarning() {
    if (modList)
        while (modList->getItemCount() > 0)
            modList->removeItem(modList->getItemFromIndex(0));
}

void WindowModWarning::init() {
    WindowGame::init();
    messageLabel = get("messageLabel");
    continueButton = get("continueButton");
    enableAlwaysButton = get("enableAlwaysButton");
    enableButton = get("enableButton");
    modList = dynamic_cast<CEGUI::ItemListbox*>(get("modList"));
    const auto subscribe = [this](CEGUI::Window* button, auto handler) {
        if (button)
            button->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(handler, this));
    };
    subscribe(continueButton, &WindowModWarning::onContinueClicked);
    subscribe(enableAlwaysButton, &WindowModWarning::onEnableAlwaysClicked);
    subscribe(enableButton, &WindowModWarning::onEnableClicked);
    root_->subscribeEvent(CEGUI::Window::EventHidden, CEGUI::Event::Subscriber(&WindowModWarning::onHidden, this));
}

void WindowModWarning::showMissing(std::vector<std::string> modIds) {
    mods = modIds;
    mode = MODE_MISSING;
    if (enableAlwaysButton)
        enableAlwaysButton->hide();
    if (enableButton)
        enableButton->setText(localizedKey("@InstallMissingMods@"));
    if (messageLabel)
        messageLabel->setText(localizedKey("@MissingWarningText@"));
    fillModList(modIds, false);
}

void WindowModWarning::showDisabled(std::vector<std::string> modIds) {
    mods = modIds;
    mode = MODE_DISABLED;
    if (messageLabel)
        messageLabel->setText(localizedKey("@DisableWarningText@"));
    fillModList(modIds, true);
}

void WindowModWarning::fillModList(const std::vector<std::string>& modIds, bool showTitles) {
    if (!modList)
        return;
    while (modList->getItemCount() > 0)
        modList->removeItem(modList->getItemFromIndex(0));
    for (const std::string& id : modIds) {
        std::wstring text = utf8ToWide(id);
        if (showTitles)
            text = LanguageManager::getInstance()->localize(L"@" + text + L":title@");
        CEGUI::ItemEntry* item = newItem();
        setPlainText(item, toGuiString(text));
        item->setUserString("id", id);
        modList->addItem(item);
    }
    // Adding and removing one more item makes the list lay its items out again.
    CEGUI::ItemEntry* extra = newItem();
    modList->addItem(extra);
    modList->removeItem(extra);
}

void WindowModWarning::continueLoad() {
    const int shown = mode;
    WindowLevel* level = level_;
    root_->hide();
    level->startLoad(shown == MODE_MISSING ? 1 : 3);
}

void WindowModWarning::enableAlways() {
    std::string text = UserSettings::getValue("ModList", "");
    for (const std::string& id : mods) {
        if (!isPlainModId(id)) {
            QLOG(0) << "Skipped mod id that is no folder name: " << id;
            continue;
        }
        if (!text.empty())
            text += "|";
        text += id;
    }
    UserSettings::setValue("ModList", text);
    WindowLevel* level = level_;
    root_->hide();
    level->onSelectionChanged();
    level->startLoad(3);
}

void WindowModWarning::enableOnce() {
    if (mode == MODE_MISSING) {
        root_->disable();
        std::weak_ptr<bool> alive = alive_;
        Workshop::getInstance()->installMods(mods, [this, alive](Workshop::Result result) {
            if (!alive.expired())
                onInstallFinished(result.success, result.message);
        });
        return;
    }
    if (mode != MODE_DISABLED)
        return;
    GameLuaMachine::setExtraMods(mods);
    WindowLevel* level = level_;
    root_->hide();
    level->startLoad(3);
}

void WindowModWarning::onInstallFinished(bool success, const std::string& message) {
    root_->enable();
    if (!success) {
        WindowManager::getInstance()->setPendingMessage(message);
        return;
    }
    bool allPresent = true;
    for (const std::string& id : mods)
        if (!FSUtils::isDirectory(L"mods/" + utf8ToWide(id))) {
            allPresent = false;
            break;
        }
    WindowLevel* level = level_;
    root_->hide();
    if (allPresent) {
        level->startLoad(0);
        return;
    }
    if (WindowMenu* menu = WindowManager::getInstance()->getMenuWindow())
        menu->getModsWindow()->openBrowseWorkshop(true);
    WindowManager::getInstance()->setPendingMessage("@DownloadInProgress@");
}

bool WindowModWarning::onContinueClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        continueLoad();
    return true;
}

bool WindowModWarning::onEnableAlwaysClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        enableAlways();
    return true;
}

bool WindowModWarning::onEnableClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        enableOnce();
    return true;
}

bool WindowModWarning::onHidden(const CEGUI::EventArgs&) {
    // The window ends here; the save and load window hands it to the next UI update.
    level_->closeModWarning(this);
    return true;
}

} // namespace QNL
