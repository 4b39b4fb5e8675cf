#include "plat/testing/DataGuard.h"
#include "plat/testing/Isolation.h"
#include "plat/testing/copies.h"
#include "plat/testing/workfolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using plat::testing::DataGuard;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // As a file of a checked-out tree: written long before the test, so a rewrite within the
    // clock's tick still moves its time.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A source tree outside the working folder, as the shipped data is.
class ShippedDataCopies : public ::testing::Test {
protected:
    void SetUp() override {
        std::string place = (fs::temp_directory_path() / "brk-source-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(place.data()));
        source = place;
        writeFile(source / "cfg/params.csv", "name,value\n");
        writeFile(source / "cfg/grad/fire.xml", "<gradient/>");
        writeFile(source / "scripts/main.lua", "x = 1\n");
    }
    void TearDown() override { fs::remove_all(source); }

    fs::path source;
};

TEST_F(ShippedDataCopies, whatATestDoesThroughTheLinksNeverReachesTheSource) {
    DataGuard guard(source.string());
    plat::testing::linkToCopy(source / "cfg", "cfg");
    fs::create_directories("scripts");
    plat::testing::linkToCopy(source / "scripts/main.lua", "scripts/main.lua");
    ASSERT_TRUE(fs::is_symlink("cfg"));
    ASSERT_TRUE(fs::is_symlink("scripts/main.lua"));
    EXPECT_EQ(readFile("cfg/grad/fire.xml"), "<gradient/>");
    EXPECT_EQ(readFile("scripts/main.lua"), "x = 1\n");

    // The writes, renames and removals a test or the game makes under a linked folder.
    std::ofstream("cfg/params.csv", std::ios::trunc) << "name,value\nspeed,2\n";
    std::ofstream("cfg/options.cfg") << "saved\n";
    fs::rename("cfg/grad/fire.xml", "cfg/grad/smoke.xml");
    fs::remove_all("cfg/grad");
    std::ofstream("scripts/main.lua", std::ios::trunc) << "x = 2\n";

    EXPECT_EQ(guard.changes(), std::vector<std::string>());
    EXPECT_EQ(readFile(source / "cfg/params.csv"), "name,value\n");
    // A link taken away leaves the copy behind it and the source alone.
    fs::remove("cfg");
    EXPECT_TRUE(fs::exists(source / "cfg/grad/fire.xml"));
}

TEST_F(ShippedDataCopies, eachLinkHasAFreshCopyAndAnExistingNameIsAnError) {
    plat::testing::linkToCopy(source / "cfg", "cfg");
    std::ofstream("cfg/params.csv", std::ios::trunc) << "changed\n";
    plat::testing::linkToCopy(source / "cfg", "cfg2");
    EXPECT_EQ(readFile("cfg2/params.csv"), "name,value\n");
    EXPECT_NE(fs::read_symlink("cfg"), fs::read_symlink("cfg2"));

    EXPECT_THROW(plat::testing::linkToCopy(source / "cfg", "cfg"), fs::filesystem_error);
    std::error_code error;
    plat::testing::linkToCopy(source / "missing", "missing", error);
    EXPECT_TRUE(error);
    EXPECT_FALSE(fs::exists(fs::symlink_status("missing")));
}

TEST_F(ShippedDataCopies, theCleanUpBetweenTestsRemovesLinksWithoutFollowingThem) {
    DataGuard guard(source.string());
    // A link to a folder, to a file, a link inside a folder of the test, one inside a linked
    // copy, and a folder link named with the harness's layer folder.
    fs::create_directory_symlink(source / "cfg", "cfg");
    fs::create_symlink(source / "scripts/main.lua", "main.lua");
    fs::create_directories("real/deeper");
    fs::create_directory_symlink(source / "cfg", "real/deeper/cfg");
    fs::create_directory_symlink(source, "real/up");
    plat::testing::linkToCopy(source / "scripts", "scripts");
    fs::create_directory_symlink(source / "cfg/grad", "scripts/grad");
    fs::remove_all("ipc");
    fs::create_directory_symlink(source / "cfg", "ipc");

    plat::testing::emptyWorkFolder();

    EXPECT_EQ(guard.changes(), std::vector<std::string>());
    EXPECT_EQ(fs::current_path(), fs::path(plat::testing::workFolder()));
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        if (entry.path().filename() != "mesa-shader-cache")
            left.push_back(entry.path().filename().string() + (entry.is_symlink() ? " (link)" : ""));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"config", "data", "ipc"}));
    EXPECT_FALSE(fs::exists(plat::testing::copiesFolder()));
}

// Each way a test can change a tree, and what the guard names.
TEST_F(ShippedDataCopies, theGuardNamesEachChangeOnce) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& root);
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"rewritten, same size",
         [](const fs::path& root) { std::ofstream(root / "cfg/params.csv") << "name,VALUE\n"; },
         {"changed: cfg/params.csv"}},
        {"removed",
         [](const fs::path& root) { fs::remove(root / "scripts/main.lua"); },
         {"removed: scripts/main.lua"}},
        {"added",
         [](const fs::path& root) { std::ofstream(root / "cfg/options.cfg") << "x"; },
         {"added: cfg/options.cfg"}},
        {"renamed",
         [](const fs::path& root) { fs::rename(root / "cfg/grad/fire.xml", root / "cfg/grad/smoke.xml"); },
         {"removed: cfg/grad/fire.xml", "added: cfg/grad/smoke.xml"}},
        {"replaced by a link",
         [](const fs::path& root) {
             fs::remove(root / "cfg/params.csv");
             fs::create_symlink(root / "scripts/main.lua", root / "cfg/params.csv");
         },
         {"changed: cfg/params.csv"}},
        {"folder removed",
         [](const fs::path& root) { fs::remove_all(root / "cfg/grad"); },
         {"removed: cfg/grad", "removed: cfg/grad/fire.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        DataGuard guard(source.string());
        c.change(source);
        EXPECT_EQ(guard.changes(), c.named);
        EXPECT_EQ(guard.changes(), std::vector<std::string>());
    }
    EXPECT_EQ(DataGuard((source / "none").string()).changes(), std::vector<std::string>());
}

} // namespace
