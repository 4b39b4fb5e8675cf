// A fresh graphics object per test, a window of the window layer for swap chains, and the
// log opened so tests can read their lines.
#pragma once

#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/core/Log.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>
#include <plat/win.h>

#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rendertest {

inline LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

using testsupport::logHas;

// The bytes of a level of 4x4 blocks of blockBytes each.
inline uint32_t blockBytes(uint32_t blockSize, uint32_t width, uint32_t height) {
    return blockSize * std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4);
}

// A DDS file of one image with mips levels. fourCC "DXT1"/"DXT5" (or "DX10" with
// dx10Format) chooses the format; the level data follows the header(s), each byte its
// offset's low bits. dataBytes, when given, replaces the size of the level data.
inline std::string makeDds(uint32_t width, uint32_t height, uint32_t mips, const char* fourCC,
                           uint32_t dx10Format = 0, long dataBytes = -1) {
    std::string file(128, '\0');
    auto put = [&](size_t offset, uint32_t value) { std::memcpy(&file[offset], &value, 4); };
    std::memcpy(&file[0], "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    put(12, height);
    put(16, width);
    put(28, mips);
    put(76, 32);
    put(80, 0x4);
    std::memcpy(&file[84], fourCC, 4);
    put(108, 0x1000);
    const bool dx10 = std::strcmp(fourCC, "DX10") == 0;
    if (dx10) {
        std::string extended(20, '\0');
        std::memcpy(&extended[0], &dx10Format, 4);
        const uint32_t texture2D = 3, arraySize = 1;
        std::memcpy(&extended[4], &texture2D, 4);
        std::memcpy(&extended[12], &arraySize, 4);
        file += extended;
    }
    const bool bc1 = std::strcmp(fourCC, "DXT1") == 0 || (dx10 && dx10Format >= 70 && dx10Format <= 72);
    uint32_t total = 0;
    for (uint32_t level = 0, w = width, h = height; level < mips; ++level, w /= 2, h /= 2)
        total += blockBytes(bc1 ? 8 : 16, w, h);
    const size_t size = dataBytes >= 0 ? static_cast<size_t>(dataBytes) : total;
    for (size_t i = 0; i < size; ++i)
        file += static_cast<char>(i & 0x7F);
    return file;
}

inline long logCount(const std::string& exact) {
    const auto messages = testsupport::logMessages();
    return std::count(messages.begin(), messages.end(), exact);
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QNL::openLogFile());
        QNL::Graphics::destroyInstance();
        plat::testing::gfx::setLatency(1);
    }

    void TearDown() override {
        QNL::frameQuery.reset();
        QNL::Graphics::destroyInstance();
        if (window) {
            DestroyWindow(window);
            window = nullptr;
        }
        plat::testing::clearFaults();
    }

    QNL::Graphics& graphics() { return *QNL::Graphics::getInstance(); }
    const boost::shared_ptr<QNL::RenderDevice>& device() { return graphics().getDevice(0); }

    // A borderless window whose client area is width x height.
    HWND openWindow(int width = 64, int height = 48) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = windowProc;
        windowClass.lpszClassName = L"RenderTestWindow";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"RenderTestWindow", L"render test", WS_POPUP, 0, 0, width, height,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    HWND window = nullptr;
};

} // namespace rendertest
