// The game log: a fixed ring of the last 600 lines that any thread may append to, the kinds the
// panel shows, the selected line, and the ring's place in the saved level. The panel's list is
// rebuilt from the ring on the main thread when something changed.
#pragma once

#include <plat/d3dx.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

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

    // Writes a line into the ring (text cut to 199 units), over the oldest once 600 are held.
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

    // Empties the ring (the texts stay in the slots), shows every kind and selects nothing.
    void reset();
    // The ring into the level's "logs" node: the filter, head, count and selection, and all
    // 600 slots as "l0" ... "l599" under "l".
    void save(pugi::xml_node& node);
    // The ring from a "logs" node. A head or count out of the ring's range (a damaged file)
    // empties the ring; a selection outside it selects nothing.
    void load(const pugi::xml_node& node);

private:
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
};

} // namespace QNL
