// The game-log window: a ring of the last 600 entries. (The least that the scripts need: the
// entries themselves; their drawing comes with the HUD.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace QNL {

enum LogKind { LOG_INFO = 1, LOG_TRAVEL = 2, LOG_RESOURCES = 4, LOG_DISASTER = 8, LOG_POPULATION = 16, LOG_DEBUG = 32 };
enum LogColor { LOG_COLOR_NORMAL = 0, LOG_COLOR_DEBUG = 1, LOG_COLOR_WARNING = 2, LOG_COLOR_NOTIFY = 3 };

class WindowLogs {
public:
    static constexpr size_t maxEntries = 600;
    static constexpr size_t maxTextLength = 100;

    struct Entry {
        std::u16string text;
        int kind = LOG_INFO;
        int colour = LOG_COLOR_NORMAL;
        std::optional<D3DXVECTOR2> position;
        uint32_t uid = 0;
    };

    // The window that exists, or null.
    static WindowLogs* getInstance();

    WindowLogs();
    ~WindowLogs();
    WindowLogs(const WindowLogs&) = delete;
    WindowLogs& operator=(const WindowLogs&) = delete;

    // Appends an entry (text cut to 100 units), dropping the oldest beyond 600; a warning
    // plays the alert sound.
    void addLog(const std::u16string& text, int kind, int colour, const D3DXVECTOR2* position = nullptr,
                uint32_t uid = 0);
    std::vector<Entry> entries();

private:
    std::mutex lock_;
    std::deque<Entry> entries_;
};

} // namespace QNL
