// The warning before a load whose save needs mods that are missing (no "mods/<id>") or not
// enabled ("GUI/layouts/ModWarning.layout", layer "menu"): it lists them and lets the player
// load without them, enable them for good or for this game, or have the workshop install the
// missing ones. The save and load window makes one per warning; the window ends when its
// root is hidden. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <memory>
#include <string>
#include <vector>

namespace CEGUI {
class ItemListbox;
} // namespace CEGUI

namespace QNL {

class WindowLevel;
class WindowInstalledMods;

class WindowModWarning : public WindowGame {
public:
    // 2 nothing shown yet, 0 disabled mods, 1 missing mods.
    enum Mode { MODE_DISABLED = 0, MODE_MISSING = 1, MODE_NONE = 2 };

    // level: the save and load window that loads; it owns this window until it ends.
    explicit WindowModWarning(WindowLevel* level);
    ~WindowModWarning() override;

    // Finds the five children and wires the three buttons and the root's "Hidden".
    void init() override;
    void showMissing(std::vector<std::string> modIds);
    void showDisabled(std::vector<std::string> modIds);

    void continueLoad();
    void enableAlways();
    void enableOnce();

    int getMode() const { return mode; }
    const std::vector<std::string>& getMods() const { return mods; }
    CEGUI::ItemListbox* getModList() const { return modList; }

private:
    void fillModList(const std::vector<std::string>& modIds, bool showTitles);
    void onInstallFinished(bool success, const std::string& message);
    bool onContinueClicked(const CEGUI::EventArgs& args);
    bool onEnableAlwaysClicked(const CEGUI::EventArgs& args);
    bool onEnableClicked(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);

    WindowLevel* level_;
    int mode = MODE_NONE;
    CEGUI::Window* messageLabel = nullptr;
    CEGUI::Window* continueButton = nullptr;
    CEGUI::Window* enableAlwaysButton = nullptr;
    CEGUI::Window* enableButton = nullptr;
    CEGUI::ItemListbox* modList = nullptr;
    std::vector<std::string> mods;
    // The install request's completion finds it expired when the window has ended.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace QNL
