#include "StoreTestSupport.h"

#include "game/store/FSUtils.h"

#include <tests/support/LogMessages.h>

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using namespace QNL;
using namespace storetest;

namespace fsutilstest_cases {

TEST(FSUtils, ListingsAreBreadthFirstAndRemovalGoesDeepestFirst) {
    writeText("root/a/b/c/deep.txt", "1");
    writeText("root/a/one.txt", "1");
    writeText("root/d/two.txt", "1");
    writeText("root/top.txt", "1");
    std::vector<std::wstring> folders = FSUtils::listDirectory(L"root", true);
    ASSERT_EQ(folders.size(), 4u);
    std::sort(folders.begin(), folders.begin() + 2);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"a", L"d", L"a/b", L"a/b/c"}));
    const std::vector<std::wstring> files = FSUtils::listFiles(L"root", true);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files.front(), L"top.txt");
    EXPECT_EQ(files.back(), L"a/b/c/deep.txt");
    EXPECT_TRUE(FSUtils::listFiles(L"root/top.txt", true).empty());
    EXPECT_TRUE(FSUtils::listDirectory(L"missing", true).empty());
    EXPECT_TRUE(FSUtils::removeDirectory(L"root"));
    EXPECT_FALSE(fs::exists("root"));
    EXPECT_FALSE(FSUtils::removeDirectory(L"root"));
}

TEST(FSUtils, WritesCreatesAndTimes) {
    const char bytes[] = "abc";
    EXPECT_TRUE(FSUtils::writeFile(L"f.txt", bytes, 3, false));
    EXPECT_FALSE(FSUtils::writeFile(L"f.txt", "x", 1, false));
    EXPECT_EQ(readText("f.txt"), "abc");
    EXPECT_TRUE(FSUtils::writeFile(L"f.txt", "x", 1, true));
    EXPECT_EQ(readText("f.txt"), "x");
    fs::create_directory("folder");
    EXPECT_FALSE(FSUtils::writeFile(L"folder", "x", 1, true));
    EXPECT_FALSE(FSUtils::createDirectory(L"folder"));
    EXPECT_FALSE(FSUtils::createDirectory(L"no/parent"));
    EXPECT_TRUE(FSUtils::createDirectory(L"new"));
    EXPECT_EQ(FSUtils::getLastWriteTime(L"folder"), 0);
    EXPECT_GT(FSUtils::getLastWriteTime(L"f.txt"), 1600000000);
    EXPECT_FALSE(FSUtils::removeFile(L"folder"));
    // A folder that still holds a file stays, under its temporary name.
    writeText("full/file", "1");
    EXPECT_FALSE(FSUtils::removeEmptyDirectory(L"full"));
    EXPECT_FALSE(fs::exists("full"));
}

TEST(FSUtils, CopyDirectoryMirrorsTheSourceAndKeepsTimes) {
    writeText("src/keep/a.txt", "new");
    writeText("src/top.txt", "top");
    writeText("dst/keep/old.txt", "old");
    writeText("dst/gone/x.txt", "x");
    const auto stamp = fs::last_write_time("src/top.txt") - std::chrono::hours(3);
    fs::last_write_time("src/top.txt", stamp);
    ASSERT_TRUE(FSUtils::copyDirectory(L"src", L"dst"));
    EXPECT_EQ(readText("dst/keep/a.txt"), "new");
    EXPECT_FALSE(fs::exists("dst/keep/old.txt"));
    EXPECT_FALSE(fs::exists("dst/gone"));
    EXPECT_EQ(fs::last_write_time("dst/top.txt"), stamp);
    EXPECT_EQ(FSUtils::getLastWriteTime(L"dst/top.txt"), FSUtils::getLastWriteTime(L"src/top.txt"));
    EXPECT_FALSE(FSUtils::copyDirectory(L"missing", L"dst2"));
    EXPECT_FALSE(fs::exists("dst2"));
}

TEST(FSUtils, SymbolicLinksInsideAModAreNeverFollowed) {
    writeText("outside/keep/file.txt", "outside");
    writeText("outside/single.txt", "single");
    writeText("mods/item/a/own.txt", "own");
    fs::create_directory_symlink(fs::absolute("outside/keep"), "mods/item/folder-link");
    fs::create_directory_symlink(fs::absolute("outside"), "mods/item/a/up-link");
    fs::create_symlink(fs::absolute("outside/single.txt"), "mods/item/file-link");
    EXPECT_EQ(FSUtils::listDirectory(L"mods/item", true), (std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(FSUtils::listFiles(L"mods/item", true), (std::vector<std::wstring>{L"a/own.txt"}));

    // A copy takes the item's own files only; a link in the target is removed, not written through.
    writeText("copy/single.txt", "old");
    fs::remove("copy/single.txt");
    fs::create_symlink(fs::absolute("outside/single.txt"), "copy/file-link");
    fs::create_symlink(fs::absolute("outside/keep/file.txt"), "copy/a");
    ASSERT_TRUE(FSUtils::copyDirectory(L"mods/item", L"copy"));
    EXPECT_EQ(readText("copy/a/own.txt"), "own");
    EXPECT_FALSE(fs::exists(fs::symlink_status("copy/file-link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("copy/folder-link")));

    EXPECT_TRUE(FSUtils::removeDirectory(L"mods/item"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("mods/item")));
    EXPECT_EQ(readText("outside/keep/file.txt"), "outside");
    EXPECT_EQ(readText("outside/single.txt"), "single");

    // A mod folder that is itself a link: the link goes, its target stays.
    fs::create_directory_symlink(fs::absolute("outside"), "mods/linked");
    EXPECT_TRUE(FSUtils::removeDirectory(L"mods/linked"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("mods/linked")));
    EXPECT_EQ(readText("outside/keep/file.txt"), "outside");
    fs::create_directory_symlink(fs::absolute("outside"), "mods/linked");
    EXPECT_FALSE(FSUtils::copyDirectory(L"copy", L"mods/linked"));
    EXPECT_FALSE(fs::exists("outside/a"));
}

// A name with a backslash is an ordinary name here, but the paths built from it would take it
// for a separator: an item's folder "..\\.." would lead the copy out of the item, and two that
// lead back into it would never end the listing. A name that is not UTF-8 has no wide form, so
// its path would name another entry. They are left out, and the copy fails.
TEST(FSUtils, NamesWithABackslashOrNotInUtf8AreLeftOutAndTheCopyFails) {
    ASSERT_TRUE(QNL::openLogFile());
    writeText("store/secret.txt", "secret");
    writeText("store/items/7/own.txt", "own");
    for (const char* name : {"..\\..", "..\\7", ".\\..\\7"})
        fs::create_directories(fs::path("store/items/7") / name);
    writeText("store/items/7/sub/a\\..\\..\\..\\b.txt", "b");
    writeText("store/items/7/\xff/inside.txt", "inside");
    writeText("store/items/7/\xc0\xae\xc0\xae.txt", "overlong dots");

    bool whole = true;
    EXPECT_EQ(FSUtils::listDirectory(L"store/items/7", true, &whole), (std::vector<std::wstring>{L"sub"}));
    EXPECT_FALSE(whole);
    whole = true;
    EXPECT_EQ(FSUtils::listFiles(L"store/items/7", true, &whole), (std::vector<std::wstring>{L"own.txt"}));
    EXPECT_FALSE(whole);
    EXPECT_TRUE(testsupport::logContains("Filesystem error: an entry name with a backslash is left out"));
    EXPECT_TRUE(testsupport::logContains("Filesystem error: an entry name that is not UTF-8 is left out"));

    fs::create_directories("mods");
    EXPECT_FALSE(FSUtils::copyDirectory(L"store/items/7", L"mods/7"));
    EXPECT_FALSE(fs::exists("mods/7/own.txt"));
    EXPECT_FALSE(fs::exists("secret.txt"));
    EXPECT_FALSE(fs::exists("mods/secret.txt"));
    EXPECT_FALSE(fs::exists("b.txt"));
    EXPECT_EQ(readText("store/secret.txt"), "secret");

    // Removing the files removes those listed and tells that others stay.
    writeText("store/items/8/own.txt", "own");
    writeText("store/items/8/a\\b.txt", "b");
    writeText("store/items/9/own.txt", "own");
    writeText("store/items/9/\xff.txt", "ff");
    for (const char* item : {"store/items/8", "store/items/9"}) {
        EXPECT_FALSE(FSUtils::removeFiles(utf8ToWide(item), true)) << item;
        EXPECT_FALSE(fs::exists(fs::path(item) / "own.txt")) << item;
        EXPECT_EQ(std::distance(fs::directory_iterator(item), fs::directory_iterator()), 1) << item;
        EXPECT_FALSE(FSUtils::removeDirectory(utf8ToWide(item))) << item;
    }

    // A whole listing says so.
    whole = false;
    FSUtils::listFiles(L"store/items/7/sub", true, &whole);
    EXPECT_TRUE(whole == false);
    whole = false;
    FSUtils::listFiles(L"store/secret.txt", true, &whole);
    EXPECT_TRUE(whole);
}

} // namespace fsutilstest_cases
