// The panel that follows the cursor while a building is placed: the building's icon, name,
// builders and size, each resource it needs beside the stock (green when there is enough, red
// when not), the terrain work and build time, and a one-line message. The tools fill it and
// place it; the window manager refreshes the stock figures after each recount.
#pragma once

#include "game/ui/WindowGame.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

struct BuildingConfig;

class WindowBuildingInfo : public WindowGame {
public:
    static constexpr float itemWidth = 37.0f;
    static constexpr float itemHeight = 68.0f;

    WindowBuildingInfo();

    // The configuration's icon, builders, name, build resources and build time.
    void setBuilding(const BuildingConfig& config, uint32_t terrainWork);
    void setBuildingInfo(const std::string& icon, int builders, const std::string& name,
                         const std::map<std::string, uint32_t>& resources, uint32_t buildTime, uint32_t terrainWork);
    // One item per resource (by name), then one for the terrain work and one for the build
    // time when they are not 0; the items are reused and only grow in number.
    void setResources(const std::map<std::string, uint32_t>& resources, uint32_t buildTime, uint32_t terrainWork);
    void setAmount(int amount);
    void setSize(uint32_t width, uint32_t length);
    // No size shown: what the panel prices has no cell.
    void clearSize();
    void showInfoFrame(const std::wstring& text, const std::string& colour);
    void hideInfoFrame();
    // Shows the panel above a world point (the cell under the cursor, the building's place),
    // then moves it as little as it must to lie wholly on the screen and clear of the panels
    // set with keepClearOf: sideways first, above or below them when no place beside fits.
    void showAt(const D3DXVECTOR3& point);
    // The panels drawn above this one that must not hide it (the hidden ones are ignored).
    void keepClearOf(std::vector<const CEGUI::Window*> panels) { clearOf_ = std::move(panels); }
    // Windows of the GUI layer "script" kept clear of the same way (the build menu): looked up
    // by name at each placement, as the scripts make them and a new level destroys them.
    void keepClearOfScriptWindows(std::vector<std::string> names) { clearOfScript_ = std::move(names); }

    // Rewrites the stock figures and colours of the resource items, hidden ones included.
    void refresh() override;

    const std::vector<CEGUI::Window*>& getItems() const { return items_; }

private:
    void keepOnScreen();

    std::vector<CEGUI::Window*> items_;
    std::vector<const CEGUI::Window*> clearOf_;
    std::vector<std::string> clearOfScript_;
};

// The stock colour of a needed amount.
const char* stockColour(int32_t stored, uint32_t needed);

} // namespace QNL
