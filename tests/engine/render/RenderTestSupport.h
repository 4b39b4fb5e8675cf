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

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rendertest {

inline LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

using testsupport::logHas;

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
    const std::shared_ptr<QNL::RenderDevice>& device() { return graphics().getDevice(0); }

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
