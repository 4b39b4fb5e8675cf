// The options of one installed mod ("GUI/layouts/ModOptions.layout", layer "menu"): one row
// per option of the mod's "options.lua", showing the stored "ModOptions_" + id over the
// defaults; OK stores the rows' text, Default stores "{}" and shows the defaults again, the
// close button hides without storing. Main thread; the script machine's main state is used
// without its lock (no session runs scripts in it while the menu shows this window).
#pragma once

#include "game/store/ModOption.h"
#include "game/ui/WindowGame.h"

#include <string>
#include <vector>

namespace QNL {

class WindowModOptions : public WindowGame {
public:
    WindowModOptions();
    ~WindowModOptions() override;

    // Wires "okButton" and "defaultButton" (each when present).
    void init() override;
    // Shows the mod's options: everything is read again from its files and its setting.
    void setModId(const std::string& id);
    // Rows made again; a failure's text goes to the pending message, the rows made stay.
    void refresh() override;
    // Stores the rows' options text.
    void saveOptions();
    // Stores "{}" and shows the defaults.
    void resetToDefaults();

    std::string getSettingKey() const { return "ModOptions_" + modId; }
    const std::string& getModId() const { return modId; }
    const std::vector<ModOption>& getOptions() const { return options; }

private:
    bool onOk(const CEGUI::EventArgs& args);
    bool onDefault(const CEGUI::EventArgs& args);
    void clearRows();
    bool loadOptions(std::string& error);
    void createRows();
    bool applySavedValues(std::string& error);

    std::string modId;
    std::vector<ModOption> options;
};

} // namespace QNL
