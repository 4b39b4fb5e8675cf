#include "game/ui/WindowLogs.h"

#include "game/app/Brackenmoor.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/world/BaseObject.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <atomic>

namespace QNL {

namespace windowlogs {

std::atomic<WindowLogs*> currentWindow{nullptr};

// UTF-16 to UTF-8; "*error*" for a text that is no Unicode.
std::string toUtf8(const std::u16string& text) {
    std::wstring wide;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            wide.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else {
            wide.push_back(static_cast<wchar_t>(c));
        }
    }
    try {
        return wideToUtf8(wide);
    } catch (const std::exception&) {
        return "*error*";
    }
}

} // namespace windowlogs

const char* logColourText(unsigned colour) {
    switch (colour) {
    case LOG_COLOR_DEBUG:
        return "40FFFFFF";
    case LOG_COLOR_WARNING:
        return "FFFF8080";
    case LOG_COLOR_NOTIFY:
        return "FF00FFFF";
    default:
        return "FFFFFFFF";
    }
}

WindowLogs* WindowLogs::getInstance() {
    return windowlogs::currentWindow.load();
}

WindowLogs::WindowLogs() {
    windowlogs::currentWindow.store(this);
}

WindowLogs::~WindowLogs() {
    WindowLogs* self = this;
    windowlogs::currentWindow.compare_exchange_strong(self, nullptr);
}

void WindowLogs::storeText(Slot& slot, const std::u16string& text) {
    const size_t length = std::min(text.size(), maxTextLength);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), slot.text.begin());
    slot.text[length] = u'\0';
}

WindowLogs::Entry WindowLogs::toEntry(const Slot& slot) {
    Entry entry;
    entry.text = slot.text.data();
    entry.kind = static_cast<int>(slot.kind);
    entry.colour = static_cast<int>(slot.colour);
    if (slot.hasPosition)
        entry.position = slot.position;
    entry.uid = slot.objectUID;
    return entry;
}

void WindowLogs::addLog(const std::u16string& text, int kind, int colour, const D3DXVECTOR2* position,
                        uint32_t uid) {
    std::lock_guard<std::mutex> lock(lock_);
    Slot& slot = slots_[head_];
    storeText(slot, text);
    slot.kind = static_cast<unsigned>(kind);
    slot.colour = static_cast<unsigned>(colour);
    slot.hasPosition = position != nullptr;
    if (position)
        slot.position = *position;
    slot.objectUID = uid;
    head_ = (head_ + 1) % maxEntries;
    if (count_ < maxEntries)
        ++count_;
    if (soundsAlert(logSoundAssist, static_cast<unsigned>(colour), static_cast<unsigned>(kind), filterMask_))
        playSound2D("sounds/ui_alert.ogg");
    dirty_ = true;
}

std::vector<WindowLogs::Entry> WindowLogs::entries() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<Entry> result;
    result.reserve(count_);
    const size_t first = (head_ + maxEntries - count_) % maxEntries;
    for (size_t i = 0; i < count_; ++i)
        result.push_back(toEntry(slots_[(first + i) % maxEntries]));
    return result;
}

WindowLogs::Entry WindowLogs::entryAt(size_t slot) {
    std::lock_guard<std::mutex> lock(lock_);
    return toEntry(slots_[slot % maxEntries]);
}

std::vector<size_t> WindowLogs::shownSlots() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<size_t> result;
    for (size_t i = 0; i < count_ && result.size() < maxShown; ++i) {
        const size_t slot = (head_ + maxEntries - 1 - i) % maxEntries;
        if ((slots_[slot].kind & filterMask_) != 0)
            result.push_back(slot);
    }
    return result;
}

size_t WindowLogs::head() {
    std::lock_guard<std::mutex> lock(lock_);
    return head_;
}

size_t WindowLogs::count() {
    std::lock_guard<std::mutex> lock(lock_);
    return count_;
}

void WindowLogs::setFilter(unsigned kind, bool shown) {
    if (shown)
        filterMask_ |= kind;
    else
        filterMask_ &= ~kind;
    scrolledOnce_ = false;
    std::lock_guard<std::mutex> lock(lock_);
    dirty_ = true;
}

bool WindowLogs::takeDirty() {
    std::lock_guard<std::mutex> lock(lock_);
    const bool dirty = dirty_;
    dirty_ = false;
    return dirty;
}

void WindowLogs::reset() {
    filterMask_ = allKinds;
    std::lock_guard<std::mutex> lock(lock_);
    for (Slot& slot : slots_) {
        slot.hasPosition = false;
        slot.objectUID = 0;
    }
    head_ = 0;
    count_ = 0;
    scrolledOnce_ = false;
    dirty_ = true;
    selectedIndex_ = -1;
}

void WindowLogs::save(pugi::xml_node& node) {
    std::lock_guard<std::mutex> lock(lock_);
    node.append_child("btn");
    node.append_attribute("lf") = filterMask_;
    node.append_attribute("i") = static_cast<unsigned>(head_);
    node.append_attribute("c") = static_cast<unsigned>(count_);
    node.append_attribute("s") = selectedIndex_;
    pugi::xml_node ring = node.append_child("l");
    for (size_t k = 0; k < maxEntries; ++k) {
        const Slot& slot = slots_[k];
        pugi::xml_node line = ring.append_child(("l" + std::to_string(k)).c_str());
        line.append_attribute("m") = windowlogs::toUtf8(slot.text.data()).c_str();
        line.append_attribute("t") = slot.kind;
        line.append_attribute("c") = slot.colour;
        if (slot.hasPosition) {
            line.append_attribute("x").set_value(slot.position.x, 6);
            line.append_attribute("z").set_value(slot.position.y, 6);
        }
        if (slot.objectUID != 0)
            line.append_attribute("uid") = slot.objectUID;
    }
}

void WindowLogs::load(const pugi::xml_node& node) {
    std::lock_guard<std::mutex> lock(lock_);
    filterMask_ = node.attribute("lf").as_uint(0);
    const long long head = node.attribute("i").as_llong(0);
    const long long count = node.attribute("c").as_llong(0);
    const long long selected = node.attribute("s").as_llong(0);
    // A damaged file must not send the ring's writes or reads past its slots.
    if (head < 0 || head >= static_cast<long long>(maxEntries) || count < 0 ||
        count > static_cast<long long>(maxEntries)) {
        QLOG(2) << "Game log with head " << head << " and count " << count << " is out of range; emptied";
        head_ = 0;
        count_ = 0;
    } else {
        head_ = static_cast<size_t>(head);
        count_ = static_cast<size_t>(count);
    }
    selectedIndex_ = selected >= 0 && selected < static_cast<long long>(maxEntries) ? static_cast<int>(selected) : -1;
    scrolledOnce_ = false;
    const pugi::xml_node ring = node.child("l");
    for (size_t k = 0; k < maxEntries; ++k) {
        const pugi::xml_node line = ring.child(("l" + std::to_string(k)).c_str());
        if (!line)
            break;
        Slot& slot = slots_[k];
        storeText(slot, wideToUtf16(utf8ToWide(std::string(line.attribute("m").as_string("")))));
        slot.kind = line.attribute("t").as_uint(0);
        slot.colour = line.attribute("c").as_uint(0);
        slot.objectUID = readObjectUID(line, "uid");
        const std::string x = line.attribute("x").as_string("");
        const std::string z = line.attribute("z").as_string("");
        slot.hasPosition = !x.empty() && !z.empty();
        if (slot.hasPosition)
            slot.position = D3DXVECTOR2(CheckedCast<float>(x), CheckedCast<float>(z));
    }
    dirty_ = true;
}

} // namespace QNL
