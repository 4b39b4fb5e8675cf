// The apply operations of the user settings (graphics, sound, GUI scale, hot keys, colour
// grading), and the options window that binds its controls to the settings.
#pragma once

#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/ui/Hotkey.h"
#include "game/app/UserSettings.h"
#include "game/ui/WindowGame.h"

#include <engine/render/RenderView.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI {
class Combobox;
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

// Applied values, read by the renderer.
extern int grassQuality;
extern int waterQuality;
extern int fxaaQuality;
extern int dofMode;
extern bool inputLagCompensation;

void applyBloomType();
// The bloom file of the user's "BloomType".
std::wstring bloomConfigFile();
void applyDofType();
void applyFXAAType();
void applyGrassType();
void applyGuiScaleParams();
// Binds the hot-key table from the stored settings, or from its defaults.
void applyHotkeys(bool useDefaults);
// Loads the colour-grading table of a "ColorCorrection" value.
void applyLut(const std::string& value);
void applyInputLagComp();
// "High" turns the tiled point lights and the lighting's point-light variant on, else off.
void applyLightingType();
void applyWaterType();

// Tab groups of the options window.
enum OptionGroup : unsigned {
    OPTIONS_GAME = 1,
    OPTIONS_VIDEO = 2,
    OPTIONS_SOUND = 4,
    OPTIONS_VIDEO_ADV = 8,
    OPTIONS_HOTKEYS = 16,
    OPTIONS_ALL = 31,
};

// The options window over "GUI/layouts/OptionsMain.layout" on the layer "menu": five tabs
// loaded from their own layouts into "TabControl", each with its Default, Apply and OK
// buttons, and the hot-key rows that capture a new binding into the working copy until the
// tab's Apply. The title bar's close button hides it without storing anything.
class WindowOptions : public WindowGame {
public:
    // One tab: its layout, title key, mask and the prefix of its three buttons.
    struct Tab {
        const char* layout;
        const char* title;
        unsigned mask;
        const char* buttons;
    };
    // The tabs in the order they are added to the tab control.
    static const Tab tabs[5];

    // Loads the main layout hidden into the layer "menu"; init builds the rest.
    WindowOptions();

    // Loads the tab layouts, translates the tree, builds the lists, wires the events, writes
    // the built-in defaults on the first set-up of the user ("InitDefault") and builds the
    // hot-key rows from a copy of the live table.
    void init() override;

    // Puts the stored values (or the defaults) into the controls of the tabs of the mask, in
    // the order graphics, advanced graphics, hot keys, game, sound.
    void fillSettings(unsigned mask, bool useDefaults);
    // Stores every setting of the tabs of the mask from the controls and applies them, same
    // order.
    void saveSettings(unsigned mask);
    // Selects the stored colour-grading entry, or the default entry.
    void selectColorCorrection();
    // The first-person sensitivity slider is enabled only while its box is ticked.
    void updateCharSensitivitySlider();
    // Rebuilds the colour-grading list: the three built-in entries, then one per numbered
    // sub-folder of "colorcorrection"; then selects the stored entry.
    void fillColorCorrectionList();
    // Rewrites the key fields of the hot-key rows from editedHotkeys.
    void refreshHotkeyList();
    // A row's edit box: its user strings from the working copy, and its text from them.
    void loadHotkeyIntoEdit(CEGUI::Window* edit);
    void showHotkeyText(CEGUI::Window* edit);

    // The capture on a row's edit box: the held modifiers show as they are pressed, the first
    // other key completes the combination, a modifier pressed and released alone is the key.
    bool onHotkeyActivated(const CEGUI::EventArgs& args);
    bool onHotkeyKeyDown(const CEGUI::EventArgs& args);
    bool onHotkeyKeyUp(const CEGUI::EventArgs& args);
    bool onHotkeyTextChanged(const CEGUI::EventArgs& args);
    bool onHotkeyDeactivated(const CEGUI::EventArgs& args);
    // The latest press of Escape is the one whose release ended a capture: that press is the
    // capture's, also when the key poll sees it only after the release.
    bool escapeEndedCapture() const;

    bool onShown(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);
    bool onDivideSensChanged(const CEGUI::EventArgs& args);
    bool onSoundSliderChanged(const CEGUI::EventArgs& args);
    bool onMusicSliderChanged(const CEGUI::EventArgs& args);
    // The title bar's close button, any mouse button: hides the window, stores nothing.
    bool onClose(const CEGUI::EventArgs& args);

    // The window's working copy of the hot-key table, edited by the rows of "keys".
    std::vector<Hotkey> editedHotkeys;

private:
    void loadTabs();
    void buildLists();
    void buildHotkeyRows();
    void commitHotkey(CEGUI::Window* edit);
    void wireEvents();
    void fillVideo(bool useDefaults);
    void fillVideoAdvanced(bool useDefaults);
    void fillHotkeys(bool useDefaults);
    void fillGame(bool useDefaults);
    void fillSound(bool useDefaults);
    void saveVideo();
    void saveVideoAdvanced();
    void saveHotkeys();
    void saveGame();
    void saveSound();

    // The display modes that the resolution items point into.
    std::vector<ModeDesc> displayModes_;
    // The GUI's count of Escape presses when Escape's release last ended a capture.
    bool captureEndedByEscape_ = false;
    uint32_t escapeDownsAtCaptureEnd_ = 0;
};

} // namespace QNL
