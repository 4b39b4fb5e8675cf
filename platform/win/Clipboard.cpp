// The clipboard's one text slot and the global-memory handles it trades in.
#include "win/Handles.h"
#include "win/WindowModel.h"

#include "plat/testing/window.h"
#include "plat/text.h"

#include <cstring>
#include <vector>

namespace plat::win {

namespace {

struct GlobalMemory : Object {
    std::vector<char> bytes;
    int locks = 0;
};

std::mutex clipboardLock;
bool clipboardOpen = false;
std::thread::id clipboardOwner;
bool hasText = false;
std::wstring slot;
std::vector<HANDLE> handedOut; // memory the clipboard owns, freed when it changes

std::shared_ptr<GlobalMemory> memoryOf(HGLOBAL memory) {
    return findHandleAs<GlobalMemory>(memory);
}

bool openByCaller() {
    if (clipboardOpen && clipboardOwner == std::this_thread::get_id())
        return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

void releaseHandedOut() {
    for (HANDLE memory : handedOut)
        CloseHandle(memory);
    handedOut.clear();
}

std::wstring textOf(const GlobalMemory& memory, UINT format) {
    if (format == CF_UNICODETEXT) {
        const auto* chars = reinterpret_cast<const wchar_t*>(memory.bytes.data());
        size_t count = memory.bytes.size() / sizeof(wchar_t), length = 0;
        while (length < count && chars[length])
            ++length;
        return std::wstring(chars, length);
    }
    size_t length = strnlen(memory.bytes.data(), memory.bytes.size());
    return plat::base::utf8ToWide(std::string(memory.bytes.data(), length));
}

std::mutex displayLock;
std::vector<DWORD> displayJournal;

} // namespace

} // namespace plat::win

using namespace plat::win;

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
    auto memory = std::make_shared<GlobalMemory>();
    memory->bytes.assign(bytes ? bytes : 1, 0);
    return addHandle(memory);
}

LPVOID GlobalLock(HGLOBAL handle) {
    auto memory = memoryOf(handle);
    if (!memory)
        return nullptr;
    ++memory->locks;
    return memory->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    auto memory = memoryOf(handle);
    if (!memory)
        return FALSE;
    if (memory->locks > 0)
        --memory->locks;
    SetLastError(ERROR_SUCCESS);
    return memory->locks > 0;
}

size_t GlobalSize(HGLOBAL handle) {
    auto memory = memoryOf(handle);
    return memory ? memory->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (!memoryOf(handle))
        return handle;
    CloseHandle(handle);
    return nullptr;
}

BOOL OpenClipboard(HWND) {
    std::lock_guard<std::mutex> lock(clipboardLock);
    if (clipboardOpen && clipboardOwner != std::this_thread::get_id()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clipboardOpen = true;
    clipboardOwner = std::this_thread::get_id();
    return TRUE;
}

BOOL CloseClipboard() {
    std::lock_guard<std::mutex> lock(clipboardLock);
    if (!openByCaller())
        return FALSE;
    clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    std::lock_guard<std::mutex> lock(clipboardLock);
    if (!openByCaller())
        return FALSE;
    releaseHandedOut();
    hasText = false;
    slot.clear();
    return TRUE;
}

// The clipboard takes the memory over; the caller must not free it.
HANDLE SetClipboardData(UINT format, HANDLE handle) {
    std::lock_guard<std::mutex> lock(clipboardLock);
    if (!openByCaller())
        return nullptr;
    auto memory = memoryOf(handle);
    if (!memory || (format != CF_TEXT && format != CF_UNICODETEXT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    slot = textOf(*memory, format);
    hasText = true;
    handedOut.push_back(handle);
    sdl::setClipboardText(plat::base::wideToUtf8(slot));
    return handle;
}

// The memory stays the clipboard's; it is valid until the clipboard changes.
HANDLE GetClipboardData(UINT format) {
    std::lock_guard<std::mutex> lock(clipboardLock);
    if (!openByCaller())
        return nullptr;
    std::string fromBackend;
    if (sdl::active() && sdl::clipboardText(fromBackend)) {
        slot = plat::base::utf8ToWide(fromBackend);
        hasText = true;
    }
    if (!hasText || (format != CF_TEXT && format != CF_UNICODETEXT))
        return nullptr;
    HGLOBAL handle;
    if (format == CF_UNICODETEXT) {
        handle = GlobalAlloc(GMEM_MOVEABLE, (slot.size() + 1) * sizeof(wchar_t));
        std::memcpy(memoryOf(handle)->bytes.data(), slot.c_str(), (slot.size() + 1) * sizeof(wchar_t));
    } else {
        std::string text = plat::base::wideToUtf8(slot);
        handle = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(memoryOf(handle)->bytes.data(), text.c_str(), text.size() + 1);
    }
    handedOut.push_back(handle);
    return handle;
}

LONG ChangeDisplaySettingsW(DEVMODEW*, DWORD flags) {
    std::lock_guard<std::mutex> lock(displayLock);
    displayJournal.push_back(flags);
    return DISP_CHANGE_SUCCESSFUL;
}

namespace plat::testing::win {

std::vector<DWORD> displayChanges() {
    std::lock_guard<std::mutex> lock(plat::win::displayLock);
    return plat::win::displayJournal;
}

} // namespace plat::testing::win
