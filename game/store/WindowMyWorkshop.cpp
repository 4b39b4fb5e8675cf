#include "game/store/WindowMyWorkshop.h"

#include "game/config/LanguageManager.h"
#include "game/store/FSUtils.h"
#include "game/store/GuiText.h"
#include "game/store/ModInfo.h"
#include "game/store/Steam.h"
#include "game/store/WindowInstalledMods.h"
#include "game/store/WindowNewMod.h"
#include "game/store/Workshop.h"
#include "game/ui/WindowManager.h"

#include <engine/core/StringUtils.h>

#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>

namespace QNL {

namespace {

CEGUI::ItemEntry* newRow() {
    return static_cast<CEGUI::ItemEntry*>(
        CEGUI::WindowManager::getSingleton().createWindow("GameLook/LevelListboxItem", ""));
}

} // namespace

WindowMyWorkshop::WindowMyWorkshop(WindowInstalledMods* owner)
    : WindowGame("GUI/layouts/MyWorkshop.layout", "menu"), owner_(owner) {
    newModWindow = std::make_unique<WindowNewMod>(this);
    newModWindow->init();
}

WindowMyWorkshop::~WindowMyWorkshop() {
    // The rows point into the records: they go first.
    if (modList)
        while (modList->getItemCount() > 0)
            modList->removeItem(modList->getItemFromIndex(0));
}

void WindowMyWorkshop::init() {
    WindowGame::init();
    modList = dynamic_cast<CEGUI::ItemListbox*>(get("modList"));
    createButton = get("createButton");
    deleteButton = get("deleteButton");
    uploadButton = get("uploadButton");
    publishButton = get("publishButton");
    unpublishButton = get("unpublishButton");
    const auto subscribe = [this](CEGUI::Window* window, const CEGUI::String& event, auto handler) {
        if (window)
            window->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this));
    };
    subscribe(modList, CEGUI::ItemListbox::EventSelectionChanged, &WindowMyWorkshop::onSelectionChanged);
    subscribe(createButton, CEGUI::Window::EventMouseClick, &WindowMyWorkshop::onCreateClicked);
    subscribe(deleteButton, CEGUI::Window::EventMouseClick, &WindowMyWorkshop::onDeleteClicked);
    subscribe(uploadButton, CEGUI::Window::EventMouseClick, &WindowMyWorkshop::onUploadClicked);
    subscribe(publishButton, CEGUI::Window::EventMouseClick, &WindowMyWorkshop::onPublishClicked);
    subscribe(unpublishButton, CEGUI::Window::EventMouseClick, &WindowMyWorkshop::onUnpublishClicked);
    if (root_->isChild("__auto_close__"))
        subscribe(get("__auto_close__"), CEGUI::Window::EventMouseClick, &WindowMyWorkshop::onCloseButton);
    updateButtons();
}

WorkshopItem* WindowMyWorkshop::selectedRecord() const {
    CEGUI::ItemEntry* row = modList ? modList->getFirstSelectedItem() : nullptr;
    return row ? static_cast<WorkshopItem*>(row->getUserData()) : nullptr;
}

void WindowMyWorkshop::updateButtons() {
    const WorkshopItem* record = selectedRecord();
    for (CEGUI::Window* button : {deleteButton, uploadButton, publishButton, unpublishButton})
        if (button)
            button->setEnabled(record != nullptr);
    const bool isPublic = record && record->isPublic;
    if (unpublishButton)
        unpublishButton->setVisible(isPublic);
    if (publishButton)
        publishButton->setVisible(!isPublic);
}

void WindowMyWorkshop::refresh() {
    clearList();
    root_->disable();
    std::weak_ptr<bool> alive = alive_;
    Workshop::getInstance()->queryItems(
        CONTENT_ALL, 3, 1, 0, Steam::getInstance()->getSteamLanguage(), std::string(),
        [this, alive](Workshop::Result result) {
            if (alive.expired())
                return;
            root_->enable();
            if (result.success && result.queryData)
                fillList(result.queryData->items);
            else if (!result.success)
                WindowManager::getInstance()->setPendingMessage(result.message);
        });
}

void WindowMyWorkshop::clearList() {
    if (modList)
        while (modList->getItemCount() > 0)
            modList->removeItem(modList->getItemFromIndex(0));
    records.clear();
}

void WindowMyWorkshop::fillList(const std::vector<WorkshopItem>& list) {
    // Rows point into the records: the list is rebuilt whole, never grown.
    clearList();
    records = list;
    if (!modList)
        return;
    for (WorkshopItem& record : records) {
        CEGUI::ItemEntry* row = newRow();
        row->setSelectable(true);
        row->setUserData(&record);
        updateRow(row);
        modList->addItem(row);
    }
    // Adding and removing one more row makes the list lay its rows out again.
    CEGUI::ItemEntry* extra = newRow();
    modList->addItem(extra);
    modList->removeItem(extra);
}

void WindowMyWorkshop::updateRow(CEGUI::ItemEntry* row) {
    const auto* record = static_cast<const WorkshopItem*>(row->getUserData());
    if (!record)
        return;
    const std::wstring text = std::to_wstring(record->id) + L" " + utf8ToWide(record->title);
    setPlainText(row, toGuiString(LanguageManager::getInstance()->localize(text)));
    row->setProperty("Year", record->isPublic ? "Public" : "");
    row->setProperty("Datetime", record->getUpdateTimeText());
}

void WindowMyWorkshop::confirmDelete() {
    WindowManager::getInstance()->showConfirmation(true, L"@areYouSureDeleteMod@", [this] { deleteSelected(); },
                                                   false);
}

void WindowMyWorkshop::deleteSelected() {
    const WorkshopItem* record = selectedRecord();
    if (!record)
        return;
    const WorkshopItem item = *record;
    root_->disable();
    std::weak_ptr<bool> alive = alive_;
    Workshop::getInstance()->deleteItem(item, [this, alive, item](Workshop::Result result) {
        if (alive.expired())
            return;
        root_->enable();
        if (!result.success) {
            WindowManager::getInstance()->setPendingMessage(result.message);
            return;
        }
        FSUtils::removeDirectory(utf8ToWide(item.getFolder()));
        refresh();
    });
}

void WindowMyWorkshop::uploadSelected() {
    const WorkshopItem* record = selectedRecord();
    if (!record)
        return;
    root_->disable();
    std::weak_ptr<bool> alive = alive_;
    Workshop::getInstance()->updateItem(*record, [this, alive](Workshop::Result result) {
        if (alive.expired())
            return;
        root_->enable();
        if (result.success)
            refresh();
        else
            WindowManager::getInstance()->setPendingMessage(result.message);
    });
}

void WindowMyWorkshop::setSelectedVisibility(bool isPublic) {
    const WorkshopItem* record = selectedRecord();
    if (!record)
        return;
    root_->disable();
    std::weak_ptr<bool> alive = alive_;
    const uint64_t id = record->id;
    Workshop::getInstance()->setItemVisibility(*record, isPublic, [this, alive, id](Workshop::Result result) {
        if (alive.expired())
            return;
        // The records may have been listed again meanwhile: the item is found by its id.
        if (result.success)
            for (WorkshopItem& record : records)
                if (record.id == id)
                    record.isPublic = result.item.isPublic;
        if (CEGUI::ItemEntry* row = modList ? modList->getFirstSelectedItem() : nullptr)
            updateRow(row);
        updateButtons();
        root_->enable();
        if (!result.success)
            WindowManager::getInstance()->setPendingMessage(result.message);
    });
}

void WindowMyWorkshop::close() {
    root_->hide();
    if (!owner_)
        return;
    owner_->refreshList();
    owner_->show();
}

bool WindowMyWorkshop::onSelectionChanged(const CEGUI::EventArgs&) {
    updateButtons();
    return true;
}

bool WindowMyWorkshop::onCreateClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        newModWindow->show();
    return true;
}

bool WindowMyWorkshop::onDeleteClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        confirmDelete();
    return true;
}

bool WindowMyWorkshop::onUploadClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        uploadSelected();
    return true;
}

bool WindowMyWorkshop::onPublishClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        setSelectedVisibility(true);
    return true;
}

bool WindowMyWorkshop::onUnpublishClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        setSelectedVisibility(false);
    return true;
}

bool WindowMyWorkshop::onCloseButton(const CEGUI::EventArgs& args) {
    // The base's handler hid the window already.
    if (isLeftClick(args))
        close();
    return true;
}

} // namespace QNL
