// Helpers of the configuration tests: the shipped data in the working folder, and the shipped
// script tables run in the game's script state.
#pragma once

#include "TestFiles.h"

#include <engine/core/Log.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/script/GameLuaMachine.h>
#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

namespace configtest {

// Copies the shipped cfg and scripts folders: tests may then damage or rewrite single files
// without touching the shipped ones.
inline void useShippedData() {
    for (const char* folder : {"cfg", "scripts"}) {
        std::filesystem::remove_all(folder);
        std::filesystem::copy(shippedData() / folder, folder, std::filesystem::copy_options::recursive);
    }
}

// Takes down what the configuration tests make: the configuration, the script state that
// loaded the tables, and the localization the configuration reads.
inline void releaseGame() {
    QNL::GameConfig::destroyInstance();
    QNL::GameLuaMachine::destroyInstance();
    QNL::LanguageManager::destroyInstance();
}

// The fixture of tests over the shipped data.
class ShippedDataTest : public ::testing::Test {
protected:
    void SetUp() override { useShippedData(); }
    void TearDown() override { releaseGame(); }
};

inline lua_State* scriptState() {
    return QNL::GameLuaMachine::getInstance()->getMainState();
}

// Runs a chunk in the game's script state; a script error fails the test.
inline void runScript(const std::string& code) {
    lua_State* L = scriptState();
    if (luaL_dostring(L, code.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

// The shipped tables, changed by `changes`, then one game start of the configuration.
inline QNL::GameConfig& startGame(const std::string& changes = "") {
    runScript("require 'scripts/gameconfig'");
    runScript(changes);
    QNL::GameConfig& config = *QNL::GameConfig::getInstance();
    config.updateGameConfigs(scriptState());
    return config;
}

inline bool logHas(const std::string& message) {
    const auto lines = testsupport::logMessages();
    return std::find(lines.begin(), lines.end(), message) != lines.end();
}

inline std::string logDump() {
    std::string all;
    for (const std::string& line : testsupport::logMessages())
        all += line + "\n";
    return all;
}

} // namespace configtest

// The statement stops the program, and its log holds the line `message`.
#define EXPECT_STOPS_WITH(statement, message)                                                                 \
    do {                                                                                                      \
        EXPECT_EXIT(                                                                                          \
            {                                                                                                 \
                QNL::openLogFile();                                                                           \
                statement;                                                                                    \
            },                                                                                                \
            ::testing::KilledBySignal(SIGABRT), "");                                                          \
        EXPECT_TRUE(configtest::logHas(message)) << "expected [" << (message) << "] in:\n"                  \
                                                 << configtest::logDump();                                    \
    } while (0)
