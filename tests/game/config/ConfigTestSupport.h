// Helpers of the configuration tests: the shipped data in the working folder, and the shipped
// script tables run in the game's script state.
#pragma once

#include "TestFiles.h"

#include <engine/core/Log.h>
#include <game/config/GameConfig.h>
#include <game/script/GameLuaMachine.h>
#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

namespace configtest {

// Copies the shipped cfg folder (tests may then damage single files) and links the scripts.
inline void useShippedData() {
    std::filesystem::remove_all("cfg");
    std::filesystem::copy(shippedData() / "cfg", "cfg", std::filesystem::copy_options::recursive);
    if (!std::filesystem::exists("scripts"))
        std::filesystem::create_directory_symlink(shippedData() / "scripts", "scripts");
}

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
