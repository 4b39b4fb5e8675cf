// String and icon resources registered by the program's resource table.
#include "plat/win/msgbox.h"
#include "plat/win/window.h"

#include "win/WindowModel.h"

#include <map>
#include <mutex>

namespace plat::win {

namespace {
std::mutex resourceLock;
std::map<UINT, std::wstring>& strings() {
    static auto* table = new std::map<UINT, std::wstring>;
    return *table;
}
std::map<UINT, Icon*>& icons() {
    static auto* table = new std::map<UINT, Icon*>;
    return *table;
}
} // namespace

void registerStringResource(UINT id, const std::wstring& text) {
    std::lock_guard<std::mutex> lock(resourceLock);
    strings()[id] = text;
}

void registerIconResource(UINT id, const std::string& imageFile) {
    std::lock_guard<std::mutex> lock(resourceLock);
    Icon*& icon = icons()[id];
    if (!icon)
        icon = new Icon;
    icon->imageFile = imageFile;
}

} // namespace plat::win

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int size) {
    using namespace plat::win;
    std::lock_guard<std::mutex> lock(resourceLock);
    auto it = strings().find(id);
    if (it == strings().end() || !buffer) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const std::wstring& text = it->second;
    if (size == 0) {
        *reinterpret_cast<const wchar_t**>(buffer) = text.c_str();
        return static_cast<int>(text.size());
    }
    size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
    text.copy(buffer, copied);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
    using namespace plat::win;
    std::lock_guard<std::mutex> lock(resourceLock);
    auto it = icons().find(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    if (it == icons().end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}
