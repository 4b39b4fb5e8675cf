// The professions window ("GUI/layouts/Professions.layout", layer "city_hud"): for every
// profession of the configuration the adults working in it (a spinner that asks the map for
// that many), the work places of its finished buildings, and buttons that cycle through its
// buildings and workers; a general row counts the adults without a profession. Rows are built
// at the first show and again after a reset. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class WindowProfessions : public WindowGame {
public:
    WindowProfessions();
    ~WindowProfessions() override;

    // The window the window manager made, null without one.
    static WindowProfessions* current();
    // For a window left behind when the GUI library went first.
    static void forgetCurrent();

    void init() override;
    // Counts the adults per work role into the spinners and the general labels; recounts the
    // work places when asked to.
    void onUpdate() override;

    // The professions of the configuration in the order of their "Queue" (none: last, by name).
    static std::vector<std::string> orderedProfessions();

    bool buildRows(const CEGUI::EventArgs& args);
    void clearRows();
    void refreshWorkPlaces();
    bool OnShowBuilding(const CEGUI::EventArgs& args);
    bool OnShowWorker(const CEGUI::EventArgs& args);
    bool OnChangeProfession(const CEGUI::EventArgs& args);

    // Spinner and link button of each profession's row.
    std::map<std::string, std::pair<CEGUI::Window*, CEGUI::Window*>> professionRows;
    CEGUI::Window* generalCountLabel = nullptr;
    CEGUI::Window* generalTotalLabel = nullptr;
    // Set by updateProfessionsCount from any thread.
    std::atomic<bool> workPlacesDirty{false};
    bool rowsBuilt = false;

private:
    std::vector<CEGUI::Window*> rowWidgets;
};

// Asks the professions window to recount the work places at its next update.
void updateProfessionsCount();

} // namespace QNL
