// The GUI library's clipboard over the Windows clipboard: plain text both ways, as UTF-8
// towards the GUI and wide text on the clipboard.
#include <engine/gui/Win32ClipboardProvider.h>

#include <plat/win.h>

#include <CEGUI/String.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"<busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void putOnClipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

TEST(ClipboardProviderTest, copiedTextComesBackAsUtf8WithoutTerminator) {
    QNL::Win32ClipboardProvider provider;
    // "Grüße" and a character outside the basic plane.
    std::string text = "Gr\xC3\xBC\xC3\x9F"
                       "e \xF0\x9D\x84\x9E";
    provider.sendToClipboard("text/plain", &text[0], text.size());
    EXPECT_EQ(clipboardText(), L"Gr\u00FC\u00DFe \U0001D11E");

    CEGUI::String mime;
    void* buffer = nullptr;
    size_t size = 0;
    provider.retrieveFromClipboard(mime, buffer, size);
    EXPECT_EQ(mime, "text/plain");
    ASSERT_EQ(size, text.size());
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), text);

    putOnClipboard(L"abc");
    provider.retrieveFromClipboard(mime, buffer, size);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), "abc");
}

TEST(ClipboardProviderTest, otherTypesAreIgnoredAndAnEmptyClipboardGivesNothing) {
    QNL::Win32ClipboardProvider provider;
    putOnClipboard(L"kept");
    std::string image = "\x89PNG";
    provider.sendToClipboard("image/png", &image[0], image.size());
    EXPECT_EQ(clipboardText(), L"kept");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    CEGUI::String mime;
    void* buffer = nullptr;
    size_t size = 0;
    provider.retrieveFromClipboard(mime, buffer, size);
    EXPECT_TRUE(mime.empty());
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
}

} // namespace
