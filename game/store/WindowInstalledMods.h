// The installed mods ("GUI/layouts/InstalledMods.layout", layer "menu"): one row per mod of
// "mods" that has a "localization.csv", the enabled ones first in "ModList" order; each row
// switches its mod on or off, moves it one row up or down and opens its options. OK and the
// close button store the enabled mods in "ModList". It owns the browse-workshop, my-workshop
// and mod-options windows. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <memory>
#include <string>
#include <vector>

namespace QNL {

class WindowBrowseWorkshop;
class WindowModOptions;
class WindowMyWorkshop;
class WorkshopItemView;

// The enabled mods of "ModList" that are installed, each once, then the other installed mods
// in folder order; a mod is installed when "mods/<id>/localization.csv" is a file. enabledCount
// gets the number of leading enabled entries.
std::vector<std::wstring> getInstalledModList(size_t& enabledCount);

class WindowInstalledMods : public WindowGame {
public:
    WindowInstalledMods();
    ~WindowInstalledMods() override;

    // Wires "okButton", "browseWorkshopButton", "myWorkshopButton" and the close button.
    void init() override;
    // Rows made again from "ModList" and the mod folders; unsaved changes go.
    void refreshList();
    void clearList();
    // "ModList" = the identifiers of the enabled rows from the top, joined by "|".
    void saveModList();
    // Exchanges the records of rows index and index + 1; other indices do nothing.
    void moveRow(int index);
    // Shows the mod-options window for the mod.
    void openOptions(const std::string& id);
    // Hides this window and opens the my-workshop window on a new query.
    void openMyWorkshop();
    // Shows the browse-workshop window on a new query, or on the player's subscribed items.
    void openBrowseWorkshop(bool subscribed);

    // One view per mod from "GUI/layouts/InstalledItemView.layout", top row first.
    const std::vector<std::unique_ptr<WorkshopItemView>>& getRows() const { return rows; }
    WindowBrowseWorkshop* getBrowseWindow() const { return browseWindow.get(); }
    WindowMyWorkshop* getMyWorkshopWindow() const { return myWorkshopWindow.get(); }
    WindowModOptions* getModOptionsWindow() const { return modOptionsWindow.get(); }

private:
    bool onOkClicked(const CEGUI::EventArgs& args);
    bool onCloseButton(const CEGUI::EventArgs& args);
    bool onBrowseWorkshopClicked(const CEGUI::EventArgs& args);
    bool onMyWorkshopClicked(const CEGUI::EventArgs& args);
    bool onMoveClicked(const CEGUI::EventArgs& args);
    bool onOptionsClicked(const CEGUI::EventArgs& args);

    std::unique_ptr<WindowBrowseWorkshop> browseWindow;
    std::unique_ptr<WindowMyWorkshop> myWorkshopWindow;
    std::unique_ptr<WindowModOptions> modOptionsWindow;
    std::vector<std::unique_ptr<WorkshopItemView>> rows;
};

} // namespace QNL
