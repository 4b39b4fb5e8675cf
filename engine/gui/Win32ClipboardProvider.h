// The GUI library's native clipboard over the Windows clipboard, plain text only: cut, copy
// and paste in GUI edit boxes exchange text with other programs.
#pragma once

#include <CEGUI/Clipboard.h>

#include <cstdint>
#include <memory>

namespace QNL {

class Win32ClipboardProvider : public CEGUI::NativeClipboardProvider {
public:
    Win32ClipboardProvider() = default;
    ~Win32ClipboardProvider() override = default;
    Win32ClipboardProvider(const Win32ClipboardProvider&) = delete;
    Win32ClipboardProvider& operator=(const Win32ClipboardProvider&) = delete;

    // Puts the UTF-8 text of the buffer on the clipboard as wide text; only "text/plain".
    void sendToClipboard(const CEGUI::String& mimeType, void* buffer, size_t size) override;
    // Hands out the clipboard's text as UTF-8 without a terminator, in a buffer of the
    // provider that stays valid until the next retrieval; untouched outputs without text.
    void retrieveFromClipboard(CEGUI::String& mimeType, void*& buffer, size_t& size) override;

private:
    std::unique_ptr<uint8_t[]> buffer_;
    uint32_t size_ = 0;
};

} // namespace QNL
