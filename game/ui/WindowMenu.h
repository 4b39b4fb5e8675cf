// The game's menu: the main menu before a level exists and the in-game menu. Its window
// comes from "GUI/layouts/MainMenu.layout" on the layer "menu". It owns the new-game window
// and the save and load and language windows (each made on first use) and holds the ways a new level is requested from the game flow.
#pragma once

#include "game/ui/WindowGame.h"

#include <memory>
#include <string>

namespace QNL {

class WindowInstalledMods;
class WindowLanguage;
class WindowLevel;
class WindowNewGame;
struct StartGameInfo;

class WindowMenu : public WindowGame {
public:
    // Loads the layout into the layer "menu", hidden.
    WindowMenu();
    ~WindowMenu() override;

    // Wires the buttons, sets the version text and translates the texts.
    void init() override;
    // The new-game window's update (guarded, "WindowMenu.onUpdate").
    void onUpdate() override;

    // Quits without asking: sets exitRequested, logs and posts the quit message with code 0.
    static void exitGame();

    // Reads the new-game window into a start record and requests the new level.
    void startNewGame();
    // The new-game window, made and initialised on first use.
    WindowNewGame* openNewGameWindow();
    WindowNewGame* getNewGameWindow() const { return newGameWindow.get(); }
    // The save and load window in the mode asked, made and initialised on first use, shown.
    WindowLevel* openLevelWindow(bool load);
    WindowLevel* getLevelWindow() const { return levelWindow.get(); }
    // The language window with the stored language selected, made on first use, shown.
    WindowLanguage* openLanguageWindow();
    WindowLanguage* getLanguageWindow() const { return languageWindow.get(); }
    // The installed-mods window, made and initialised on first use.
    WindowInstalledMods* getModsWindow();
    // The installed-mods window with its list made again, shown.
    WindowInstalledMods* openModsWindow();

protected:
    // A plain window: its activation is no titled window's (no game event, no title colour).
    bool onWindowActivated(const CEGUI::EventArgs&) override { return false; }
    bool onWindowDeactivated(const CEGUI::EventArgs&) override { return false; }

private:
    bool onExitClicked(const CEGUI::EventArgs& args);
    bool onResumeClicked(const CEGUI::EventArgs& args);
    bool onOptionsClicked(const CEGUI::EventArgs& args);
    bool onNewClicked(const CEGUI::EventArgs& args);
    bool onTutorialClicked(const CEGUI::EventArgs& args);
    bool onSaveClicked(const CEGUI::EventArgs& args);
    bool onLoadClicked(const CEGUI::EventArgs& args);
    bool onLanguageClicked(const CEGUI::EventArgs& args);
    bool onModificationsClicked(const CEGUI::EventArgs& args);
    bool onShown(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);

    std::unique_ptr<WindowNewGame> newGameWindow;
    std::unique_ptr<WindowLevel> levelWindow;
    std::unique_ptr<WindowLanguage> languageWindow;
    std::unique_ptr<WindowInstalledMods> modsWindow;
};

} // namespace QNL
