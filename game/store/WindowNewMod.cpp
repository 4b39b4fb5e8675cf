#include "game/store/WindowNewMod.h"

#include "game/config/LanguageManager.h"
#include "game/store/ModInfo.h"
#include "game/store/WindowMyWorkshop.h"
#include "game/store/Workshop.h"
#include "game/ui/WindowManager.h"

#include <CEGUI/Window.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ListboxTextItem.h>

namespace QNL {

namespace {

// Empty, or nothing but blanks (only character 32 counts).
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

} // namespace

WindowNewMod::WindowNewMod(WindowMyWorkshop* owner)
    : WindowGame("GUI/layouts/NewMod.layout", "menu"), owner_(owner) {}

WindowNewMod::~WindowNewMod() = default;

void WindowNewMod::init() {
    WindowGame::init();
    typeCombobox = dynamic_cast<CEGUI::Combobox*>(get("typeCombobox"));
    if (typeCombobox) {
        for (int type : {CONTENT_MODIFICATION, CONTENT_MAP, CONTENT_COLOR_CORRECTION}) {
            auto* item = new CEGUI::ListboxTextItem(toGuiString(getContentTypeLabel(type)), type);
            item->setSelectionBrushImage("GameLook/ComboboxItemHover");
            typeCombobox->addItem(item);
        }
        typeCombobox->setItemSelectState(size_t(0), true);
    }
    if (!root_->isChild("createButton"))
        return;
    get("createButton")->subscribeEvent(CEGUI::Window::EventMouseClick,
                                        CEGUI::Event::Subscriber(&WindowNewMod::onCreateClicked, this));
}

void WindowNewMod::create() {
    CEGUI::Window* titleBox = get("titleEditbox");
    CEGUI::Window* descriptionBox = get("descriptionEditbox");
    const std::string title = titleBox ? titleBox->getText().c_str() : "";
    const std::string description = descriptionBox ? descriptionBox->getText().c_str() : "";
    if (isBlank(title) || isBlank(description)) {
        WindowManager::getInstance()->setPendingMessage("@TitleDescCanNotBeEmpty@");
        return;
    }
    const CEGUI::ListboxItem* selected = typeCombobox ? typeCombobox->getSelectedItem() : nullptr;
    if (!selected)
        return;
    const int32_t type = static_cast<int32_t>(selected->getID());
    root_->disable();
    std::weak_ptr<bool> alive = alive_;
    Workshop::getInstance()->createItem(type, title, description, [this, alive](Workshop::Result result) {
        if (alive.expired())
            return;
        root_->enable();
        if (!result.success) {
            WindowManager::getInstance()->setPendingMessage(result.message);
            return;
        }
        root_->hide();
        owner_->refresh();
    });
}

bool WindowNewMod::onCreateClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        create();
    return true;
}

} // namespace QNL
