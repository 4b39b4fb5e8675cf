#include "game/ui/WindowLogs.h"

#include "game/script/LuaGlobalFuncs.h"

#include <atomic>

namespace QNL {

namespace {
std::atomic<WindowLogs*> currentWindow{nullptr};
}

WindowLogs* WindowLogs::getInstance() {
    return currentWindow.load();
}

WindowLogs::WindowLogs() {
    currentWindow.store(this);
}

WindowLogs::~WindowLogs() {
    WindowLogs* self = this;
    currentWindow.compare_exchange_strong(self, nullptr);
}

void WindowLogs::addLog(const std::u16string& text, int kind, int colour, const D3DXVECTOR2* position,
                        uint32_t uid) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        Entry entry;
        entry.text = text.substr(0, maxTextLength);
        entry.kind = kind;
        entry.colour = colour;
        if (position)
            entry.position = *position;
        entry.uid = uid;
        entries_.push_back(std::move(entry));
        if (entries_.size() > maxEntries)
            entries_.pop_front();
    }
    if (colour == LOG_COLOR_WARNING)
        playSound2D("sounds/ui_alert.ogg");
}

std::vector<WindowLogs::Entry> WindowLogs::entries() {
    std::lock_guard<std::mutex> lock(lock_);
    return std::vector<Entry>(entries_.begin(), entries_.end());
}

} // namespace QNL
