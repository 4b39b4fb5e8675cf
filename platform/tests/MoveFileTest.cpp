// Moving a finished file into place: replacing or not, flushed or not, and failures that
// leave both names as they were.
#include <plat/testing/faults.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class MoveFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("brk-move-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        put(from(), "new");
    }
    void TearDown() override {
        plat::testing::clearFaults();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path from() const { return folder_ / "save.lvltmp"; }
    fs::path to() const { return folder_ / "save.lvl"; }

    fs::path folder_;
};

TEST_F(MoveFile, theFileTakesItsNewNameWhereTheFlagsAllow) {
    struct Case {
        const char* what;
        bool targetExists;
        DWORD flags;
        bool moved;
        DWORD error;
    };
    const Case cases[] = {
        {"a new name", false, 0, true, ERROR_SUCCESS},
        {"a new name, written through", false, MOVEFILE_WRITE_THROUGH, true, ERROR_SUCCESS},
        {"over a file, not asked to replace", true, MOVEFILE_WRITE_THROUGH, false, ERROR_ALREADY_EXISTS},
        {"over a file, replacing", true, MOVEFILE_REPLACE_EXISTING, true, ERROR_SUCCESS},
        {"over a file, replacing, written through", true, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH,
         true, ERROR_SUCCESS},
        {"a copy across file systems, not answered", false, 0x2, false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        put(from(), "new");
        fs::remove(to());
        if (c.targetExists)
            put(to(), "old");
        EXPECT_EQ(MoveFileExA(from().c_str(), to().c_str(), c.flags), c.moved ? TRUE : FALSE) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(fs::exists(from()), !c.moved) << c.what;
        EXPECT_EQ(slurp(to()), c.moved ? "new" : c.targetExists ? "old" : "") << c.what;
    }
}

TEST_F(MoveFile, aMissingFileOrAFailedFlushLeavesBothNamesAsTheyWere) {
    put(to(), "old");
    EXPECT_FALSE(MoveFileExA((folder_ / "none").c_str(), to().c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileExA("", to().c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A flush is asked for only when writing through.
    plat::testing::failNext("MoveFileExA:flush", 1117);
    EXPECT_FALSE(MoveFileExA(from().c_str(), to().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), 1117u);
    EXPECT_EQ(slurp(from()), "new");
    EXPECT_EQ(slurp(to()), "old");

    plat::testing::failNext("MoveFileExA", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExA(from().c_str(), to().c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(slurp(to()), "old");

    EXPECT_TRUE(MoveFileExA(from().c_str(), to().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(slurp(to()), "new");
}

} // namespace
