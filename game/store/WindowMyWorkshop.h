// The player's own workshop items ("GUI/layouts/MyWorkshop.layout", layer "menu"): one row
// per item of a query for the player's published items (id and title, "Public", the update
// time) and the actions create (the new-mod window), delete, upload, publish and unpublish,
// each a workshop operation during which the window is disabled. Closing it goes back to the
// installed-mods window. Main thread.
#pragma once

#include "game/store/WorkshopItem.h"
#include "game/ui/WindowGame.h"

#include <functional>
#include <memory>
#include <vector>

namespace CEGUI {
class ItemEntry;
class ItemListbox;
} // namespace CEGUI

namespace QNL {

class WindowInstalledMods;
class WindowNewMod;

class WindowMyWorkshop : public WindowGame {
public:
    // owner: the installed-mods window that opens this one and outlives it; null in tests.
    explicit WindowMyWorkshop(WindowInstalledMods* owner);
    ~WindowMyWorkshop() override;

    // Wires the list and the five buttons, then sets the buttons.
    void init() override;
    // Removes the rows, then the records.
    void clearList();
    // Delete, upload, publish and unpublish follow the selection; create is always there.
    void updateButtons();
    // Lists the player's published items again from a new query.
    void refresh() override;
    // Asks first; on yes deletes the selected item (and its local folder).
    void confirmDelete();
    void deleteSelected();
    void uploadSelected();
    void setSelectedVisibility(bool isPublic);
    // Goes back to the installed-mods window.
    void close();

    WindowNewMod* getNewModWindow() const { return newModWindow.get(); }
    CEGUI::ItemListbox* getList() const { return modList; }
    const std::vector<WorkshopItem>& getRecords() const { return records; }

private:
    void fillList(const std::vector<WorkshopItem>& list);
    void updateRow(CEGUI::ItemEntry* row);
    WorkshopItem* selectedRecord() const;

    bool onSelectionChanged(const CEGUI::EventArgs& args);
    bool onCreateClicked(const CEGUI::EventArgs& args);
    bool onDeleteClicked(const CEGUI::EventArgs& args);
    bool onUploadClicked(const CEGUI::EventArgs& args);
    bool onPublishClicked(const CEGUI::EventArgs& args);
    bool onUnpublishClicked(const CEGUI::EventArgs& args);
    bool onCloseButton(const CEGUI::EventArgs& args);

    WindowInstalledMods* owner_;
    std::unique_ptr<WindowNewMod> newModWindow;
    CEGUI::ItemListbox* modList = nullptr;
    std::vector<WorkshopItem> records;
    CEGUI::Window* createButton = nullptr;
    CEGUI::Window* deleteButton = nullptr;
    CEGUI::Window* uploadButton = nullptr;
    CEGUI::Window* publishButton = nullptr;
    CEGUI::Window* unpublishButton = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace QNL
