// The apply operations of the user settings (graphics, sound, GUI scale, hot keys, colour
// grading), and the options window that binds its controls to the settings.
#pragma once

#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/ui/Hotkey.h"
#include "game/app/UserSettings.h"
#include "game/ui/WindowGame.h"

#include <engine/render/RenderView.h>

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
extern bool omniLightsEnabled;
extern bool inputLagCompensation;

void applyBloomType();
void applyDofType();
void applyFXAAType();
void applyGrassType();
void applyGuiScaleParams();
// Binds the hot-key table from the stored settings, or from its defaults.
void applyHotkeys(bool useDefaults);
// Loads the colour-grading table of a "ColorCorrection" value.
void applyLut(const std::string& value);
void applyInputLagComp();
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

// The options window: five tabs from "GUI/layouts/Options.layout" on the layer "menu", each
// with its Default, Apply and OK buttons, and the hot-key rows that capture a new binding into
// the working copy until the tab's Apply.
class WindowOptions : public WindowGame {
public:
    // Loads the layout hidden into the layer "menu", builds the lists and wires the events;
    // the first set-up of the user writes the built-in defaults ("InitDefault").
    WindowOptions();

    // Puts the stored values (or the defaults) into the controls of the groups, in the order
    // video, advanced video, hot keys, game, sound.
    void fillSettings(unsigned groups, bool useDefaults);
    // Writes every setting of the groups from the controls and applies them, same order.
    void saveSettings(unsigned groups);
    // Selects the stored colour-grading entry, or the default entry.
    void selectColorCorrection();
    // The first-person sensitivity slider is enabled only while its box is ticked.
    void updateCharSensitivitySlider();
    // Rebuilds the colour-grading list from the fixed entries and the colour-correction items.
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

    bool onShown(const CEGUI::EventArgs& args);
    bool onHidden(const CEGUI::EventArgs& args);
    bool onDivideSensChanged(const CEGUI::EventArgs& args);
    bool onSoundSliderChanged(const CEGUI::EventArgs& args);
    bool onMusicSliderChanged(const CEGUI::EventArgs& args);

    // The window's working copy of the hot-key table, edited by the rows of "keys".
    std::vector<Hotkey> editedHotkeys;

private:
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
};

} // namespace QNL
