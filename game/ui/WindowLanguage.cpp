#include "game/ui/WindowLanguage.h"

#include "game/app/UserSettings.h"
#include "game/config/LanguageManager.h"
#include "game/store/StorePlatform.h"
#include "game/ui/WindowDialog.h"

#include <engine/gui/GUIManager.h>

#include <CEGUI/widgets/RadioButton.h>

namespace QNL {

const char* const WindowLanguage::radioNames[9] = {"RadioDutch",   "RadioRu",     "RadioUK",
                                                   "RadioFrance",  "RadioBrazil", "RadioChinese",
                                                   "RadioPoland",  "RadioItaly",  "RadioSpain"};

WindowLanguage::WindowLanguage() : WindowGame("GUI/layouts/LanguageSelect.layout", "menu") {}

WindowLanguage::~WindowLanguage() = default;

void WindowLanguage::init() {
    WindowGame::init();
    if (root_->isChild("cancel"))
        get("cancel")->subscribeEvent(CEGUI::Window::EventMouseClick,
                                      CEGUI::Event::Subscriber(&WindowLanguage::onCloseClicked, static_cast<WindowGame*>(this)));
    if (root_->isChild("ok"))
        get("ok")->subscribeEvent(CEGUI::Window::EventMouseClick,
                                  CEGUI::Event::Subscriber(&WindowLanguage::onOkClicked, this));
}

std::string WindowLanguage::storedLanguage() const {
    return UserSettings::getValue("Lang", StorePlatform::getInstance()->getLanguage());
}

void WindowLanguage::selectCurrentLanguage() {
    const std::string current = storedLanguage();
    for (int index = 0; index < 9; ++index) {
        if (current != getLanguageCode(index))
            continue;
        if (auto* radio = dynamic_cast<CEGUI::RadioButton*>(get(radioNames[index])))
            radio->setSelected(true);
        return;
    }
}

bool WindowLanguage::onOkClicked(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    std::string chosen = StorePlatform::getInstance()->getLanguage();
    for (int index = 0; index < 9; ++index) {
        const auto* radio = dynamic_cast<CEGUI::RadioButton*>(get(radioNames[index]));
        if (radio && radio->isSelected()) {
            chosen = getLanguageCode(index);
            break;
        }
    }
    root_->hide();
    if (chosen == storedLanguage())
        return true;
    UserSettings::setValue("Lang", chosen);
    // The dialog removes itself when it is hidden.
    auto* dialog = new WindowDialog(true);
    GUI::Manager::getInstance()->addWindow(dialog);
    dialog->init();
    dialog->removeWhenHidden();
    dialog->setText(L"@warning_restart@");
    dialog->show();
    return true;
}

} // namespace QNL
