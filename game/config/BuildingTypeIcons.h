// The building-type icons: while the player holds the icon key in city mode, every building
// on screen shows the image of its kind above it. One GUI window per visible building, on the
// layer "build_type_icons", placed at the building's projected screen position each UI
// update and taken from a pool of hidden windows.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CEGUI {
class Window;
}

namespace QNL {

class Building;

class BuildingTypeIcons {
public:
    BuildingTypeIcons();
    // clear(true).
    ~BuildingTypeIcons();
    BuildingTypeIcons(const BuildingTypeIcons&) = delete;
    BuildingTypeIcons& operator=(const BuildingTypeIcons&) = delete;

    // A change of the flag makes the next update refresh at once.
    void setShown(bool flag);
    // One UI update, main thread: refreshes the building list every 3000 ms (or always once
    // the camera's look-to point moved more than 5 from where it was at the program's first
    // update) and places an icon over every building on screen.
    void update(unsigned elapsedMs);
    // Releases every entry's window and empties the entries; destroyWindows also destroys the
    // hidden windows of the pool.
    void clear(bool destroyWindows);

    // A window from the pool, shown, or a new one with its child "iconT"; null without the
    // layer.
    CEGUI::Window* acquireIcon();
    // Hides the window; one handed out by acquireIcon goes back to the pool.
    void releaseIcon(CEGUI::Window* window);
    // acquireIcon, dressed as a 40 x 40 button with the 22 x 22 image centred on it.
    CEGUI::Window* createIcon(const std::string& image);

    bool isShown() const { return shown; }
    uint32_t getCountdown() const { return countdown; }
    size_t entryCount() const { return entries.size(); }
    // The window of entry i; null while the building was not on screen yet.
    CEGUI::Window* entryIcon(size_t i) const { return entries[i].icon; }
    std::vector<CEGUI::Window*> getFreeWindows();
    std::vector<CEGUI::Window*> getUsedWindows();

private:
    struct Entry {
        CEGUI::Window* icon = nullptr;
        std::weak_ptr<Building> building;
    };

    std::vector<Entry> entries;
    uint32_t countdown = 0;
    bool shown = false;
    std::mutex lock;
    std::vector<CEGUI::Window*> freeWindows;
    std::vector<CEGUI::Window*> usedWindows;
};

} // namespace QNL
