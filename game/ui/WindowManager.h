// The in-game windows: the game's fixed windows on their GUI layers (each from its layout),
// the quit and other yes/no questions, the one-button message, the loading screen, the
// re-layout on a new size, and the two terrain pictures: the minimap (128 x 128) and the
// new-game preview (210 x 210), drawn on the processor into one image buffer and uploaded
// into the two halves of one texture that two GUI images show.
//
// Main thread, except the minimap redraw, which the frame's minimap job may run on a worker:
// the image buffer and its upload flags are guarded by the picture lock; the redraw request
// may be raised from any thread (the map's level and worker threads create buildings).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/core/TheSingleton.h>
#include <plat/d3dx.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CEGUI {
class Window;
}
namespace pugi {
class xml_node;
}

namespace QNL {

class WindowGame;
class WindowMenu;
class WindowConfirmation;
class WindowBuildingInfo;
class WindowLogs;
class WindowAutosave;
class WindowBuildingText;
class WindowOptions;
class WindowLoading;
class WindowDialog;
class WindowCity;
class WindowLimits;
class WindowMiniMap;
class BuildingTypeIcons;
class HeightMap;
class Landscape;
class Texture;
class MaskIgnoreGroup;
class WindowFirstPerson;
class WindowInventoryPickup;
class WindowTutorialInfo;
class WindowInstructionMark;
class WindowInstructionLight;
class WindowInstructionFrame;
class WindowInstructionLayout;
class WorkerPopup;
class Building;
class Human;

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
    // Before another level (guarded, "WindowManager.reset"): the GUI shown again, the building-type
    // icons, worker popups, highlights, input mask, object windows and help panel gone, the log's
    // view reset, the minimap, city, limits and professions windows back at their first areas, the
    // pickup window hidden and the script layer emptied ("WindowManager.reset(clearLayer)").
    void reset();
    // reset, then destroys every fixed window.
    void deinit();

    // Opens the quit question "@confirm_quit@" and answers true, or false while it is
    // already waiting for an answer.
    bool confirmQuit();
    // Places the help frames again and keeps the windows inside the root window.
    void onResize();

    // --- the HUD windows ---
    WindowCity* getCityWindow() const { return city_; }
    WindowLimits* getLimitsWindow() const { return limits_; }
    WindowMiniMap* getMiniMapWindow() const { return miniMap_; }
    // The per-frame update of the city, limits, minimap and log windows (each guarded), with
    // the frame's real milliseconds; update() runs it.
    void updateHudWindows(uint32_t elapsedMs);
    // The stored amounts were counted again: the city window rewrites them.
    void notifyResourcesCounted();
    // Position and visibility of the saved windows ("wprof", "wmap", "wlimits", "wcity",
    // "wlogs"), one child of the node each for the windows that exist.
    void saveWindowsPositions(pugi::xml_node node) const;
    // Keeps what the node holds until applyWindowsPositions (level-loading thread).
    void loadWindowsPositions(pugi::xml_node node);
    // Moves and shows or hides the windows kept by the load, each kept on screen; empties
    // the table.
    void applyWindowsPositions();
    bool hasPendingWindowStates() const { return !pendingWindowStates.empty(); }
    // Pulls a window back into the root window by its alignment: a left-aligned one whose
    // right edge is beyond the screen, a top-aligned one whose top is below it, a centred or
    // right- or bottom-aligned one that is a whole screen off.
    void keepWindowOnScreen(CEGUI::Window* window);
    // Shows the building-type icons while hot key 2 is held in city mode, then updates them
    // with the UI update's elapsed milliseconds.
    void updateBuildingTypeIcons(unsigned elapsedMs);
    BuildingTypeIcons* getBuildingTypeIcons() const { return buildingTypeIcons_.get(); }

    // Once a second: marks the city window for a refresh and refreshes the information
    // windows (none exist before the in-game windows).
    void refreshWindows();

    // Closes the first open window of the objects' list that is not fixed, then the same in
    // the statistics list (guarded, "WindowManager.closeNonFixed"); counts its calls.
    void closeNonFixed();
    int closeNonFixedCount = 0;
    // Queues a window for destruction by the next update (renamed "del" + count + name so a
    // new window of its name can be made meanwhile); once only.
    void closeWindow(WindowGame* window);
    // The first window of the two open lists whose root window is active; null when none.
    WindowGame* getActiveWindow() const;
    // True while the window is in one of the two open lists.
    bool isOpenWindow(const WindowGame* window) const;
    // Destroys the windows closed since the last update, updates the windows that need it each
    // frame (while a level is played, the HUD windows with the frame's real milliseconds), then
    // updateLayers.
    void update();
    // Which of the nine layers show, by the first matching case: the loading window visible
    // (icons, build-type icons and instruction hidden, the rest left), the GUI hidden (all
    // but instruction hidden), the build-type icons held while the game is active (only
    // build_type_icons, instruction and menu), else by the game mode (city or first person).
    // In a tutorial whose map script has active quests neither the GUI key nor the icons count.
    void updateLayers();
    // Windows that belong to an object, looked up by their object key.
    std::vector<WindowGame*> objectsWindows;
    std::vector<WindowGame*> statsWindows;
    const std::vector<WindowGame*>& getClosingWindows() const { return closingWindows_; }

    // --- terrain pictures ---
    static constexpr int previewSide = 210;
    static constexpr int miniMapSide = 128;
    // The preview of a new map: every pixel the water colour without a height map (and the
    // upload flag untouched); else the heights' colours with the start cell marked, to be
    // uploaded by the next realUpdateTexture. The last call's start cell is recorded.
    void drawMapPreview(const HeightMap* heightMap, int startX, int startY);
    int mapPreviewCount = 0;
    int mapPreviewX = 0;
    int mapPreviewY = 0;
    // The minimap of the level's landscape (guarded, "WindowManager.updateMiniMapTexture");
    // nothing without one. It reads the heights under the land's edit lock and the buildings
    // under the map's list lock, so that it may run beside the step; the land must outlive it.
    void updateMiniMapTexture(const Landscape* landscape);
    // The minimap's user map (a named byte grid of the map, drawn in its own colours instead
    // of the terrain; empty: the terrain) and its view: the camera's eye and the two points
    // on the left and right view edges, (x, height, z) in map units. (Kept here until the
    // minimap window holds them.)
    void setMiniMapUserMap(const std::string& name);
    void setMiniMapView(const D3DXVECTOR3& eye, const D3DXVECTOR3& left, const D3DXVECTOR3& right);
    void getMiniMapView(D3DXVECTOR3& eye, D3DXVECTOR3& left, D3DXVECTOR3& right) const;
    bool isMiniMapRedrawRequested() const { return miniMapRedrawRequested.load(); }
    // Any thread; the next frame in game redraws the minimap.
    void requestMiniMapRedraw() { miniMapRedrawRequested.store(true); }
    // The frame's upload step: a pending preview first (and nothing else that frame), else a
    // requested minimap redraw and a pending minimap upload.
    void realUpdateTexture();
    // Uploads the image buffer into the minimap half (false) or the preview half (true);
    // false when the textures, the GUI or a visible picture window are missing.
    bool copyImageToMapTexture(bool preview);
    // Makes the GUI texture "TextureMinmap", both engine textures and the two images
    // "GameImagesGroup/ImageMiniMap" and "GameImagesGroup/ImagePreviewMap" once the GUI runs.
    void createMapTexture();
    // Destroys the two images and the GUI texture (while the GUI runs) and the engine textures.
    void releaseMapTexture();
    bool isPreviewUploadPending() const { return previewUploadPending; }
    bool isMiniMapUploadPending() const { return miniMapUploadPending; }
    // The pixel (R, G, B, A) at (x, y) of the image buffer.
    uint32_t imagePixel(int x, int y) const;
    const RefPtr<Texture>& getMapTexture() const { return mapTexture; }
    // The colour of a height (before squaring), by the height ramp; water is (47, 59, 67).
    static void heightColour(float height, int& r, int& g, int& b);
    // The land colour of a height (sand and base colours, no water).
    static void landColourOf(float height, int& r, int& g, int& b);
    // The land colour darkened by a cell's ambient occlusion (negative: shaded; never brightened).
    static void shadedLandColour(float height, int8_t occlusion, int& r, int& g, int& b);
    // The stored pixel of a ramp colour: each channel squared over 255, alpha 255.
    static uint32_t storedPixel(int r, int g, int b);
    // The user-map ramp: red through yellow (90) to green (180 on); blue 0.
    static void userMapColour(uint8_t value, int& r, int& g, int& b);

    // --- screens and dialogs ---
    // Hides the game's windows and the menu, shows the loading window.
    void showLoadingScreen();
    // Shows the windows of a level that starts (minimap, city, log), hides the loading
    // window, rebuilds the city's resource grid and applies the loaded window positions.
    void showGameWindows();
    // With ask, the confirmation window asks the key and runs onYes on yes (the game paused
    // meanwhile with pauseGame); without, onYes runs at once.
    void showConfirmation(bool ask, const std::wstring& textKey, std::function<void()> onYes, bool pauseGame);
    // Keeps a localisation key for the one-button dialog of the next frame; dropped while
    // another is pending.
    void setPendingMessage(const std::string& key);
    const std::string& getPendingMessage() const { return pendingMessage; }
    // Shows the pending message unless a message dialog is open or there is no GUI, then
    // forgets it.
    void showDialogOK();
    WindowDialog* getDialogWindow() const { return dialog_.get(); }

    // The first-person bar (null before createWindows).
    WindowGame* getFirstPersonWindow() const;
    WindowFirstPerson* getFirstPersonBar() const { return firstPerson_; }
    // Shows or hides the bar's "iconAim" (nothing without the bar or the icon).
    void showAimIcon();
    void hideAimIcon();

    // The inventory pickup window exists and is visible.
    bool isInventoryPickupVisible() const;
    WindowInventoryPickup* getInventoryPickupWindow() const { return pickup_; }
    // Opens the pickup window for the building and the citizen; false (nothing changed) while
    // it is open or before it exists.
    bool showInventoryPickup(Building* source, Human* citizen);
    // Hides the pickup window (nothing before it exists or once the GUI is gone).
    void hideInventoryPickup();
    // The first-person tool's big help: the interaction's text beside the primary button (no
    // line for an empty text), then "@actHelp_inventory_pick@" beside the other button when
    // there is something to pick up; no line hides the big help.
    void showCitizenHelp(const std::string& interactionText, bool canPickUp);
    // Whether a mouse press at (x, y), client pixels, may reach the GUI and the tools: always
    // without an input mask, else the mask's own test at the position in GUI pixels.
    bool isMouseClickValid(int x, int y) const;
    // --- the scripts' window operations ---
    // The GUI window of that name among the root window's descendants, breadth first; null
    // (with a line in the GUI log) when there is none.
    CEGUI::Window* getWindow(const std::string& name) const;
    // The first window of the objects' (statistics) list that shows the object.
    WindowGame* getObjectsWindow(uint32_t uid) const;
    WindowGame* getStatsWindow(uint32_t uid) const;
    // The first object window, then the first statistics window, that is effectively visible.
    WindowGame* getSelectedObjectWindow() const;
    // Each makes the mask group when there is none and adds one mask to it.
    void addMaskIgnoreNothing();
    void addMaskIgnoreCitizen();
    void addMaskIgnoreObject(uint32_t uid);
    void addMaskIgnoreGuiElement(CEGUI::Window* window);
    // Drops the mask group with its masks: every click is valid again.
    void resetMaskIgnore();
    bool hasMaskIgnore() const { return inputMask_ != nullptr; }
    // Once a frame: the mark, light, frame and layout highlights with the elapsed ms, in that
    // order, then the mask's refresh.
    void updateInstructionWindows(unsigned ms);
    // --- the tutorial's help panel and highlights (WindowManager_Tutorial.cpp) ---
    // Replaces the help panel by a new one of the layout, filled; its root window.
    CEGUI::Window* showHelp(const std::string& layout, const std::string& title, const std::string& text,
                            bool showOk, bool showSkip);
    void hideHelp();
    CEGUI::Window* getHelpWindow() const;
    WindowTutorialInfo* getHelpInfo() const { return help_.get(); }
    // Each set replaces the highlight of its kind; each reset deletes it.
    void setInstructionMarkWindow(CEGUI::Window* target);
    void setInstructionLightWindow(CEGUI::Window* target);
    void setInstructionFrameWindow(CEGUI::Window* target, unsigned period);
    void setInstructionLayoutWindow(CEGUI::Window* target, const std::string& layout, const std::string& text);
    void resetInstructionMarkWindow();
    void resetInstructionLightWindow();
    void resetInstructionFrameWindow();
    void resetInstructionLayoutWindow();
    WindowInstructionMark* getInstructionMark() const { return mark_.get(); }
    WindowInstructionLight* getInstructionLight() const { return light_.get(); }
    WindowInstructionFrame* getInstructionFrame() const { return frame_.get(); }
    WindowInstructionLayout* getInstructionLayout() const { return layoutHighlight_.get(); }
    // Deletes the mark, light and frame whose window or target has the window ID of one of the
    // window's descendants (the layout highlight stays).
    void checkInstructionWindows(CEGUI::Window* window);
    // --- worker popups (WindowManager_Popups.cpp) ---
    // A bubble on the layer "icons" (119 x 83 pixels for 0), shown; null on failure.
    CEGUI::Window* createBubble(unsigned width, unsigned height);
    // A popup for the citizen, hidden, then placed by an update of 1 ms.
    void addWorkerPopup(const std::string& description, Human* citizen, unsigned time, unsigned width,
                        unsigned height);
    bool findWorkerPopup(uint32_t uid) const;
    unsigned getWorkerPopupsCount() const { return static_cast<unsigned>(workerPopups_.size()); }
    const WorkerPopup* getWorkerPopup(size_t index) const;
    // Destroys every bubble and empties the list.
    void clearWorkerPopups();
    // Once a frame: outside the city camera, too far or after a camera move the popups go;
    // else each runs ms, finished ones go, and the map script "updateWorkerPopups" is asked
    // when the countdown ends or a popup went.
    void updateWorkersPopup(unsigned ms);
    int workerPopupsRequests = 0;

    // --- mouse-button help frames and bubbles (WindowManager_Help.cpp) ---
    // Makes exactly count help frames visible on the layer "instruction" (made when missing,
    // never destroyed here), a column at the left edge centred vertically, 5 pixels apart.
    void createHelpFrame(unsigned count);
    // Fills frame index: the image, the left text (bold) and the right text, both translated;
    // nothing for an index past the frames.
    void setHelpFrame(unsigned index, const std::string& leftKey, const std::string& imageName,
                      const std::string& rightKey);
    // The big twins: centred horizontally, stacking down from the vertical centre.
    void createBigHelpFrame(unsigned count);
    void setBigHelpFrame(unsigned index, const std::string& leftKey, const std::string& imageName,
                         const std::string& rightKey);
    // Shows a tool's help lines (text, image, key label) once they differ from those shown;
    // an empty list hides every frame.
    void showToolHelp(const std::vector<std::array<std::string, 3>>& lines);
    const std::vector<CEGUI::Window*>& getHelpFrames() const { return helpFrames; }
    const std::vector<CEGUI::Window*>& getBigHelpFrames() const { return bigHelpFrames; }

    // The frame draws the user interface only while this is true.
    bool isGuiVisible() const { return guiVisible; }

    // Shows the options window, making it on first use.
    void showOptions();
    WindowOptions* getOptionsWindow() const { return options_; }

    WindowMenu* getMenuWindow() const { return menu_; }
    WindowConfirmation* getConfirmationWindow() const { return confirmation_; }
    // The game log; null before it exists.
    WindowLogs* getLogsWindow() const;
    // The panel the placement tools fill and keep above the cursor; null before createWindows.
    WindowBuildingInfo* getBuildingInfoWindow() const;
    // The placement tools' text panel and the saving notice; null before createWindows.
    WindowBuildingText* getBuildingTextWindow() const;
    WindowAutosave* getAutosaveWindow() const;
    // The loading window; null before it exists.
    WindowLoading* getLoadingWindow() const { return loading_; }
    // The GUI window of a fixed window by its name ("WindowMiniMap", "WindowMenu", ...);
    // null when it does not exist.
    CEGUI::Window* getFixedWindow(const std::string& name) const;
    // The names of the fixed windows that exist, in creation order.
    std::vector<std::string> fixedWindowNames() const;

    bool confirmationOpen = false;
    // False while the GUI key has switched the user interface off; a reset turns it on.
    bool guiVisible = true;
    // An input mask is held (a tutorial lets the player click only where it allows), with its
    // test in GUI pixels; the mask group sets both, a test may set its own.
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
    // A fixed window made from its layout on its layer; the manager owns it.
    void createFromLayout(const std::string& name, const std::string& layout, const std::string& layer);
    void addLayoutWindow(const std::string& name, std::unique_ptr<WindowGame> window);
    struct WindowState {
        std::string position;
        bool visible = false;
    };
    std::map<std::string, WindowState> pendingWindowStates;
    // The "Area" of each of these windows right after it was made; a reset writes it back.
    enum SavedArea { areaMiniMap, areaProfessions, areaCity, areaLimits };
    std::array<std::string, 4> savedAreas;
    void saveArea(SavedArea which);
    void restoreArea(SavedArea which);
    WindowCity* city_ = nullptr;
    WindowLimits* limits_ = nullptr;
    WindowMiniMap* miniMap_ = nullptr;
    void destroyClosingWindows();
    void drawPreviewLocked(const HeightMap* heightMap, int startX, int startY);
    void setPixel(int x, int y, uint32_t pixel);

    // The placement card keeps clear of the HUD panels it could lie under, the tool's help
    // frames among them.
    void keepBuildingInfoClear();
    void createFrames(std::vector<CEGUI::Window*>& frames, unsigned count, bool big);
    // Destroys both kinds of frames (only forgets them once the GUI library is gone).
    void destroyHelpFrames();
    void fillFrame(const std::vector<CEGUI::Window*>& frames, unsigned index, const std::string& leftKey,
                   const std::string& imageName, const std::string& rightKey);
    std::vector<CEGUI::Window*> helpFrames;
    std::vector<CEGUI::Window*> bigHelpFrames;
    std::vector<std::array<std::string, 3>> shownToolHelp_;
    MaskIgnoreGroup& maskGroup();

    std::unique_ptr<MaskIgnoreGroup> inputMask_;
    std::vector<FixedWindow> fixed_;
    std::vector<std::unique_ptr<WindowGame>> layoutWindows_;
    WindowLoading* loading_ = nullptr;
    std::unique_ptr<WindowDialog> dialog_;
    std::vector<WindowGame*> closingWindows_;
    std::string pendingMessage;

    // The picture lock guards the image buffer and the two upload flags below.
    mutable std::mutex pictureLock_;
    std::vector<uint8_t> imageBuffer;
    std::atomic<bool> miniMapRedrawRequested{false};
    std::string miniMapUserMap;
    D3DXVECTOR3 miniMapEye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 miniMapLeft{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 miniMapRight{0.0f, 0.0f, 0.0f};
    bool miniMapUploadPending = false;
    bool previewUploadPending = false;
    RefPtr<Texture> mapTexture;
    RefPtr<Texture> uploadTexture;
    WindowMenu* menu_ = nullptr;
    WindowConfirmation* confirmation_ = nullptr;
    WindowOptions* options_ = nullptr;
    std::unique_ptr<BuildingTypeIcons> buildingTypeIcons_;
    // Made with the windows; lives as long as the manager.
    std::unique_ptr<WindowLogs> logs_;
    WindowFirstPerson* firstPerson_ = nullptr;
    WindowInventoryPickup* pickup_ = nullptr;
    // The tutorial's help panel and highlights; the highlights go before the help panel.
    std::unique_ptr<WindowTutorialInfo> help_;
    std::unique_ptr<WindowInstructionMark> mark_;
    std::unique_ptr<WindowInstructionLight> light_;
    std::unique_ptr<WindowInstructionFrame> frame_;
    std::unique_ptr<WindowInstructionLayout> layoutHighlight_;
    std::vector<std::unique_ptr<WorkerPopup>> workerPopups_;
};

} // namespace QNL
