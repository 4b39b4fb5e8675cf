// The in-game windows: the game's fixed windows on their GUI layers, the quit question and
// the re-layout on a new size. (The windows other than the menu and the confirmation are
// stand-ins that carry only their GUI window; their contents come with the HUD.)
#pragma once

#include <engine/core/TheSingleton.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CEGUI {
class Window;
}

namespace QNL {

class WindowGame;
class WindowMenu;
class WindowConfirmation;
class WindowLogs;
class WindowOptions;
class BuildingTypeIcons;
class HeightMap;

class WindowManager : public TheSingleton<WindowManager> {
public:
    // Makes the building-type icons.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Creates each fixed window that does not exist yet, in the fixed order, on its layer;
    // the inventory pickup window is hidden at once.
    void createWindows();
    // Empties the script layer (guarded, "WindowManager.reset(clearLayer)") and destroys the
    // building-type icons' windows.
    void reset();
    // reset, then destroys every fixed window.
    void deinit();

    // Opens the quit question "@confirm_quit@" and answers true, or false while it is
    // already waiting for an answer.
    bool confirmQuit();
    // Places the help frames again and keeps the windows inside the root window.
    void onResize();
    // Shows the building-type icons while hot key 2 is held in city mode, then updates them
    // with the UI update's elapsed milliseconds.
    void updateBuildingTypeIcons(unsigned elapsedMs);
    BuildingTypeIcons* getBuildingTypeIcons() const { return buildingTypeIcons_.get(); }

    // Once a second: marks the city window for a refresh and refreshes the information
    // windows (none exist before the in-game windows).
    void refreshWindows();

    // Closes every open window that is not fixed. (Stand-in: the information windows come
    // with the HUD; the calls are counted.)
    void closeNonFixed() { ++closeNonFixedCount; }
    int closeNonFixedCount = 0;
    // Redraws the new-game window's map preview from the heights and marks the landing cell.
    // (Stand-in: the new-game window comes with the menus; the call and its landing cell are
    // recorded.)
    void drawMapPreview(const HeightMap& heightMap, int landingX, int landingY);
    int mapPreviewCount = 0;
    int mapPreviewX = 0;
    int mapPreviewY = 0;

    // The first-person window. (Stand-in: null until the HUD's windows exist.)
    WindowGame* getFirstPersonWindow() const { return nullptr; }

    // The inventory pickup window exists and is visible.
    bool isInventoryPickupVisible() const;
    // Whether a mouse press at (x, y), client pixels, may reach the GUI and the tools: always
    // without an input mask, else the mask's own test at the position in GUI pixels.
    bool isMouseClickValid(int x, int y) const;
    // The frame draws the user interface only while this is true.
    bool isGuiVisible() const { return guiVisible; }

    // Shows the options window, making it on first use.
    void showOptions();
    WindowOptions* getOptionsWindow() const { return options_; }

    WindowMenu* getMenuWindow() const { return menu_; }
    WindowConfirmation* getConfirmationWindow() const { return confirmation_; }
    // The game log (null before it exists), the loading and the autosave windows (their GUI
    // windows; null before they exist).
    WindowLogs* getLogsWindow() const;
    CEGUI::Window* getLoadingWindow() const { return getFixedWindow("WindowLoading"); }
    CEGUI::Window* getAutosaveWindow() const { return getFixedWindow("WindowAutosave"); }
    // The GUI window of a fixed window by its name ("WindowMiniMap", "WindowMenu", ...);
    // null when it does not exist.
    CEGUI::Window* getFixedWindow(const std::string& name) const;
    // The names of the fixed windows that exist, in creation order.
    std::vector<std::string> fixedWindowNames() const;

    bool confirmationOpen = false;
    // False while the GUI key has switched the user interface off; a reset turns it on.
    bool guiVisible = true;
    // An input mask is held (a tutorial lets the player click only where it allows).
    // (Stand-in: the mask is its test in GUI pixels; the masks come with the HUD.)
    bool maskIgnoreEnabled = false;
    std::function<bool(float x, float y)> maskIgnoreTest;
    // Set when the camera moved: the citizens' popups stay hidden until the timer (ms) ends.
    bool cameraMoved = false;
    uint32_t popupCameraTimer = 0;
    int resizeCount = 0;
    bool cityRefreshPending = false;
    int refreshCount = 0;

private:
    struct FixedWindow {
        std::string name;
        CEGUI::Window* window = nullptr;
    };
    // A stand-in window: an empty GUI window of that name on the layer.
    CEGUI::Window* createStandIn(const std::string& name, const std::string& layer);

    std::vector<FixedWindow> fixed_;
    WindowMenu* menu_ = nullptr;
    WindowConfirmation* confirmation_ = nullptr;
    WindowOptions* options_ = nullptr;
    std::unique_ptr<BuildingTypeIcons> buildingTypeIcons_;
    // Made with the windows; lives as long as the manager.
    std::unique_ptr<WindowLogs> logs_;
};

} // namespace QNL
