// The GUI over the built gui.pak with a fresh offline store, the preview cache and the
// download object, and a loopback HTTP server; everything goes with the test.
#pragma once

#include "StoreTestSupport.h"

#include "game/store/Curl.h"
#include "game/store/DefaultIcon.h"
#include "game/store/UrlImageCache.h"

#include <plat/testing/http.h>
#include <tests/support/GuiTestSupport.h>

#include <chrono>
#include <thread>

namespace browsetest {

namespace fs = std::filesystem;

inline std::string pngBytes() {
    const std::vector<uint8_t>& png = QNL::getDefaultIconPng();
    return std::string(png.begin(), png.end());
}

class BrowseFixture : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        plat::testing::setConfig("BRK_STORE_DIR", (fs::current_path() / "store").string());
        fs::create_directories("store");
        fs::copy_file(std::string(BRK_SOURCE_DIR) + "/data/store/schema.txt", "store/schema.txt");
        // Short limits, so that the stalled and oversized answers end quickly.
        QNL::Curl::getInstance()->limits.stallTimeoutMs = 300;
        QNL::Curl::getInstance()->limits.maxBytes = 1 << 20;
    }
    void TearDown() override {
        if (QNL::UrlImageCache::hasInstance()) {
            QNL::UrlImageCache::getInstance()->cancelAll();
            QNL::UrlImageCache::getInstance()->clearMemory();
        }
        QNL::clearCoroutines();
        QNL::UrlImageCache::destroyInstance();
        QNL::Curl::destroyInstance();
        storetest::endStore();
        plat::testing::resetConfig();
        GuiTest::TearDown();
    }
    // The between-frames update: routines first, then the store's pump.
    static void frame() {
        QNL::updateCoroutines();
        if (QNL::Steam::hasInstance())
            QNL::Steam::getInstance()->interframeUpdate();
    }
    // Frames (a millisecond apart, for the loopback server) until the condition holds, at
    // most about 5 s.
    template <class Done> static bool frameUntil(Done&& done) {
        for (int i = 0; i < 2500 && !done(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    plat::testing::HttpServer server;
};

} // namespace browsetest
