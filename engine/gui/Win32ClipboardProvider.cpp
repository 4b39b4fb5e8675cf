#include "engine/gui/Win32ClipboardProvider.h"

#include <CEGUI/String.h>
#include <CEGUI/StringTranscoder.h>
#include <CEGUI/System.h>

#include <plat/win.h>

#include <cstring>
#include <string>

namespace QNL {

namespace {
constexpr UINT GMEM_DDESHARE = 0x2000;
}

void Win32ClipboardProvider::sendToClipboard(const CEGUI::String& mimeType, void* buffer, size_t size) {
    if (mimeType != "text/plain")
        return;
    if (!OpenClipboard(nullptr))
        return;
    const CEGUI::String text(static_cast<const CEGUI::utf8*>(buffer), size);
    const std::wstring wide = CEGUI::System::getStringTranscoder().stringToStdWString(text);
    EmptyClipboard();
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE, bytes);
    if (void* target = GlobalLock(memory)) {
        std::memcpy(target, wide.c_str(), bytes);
        GlobalUnlock(memory);
    }
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

void Win32ClipboardProvider::retrieveFromClipboard(CEGUI::String& mimeType, void*& buffer, size_t& size) {
    if (!OpenClipboard(nullptr))
        return;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (const auto* wide = static_cast<const wchar_t*>(data ? GlobalLock(data) : nullptr)) {
        const CEGUI::String text =
            CEGUI::System::getStringTranscoder().stringFromStdWString(std::wstring(wide));
        const std::string utf8(text.c_str());
        buffer_ = std::make_unique<uint8_t[]>(utf8.size() ? utf8.size() : 1);
        std::memcpy(buffer_.get(), utf8.data(), utf8.size());
        size_ = static_cast<uint32_t>(utf8.size());
        mimeType = "text/plain";
        buffer = buffer_.get();
        size = size_;
        GlobalUnlock(data);
    }
    CloseClipboard();
}

} // namespace QNL
