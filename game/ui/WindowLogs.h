// The game log: a fixed ring of the last 600 lines that any thread may append to, the kinds the
// panel shows, the selected line, and the ring's place in the saved level. The panel (the fixed
// window "WindowLogs" of "GUI/layouts/GameLog.layout", bound with `attachPanel`) lists the
// newest shown lines, rebuilt from the ring on the main thread when something changed; without
// a panel the ring works alone.
#pragma once

#include <plat/d3dx.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace CEGUI {
class EventArgs;
class Window;
} // namespace CEGUI

namespace QNL {

enum LogKind { LOG_INFO = 1, LOG_TRAVEL = 2, LOG_RESOURCES = 4, LOG_DISASTER = 8, LOG_POPULATION = 16, LOG_DEBUG = 32 };
enum LogColor { LOG_COLOR_NORMAL = 0, LOG_COLOR_DEBUG = 1, LOG_COLOR_WARNING = 2, LOG_COLOR_NOTIFY = 3 };

// The list colour of a log colour, alpha first ("FFFFFFFF" for an unknown one).
const char* logColourText(unsigned colour);

class WindowLogs {
public:
    static constexpr size_t maxEntries = 600;
    // Units of a line's text kept in a slot (the slot holds one more for the terminator).
    static constexpr size_t maxTextLength = 199;
    // Lines in the panel's list at most.
    static constexpr size_t maxShown = 100;
    static constexpr unsigned allKinds = 31;

    // A copy of one line.
    struct Entry {
        std::u16string text;
        int kind = LOG_INFO;
        int colour = LOG_COLOR_NORMAL;
        std::optional<D3DXVECTOR2> position;
        uint32_t uid = 0;
    };

    // Whether a line sounds the alert: a warning of a shown kind while the user asks for it.
    static bool soundsAlert(bool assist, unsigned colour, unsigned kind, unsigned filterMask) {
        return assist && colour == LOG_COLOR_WARNING && (kind & filterMask) != 0;
    }

    // The window that exists, or null.
    static WindowLogs* getInstance();

    WindowLogs();
    ~WindowLogs();
    WindowLogs(const WindowLogs&) = delete;
    WindowLogs& operator=(const WindowLogs&) = delete;

    // Writes a line into the ring (text cut to 199 units, or 198 where the cut would split a
    // pair), over the oldest once 600 are held.
    // A warning of a shown kind sounds the alert while the user setting asks for it. Any thread.
    void addLog(const std::u16string& text, int kind, int colour, const D3DXVECTOR2* position = nullptr,
                uint32_t uid = 0);
    // The held lines, oldest first.
    std::vector<Entry> entries();
    // The line in a ring slot.
    Entry entryAt(size_t slot);
    // The ring slots of the lines the list shows: newest first, of a shown kind, at most 100.
    std::vector<size_t> shownSlots();

    size_t head();
    size_t count();
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int slot) { selectedIndex_ = slot; }
    unsigned filterMask() const { return filterMask_; }
    // Shows or hides the lines of a kind.
    void setFilter(unsigned kind, bool shown);
    // Whether the list must be rebuilt; clears the mark.
    bool takeDirty();

    // Empties the ring (the texts stay in the slots), shows every kind and selects nothing;
    // the panel unfolds and its list loses its selection.
    void reset();

    // Binds the panel's list ("logs"), filter buttons, fold button ("MinMax_btn") and filter
    // bar ("FiltersWindow") and wires their events; a second call binds another panel. Main
    // thread.
    void attachPanel(CEGUI::Window* root);
    // Cuts the panel's events and forgets it (before its windows go).
    void detachPanel();
    CEGUI::Window* panelRoot() const;
    // When something changed: the list shows the newest 100 lines of the shown kinds, newest
    // first, reusing its items; it shows its top, the newest lines, once it first overflows and
    // while it was there (a player who scrolled down keeps the place). Main thread, once a frame.
    void printUILogs();
    // The filter buttons show the shown kinds.
    void syncFilterButtons();
    // While the panel is shown: the icons of the map's set supply alarms (food, heat, tools,
    // barn) stand in a row above its top-left corner, the others are hidden.
    void onUpdate();
    // Hides the four alarm icons.
    void hideNotifications();
    // The alarm icons in the order food, heat, tools, barn (null without a panel).
    CEGUI::Window* notification(size_t index) const;
    // A list item's line: the camera goes to its place, or to the citizen (or the tornado) it
    // names. Always handled.
    bool showEntryPlace(CEGUI::Window* item);
    // The ring into the level's "logs" node: the filter, head, count and selection, and all
    // 600 slots as "l0" ... "l599" under "l".
    void save(pugi::xml_node& node);
    // The ring from a "logs" node. A head or count out of the ring's range (a damaged file)
    // empties the ring; a selection outside it selects nothing.
    void load(const pugi::xml_node& node);

private:
    struct Panel;
    bool onMinMaxChanged(const CEGUI::EventArgs& args);
    bool onResizeEnded(const CEGUI::EventArgs& args);
    bool onLogSelected(const CEGUI::EventArgs& args);
    bool onFilterChanged(const CEGUI::EventArgs& args);
    bool onListBarChanged(const CEGUI::EventArgs& args);
    bool onItemClicked(const CEGUI::EventArgs& args);
    bool onPanelHidden(const CEGUI::EventArgs& args);
    // The shown lines with their slots, copied under one lock.
    std::vector<std::pair<size_t, Entry>> shownEntries();
    // How many slots the newest-first walk from the head may visit; the lock is held.
    size_t newestWalkLength() const;

    struct Slot {
        unsigned colour = LOG_COLOR_NORMAL;
        unsigned kind = LOG_INFO;
        bool hasPosition = false;
        D3DXVECTOR2 position{0.0f, 0.0f};
        uint32_t objectUID = 0;
        std::array<char16_t, maxTextLength + 1> text{};
    };
    static Entry toEntry(const Slot& slot);
    static void storeText(Slot& slot, const std::u16string& text);

    std::mutex lock_;
    std::array<Slot, maxEntries> slots_{};
    size_t head_ = 0;
    size_t count_ = 0;
    int selectedIndex_ = -1;
    bool scrolledOnce_ = false;
    bool dirty_ = false;
    unsigned filterMask_ = allKinds;
    std::unique_ptr<Panel> panel_;
};

} // namespace QNL
