// Message boxes: a journal that never blocks, or SDL's box when asked for.
#include "plat/testing/window.h"
#include "plat/text.h"
#include "plat/win/msgbox.h"

#include "base/Config.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::mutex journalLock;
std::vector<plat::testing::win::MessageBoxRecord>& journal() {
    static auto* records = new std::vector<plat::testing::win::MessageBoxRecord>;
    return *records;
}

int firstButton(UINT type) {
    switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

bool showWithSdl(const std::string& caption, const std::string& text, UINT type) {
    if (plat::base::config::get("BRK_MSGBOX") != "sdl")
        return false;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return false;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    return SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) == 0;
}

int showMessageBox(const std::string& caption, const std::string& text, UINT type) {
    {
        std::lock_guard<std::mutex> lock(journalLock);
        journal().push_back({caption, text, type});
    }
    std::fprintf(stderr, "MessageBox [%s]: %s\n", caption.c_str(), text.c_str());
    showWithSdl(caption, text, type);
    return firstButton(type);
}

} // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    return showMessageBox(caption ? caption : "Error", text ? text : "", type);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    using plat::base::wideToUtf8;
    return showMessageBox(caption ? wideToUtf8(caption) : "Error", text ? wideToUtf8(text) : "", type);
}

namespace plat::testing::win {

std::vector<MessageBoxRecord> messageBoxes() {
    std::lock_guard<std::mutex> lock(journalLock);
    return journal();
}

void clearMessageBoxes() {
    std::lock_guard<std::mutex> lock(journalLock);
    journal().clear();
}

} // namespace plat::testing::win
