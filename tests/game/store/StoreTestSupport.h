// A fresh offline store with the shipped schema for each test, and the between-frames pump.
#pragma once

#include "game/config/LanguageManager.h"
#include "game/frame/Coroutines.h"
#include "game/store/Steam.h"
#include "game/store/StoreStatistics.h"
#include "game/store/Workshop.h"

#include <engine/core/Log.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/store.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace storetest {

namespace fs = std::filesystem;

inline void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The workshop, the store and its statistics gone, the store's latency back to its default.
inline void endStore() {
    QNL::Workshop::destroyInstance();
    QNL::Steam::destroyInstance();
    QNL::StoreStatistics::destroyInstance();
    QNL::LanguageManager::destroyInstance();
    SteamAPI_Shutdown();
    plat::testing::store::setLatency(-1);
}

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        plat::testing::setConfig("BRK_STORE_DIR", (fs::current_path() / "store").string());
        fs::create_directories("store");
        fs::copy_file(std::string(BRK_SOURCE_DIR) + "/data/store/schema.txt", "store/schema.txt");
    }
    void TearDown() override {
        QNL::clearCoroutines();
        endStore();
        plat::testing::clearFaults();
        plat::testing::resetConfig();
    }
    // The between-frames update: routines first, then the store's pump.
    static void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            QNL::updateCoroutines();
            QNL::Steam::getInstance()->interframeUpdate();
        }
    }
    // Frames until the handler ran (at most 20).
    static QNL::Workshop::Result waitResult(bool& done, QNL::Workshop::Result& result) {
        for (int i = 0; i < 20 && !done; ++i)
            frame();
        EXPECT_TRUE(done);
        return result;
    }
};

} // namespace storetest
