// Helpers of the configuration tests: the shipped data in the working folder, the built packs
// mounted over it, and the shipped script tables run in the game's script state.
#pragma once

#include "TestFiles.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <game/app/UserSettings.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/script/GameLuaMachine.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>
#include <tests/support/DamagedPacks.h>
#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The fixture of tests over the built packs, each mounted over its folder by mount() and taken
// away after the test.
class PackedDataTest : public ShippedDataTest {
protected:
    void TearDown() override {
        for (const std::string& pack : mounted)
            plat::testing::vfs::unmount(pack);
        ShippedDataTest::TearDown();
    }

    // The built pack of the folder ("GUI" is gui.pak) over it, as a copy named prefix-pack.
    void mount(const std::string& folder, const std::string& prefix) {
        std::string name = folder;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string pack = prefix + "-" + name + ".pak";
        testsupport::copyBuiltPack(name + ".pak", pack);
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(QNL::utf8ToWide(pack), QNL::utf8ToWide(folder), checksum), TROVE_OK)
            << pack;
        mounted.push_back(pack);
    }

    static bool packed(const std::string& path) { return Trove::get()->FileExist(QNL::utf8ToWide(path)); }

    static std::string packedText(const std::string& path) {
        FileSystem* files = Trove::get();
        const std::wstring wide = QNL::utf8ToWide(path);
        std::string bytes(files->GetFileSize(wide, nullptr), '\0');
        if (!bytes.empty())
            bytes.resize(files->GetFileData(wide, bytes.data()));
        return bytes;
    }

    // The key table of each language, as the game loads it with that language chosen.
    static std::map<std::string, QNL::LanguageManager>
    languageTables(const std::vector<std::string>& languages) {
        std::map<std::string, QNL::LanguageManager> out;
        for (const std::string& language : languages) {
            QNL::UserSettings::clear();
            QNL::UserSettings::setValue("Lang", language);
            out[language].init();
        }
        QNL::UserSettings::clear();
        return out;
    }

    // The localized text of the key in the language, empty when the table lacks it.
    static std::map<std::string, std::wstring> translations(const std::wstring& text) {
        std::map<std::string, std::wstring> out;
        for (const auto& [language, table] : languageTables({"en", "de"}))
            out[language] = table.localize(text);
        return out;
    }

    std::vector<std::string> mounted;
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
