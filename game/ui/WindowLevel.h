// The save and load window ("GUI/layouts/SaveLoad.layout", layer "menu"): the saved games of
// "save//", newest first, the selected save's information, one action button that saves or
// loads after the mode and a delete button. The list is read by one "load level info" job per
// file; the update moves the finished entries into the list, one row per update, and polls
// the folder every 500 ms while the window is shown. Main thread, apart from the jobs, which
// each write only their own entry and set its done flag last.
#pragma once

#include "game/ui/WindowGame.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CEGUI {
class Animation;
class AnimationInstance;
class ItemEntry;
class ItemListbox;
} // namespace CEGUI

namespace QNL {

class AsyncJob;
class WindowModWarning;

class WindowLevel : public WindowGame {
public:
    struct ModInfo {
        std::string id;
        std::string gameVersion;
        std::string modVersion;
    };
    // One file waiting for its row.
    struct LevelInfo {
        // The file name without ".lvl" as listed; emptied when the file gets no row.
        std::wstring name;
        std::wstring path;
        // The city name, with " (autosave)" for an autosave; empty: no row.
        std::wstring title;
        uint64_t gameTime = 0;
        std::atomic<bool> done{false};
        // The main thread's alone: the listed name in UTF-8, and whether the save was deleted
        // before its row came in.
        std::string fileName;
        bool deleted = false;
    };

    WindowLevel();
    ~WindowLevel() override;

    // Wires the buttons, the list and the keys, builds the list and sets the mode's texts.
    void init() override;
    // Polls the folder while shown and moves one finished entry into the list.
    void onUpdate() override;

    // Load (true) or save mode; the next update polls the folder; selects row 0, which a
    // rebuild of the list moves to its new row 0 until the player picks a row.
    void setMode(bool load);
    bool isLoadMode() const { return loadMode; }
    // Adds or removes the new-slot row and sets the button and title texts.
    void refreshMode();
    // Waits for the earlier jobs, empties the list and posts one job per save file.
    void refreshLevels();
    // The selected save's file name, "" for the new-slot row or no selection.
    std::string getSelectedFileName() const;
    // The action button, Enter and a double click.
    void acceptSelection();
    // Requests the selected save from the game flow (signal 1) in states 1 and 2. Unless skip
    // is 3, a save that needs missing mods (skip not 1) or disabled ones (skip not 2) opens
    // the mod warning instead.
    void startLoad(int skip);
    // The open mod warning, null when none is.
    WindowModWarning* getModWarning() const { return modWarning.get(); }
    // A hidden warning ends: the window manager's next update deletes it.
    void closeModWarning(WindowModWarning* window);
    // Saves under the selected name, or under a new one for the new-slot row.
    void saveSelected();
    // Saves under fileName, or under a new name when it is empty.
    void saveAs(const std::string& fileName);
    // Deletes the selected save's file and its row.
    void deleteSelected();
    // Deletes the save fileName and its row when listed; an empty name deletes nothing.
    void deleteSave(const std::string& fileName);
    // Selects the save fileName and loads it (startLoad(0)); a save whose row has not come
    // in yet is loaded when it does, unless another row is picked first.
    void loadSave(const std::string& fileName);
    void onSelectionChanged();
    void showLevelInfo(const std::string& name);
    void hideLevelInfo();

    CEGUI::ItemListbox* getList() const { return list_; }
    // The pulse of "LoadText" (null when the layout has none).
    CEGUI::AnimationInstance* getLoadTextAnimation() const { return loadTextAnimation; }
    const std::vector<ModInfo>& getSaveMods() const { return saveMods; }
    // How the jobs are run; the task manager unless replaced (before init).
    std::function<void(const std::shared_ptr<AsyncJob>&)> postJob;

private:
    bool onLoadClicked(const CEGUI::EventArgs& args);
    bool onDeleteClicked(const CEGUI::EventArgs& args);
    bool onListSelectionChanged(const CEGUI::EventArgs& args);
    bool onKeyDown(const CEGUI::EventArgs& args);
    bool onRowDoubleClicked(const CEGUI::EventArgs& args);
    bool onClose(const CEGUI::EventArgs& args);
    CEGUI::ItemEntry* firstSelectedRow() const;
    // The listed row of the save fileName, null when there is none.
    CEGUI::ItemEntry* rowOf(const std::string& fileName) const;
    void selectRow(CEGUI::ItemEntry* row);
    void setTextOf(const char* name, const std::string& text);
    // "LoadText" shown pulsing while the list fills, or hidden and still.
    void showLoadText(bool shown);

    bool loadMode = true;
    CEGUI::ItemEntry* newSlotItem = nullptr;
    std::vector<ModInfo> saveMods;
    std::unique_ptr<WindowModWarning> modWarning;
    std::multimap<int64_t, std::unique_ptr<LevelInfo>> pendingInfos;
    std::vector<std::shared_ptr<AsyncJob>> infoJobs;
    uint32_t pollCountdown = 0;
    int listedFileCount = -1;
    std::string lastSelectedName;
    std::string reselectName;
    // The save a yes asked to load before its row came in; empty: none.
    std::string loadWhenListed;
    // Set while the window itself changes the list's selection (a refresh, its rows coming in).
    bool windowSelects = false;
    // The selection is the window's own row 0, not a row the player picked: a rebuild does not
    // keep its name but selects the newest save again.
    bool newestSelected = false;
    CEGUI::ItemListbox* list_ = nullptr;
    CEGUI::Animation* loadTextPulse = nullptr;
    CEGUI::AnimationInstance* loadTextAnimation = nullptr;
};

// The body of a "load level info" job: reads the save's information into the entry.
void readLevelInfo(WindowLevel::LevelInfo* info, bool loadMode);

} // namespace QNL
