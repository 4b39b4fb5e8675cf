// The panel the placement tools keep on screen while they are current (layer "instruction"):
// the building's name and its statistics text, whose placeholders are filled from its
// configuration. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <cstdint>
#include <string>

namespace QNL {

struct BuildingConfig;

class WindowBuildingText : public WindowGame {
public:
    WindowBuildingText();

    // "Title_lbl" gets the localized title, "Stats_lbl" the template filled by
    // fillBuildingStats (config may be null).
    void setText(const std::wstring& title, const std::wstring& text, const BuildingConfig* config,
                 uint32_t workers);

private:
    CEGUI::Window* title_ = nullptr;
    CEGUI::Window* stats_ = nullptr;
};

} // namespace QNL
