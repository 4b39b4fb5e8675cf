#include "game/app/Brackenmoor.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>

#include <plat/testing/vfs.h>

#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::logMessages;

using testsupport::writeFile;

const char* const packs[] = {"textures.pak", "scripts.pak",   "shaders.pak", "models.pak", "materials.pak",
                             "gui.pak",      "cfg.pak",       "anim.pak",    "msm.pak"};
const char* const folders[] = {"textures", "scripts", "shaders", "models", "materials", "GUI", "cfg", "anim", "msm"};

} // namespace

TEST(DataPacks, missingPacksAreSkippedInTableOrder) {
    ASSERT_TRUE(QNL::openLogFile());
    std::wstring failedPack = L"untouched";
    EXPECT_TRUE(mountDataPacks(&failedPack));
    EXPECT_EQ(failedPack, L"untouched");
    std::vector<std::string> expected = {"read packs:"};
    for (int i = 0; i < 9; ++i) {
        expected.push_back(std::string("\tprocessing pack ") + packs[i] + " " + folders[i]);
        expected.push_back(std::string("\tCan't find pack [") + packs[i] + "]");
    }
    EXPECT_EQ(logMessages(), expected);
}

TEST(DataPacks, packsMountOverTheirFoldersAndLooseFilesAreListed) {
    plat::testing::vfs::writePack("gui.pak", {{"layouts/menu.layout", "<packed/>"}});
    plat::testing::vfs::writePack("textures.pak", {{"grass.dds", "DDS"}});
    writeFile("textures/b.png", "png");
    writeFile("textures/a.png", "png");
    ASSERT_TRUE(QNL::openLogFile());
    EXPECT_TRUE(mountDataPacks());

    auto messages = logMessages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[1], "\tprocessing pack textures.pak textures");
    EXPECT_EQ(messages[2], "\tFolder with pack's name [textures.pak] files list:\na.png b.png ");
    EXPECT_EQ(messages[3].rfind("\tOpen [textures.pak] crc: ", 0), 0u);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "\tprocessing pack gui.pak GUI"), messages.end());
    EXPECT_EQ(QNL::FS::readFile(L"GUI/layouts/menu.layout").toString(), "<packed/>");
    EXPECT_EQ(QNL::FS::readFile(L"textures/a.png").toString(), "png");
}

TEST(DataPacks, aDamagedPackEndsTheMountAndNamesItWhileItsFolderStaysReadable) {
    plat::testing::vfs::writePack("cfg.pak", {{"params.csv", std::string(4096, 'x')}});
    std::filesystem::resize_file("cfg.pak", 100); // truncated
    plat::testing::vfs::writePack("anim.pak", {{"walk.anim", "anim"}});
    writeFile("cfg/params.csv", "name,value\n");
    ASSERT_TRUE(QNL::openLogFile());

    std::wstring failedPack;
    EXPECT_FALSE(mountDataPacks(&failedPack));
    EXPECT_EQ(failedPack, L"cfg.pak");
    auto messages = logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "\tCan't load [cfg.pak]");
    for (const auto& message : messages)
        EXPECT_EQ(message.find("anim.pak"), std::string::npos) << "a pack after the failure was looked at";
    EXPECT_EQ(QNL::FS::readFile(L"cfg/params.csv").toString(), "name,value\n");
}
