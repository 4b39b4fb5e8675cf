// Load runs of the real save writer on save files made by the test, good and damaged.
#include "SaverTestSupport.h"

#include <plat/win.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace savertest;
namespace fs = std::filesystem;

namespace {

class LoadRun : public ::testing::Test {
protected:
    void SetUp() override { prepareWorkFolder(); }
    void TearDown() override {
        unsetenv("BRK_SAVER_IDLE_LIMIT_MS");
        killOwnSavers();
    }
};

const std::string savePath = "save//test.lvl";

// A version-10 file with the blocks of a level; changes lets a case damage its header.
void writeLevelFile(const std::function<void(SaveFileHeader&)>& change = {},
                    const Bytes& level = levelDocument(30000, 1)) {
    writeHandMadeSave(savePath, 10, 16, levelDocument(100, 2),
                      {{&SaveFileHeader::level, level},
                       {&SaveFileHeader::fishes, pattern(2048, 3)},
                       {&SaveFileHeader::roads, pattern(1024, 4)},
                       {&SaveFileHeader::stoneRoads, pattern(1024, 5)},
                       {&SaveFileHeader::heights, pattern(1024, 6)},
                       {&SaveFileHeader::textures, pattern(256, 7)},
                       {&SaveFileHeader::statistics, levelDocument(300, 8)}});
    if (!change)
        return;
    std::fstream file(savePath, std::ios::in | std::ios::out | std::ios::binary);
    SaveFileHeader header;
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    change(header);
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
}

} // namespace

TEST_F(LoadRun, filesWithoutAUsableHeaderAreRefusedAndBothEventsAreSet) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a missing file", [] {}, "ERROR! Can't open file"},
        {"a file shorter than the header", [] { writeFile(savePath, pattern(171, 1)); },
         "ERROR! Can't read header"},
        {"version 3", [] { writeLevelFile([](SaveFileHeader& h) { h.version = 3; }); },
         "ERROR! Can't read header"},
        {"version 11", [] { writeLevelFile([](SaveFileHeader& h) { h.version = 11; }); },
         "ERROR! Can't read header"},
        {"an offset past the end",
         [] { writeLevelFile([](SaveFileHeader& h) { h.textures.offset = 1u << 30; }); },
         "ERROR! Can't read header"},
    };
    for (const Case& c : cases) {
        fs::remove(savePath);
        c.make();
        LoadSession load(savePath);
        ASSERT_TRUE(waitForSaverExit()) << c.what;
        // Both are set, the terminate event wins: the game's wait for the answer fails at once.
        EXPECT_EQ(load.server.wait(0), 1) << c.what;
        EXPECT_EQ(load.server.wait(0), 0) << c.what;
        EXPECT_TRUE(logHas(c.reason)) << c.what;
        EXPECT_TRUE(logHas("LOAD FAILED")) << c.what;
    }
}

TEST_F(LoadRun, damagedBlocksFailTheirRequestAtOnce) {
    const Bytes level = levelDocument(30000, 1);
    Bytes flipped = storedForm(level);
    flipped[flipped.size() / 3] ^= 0x04;
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"a stored length past the end of the file",
         [] { writeLevelFile([](SaveFileHeader& h) { h.level.storedSize = 29000; }); },
         {"ERROR! CAN'T COPY DATA: 3", "ERROR! Buffer is NULL for key [3]"}},
        {"a raw block past the end of the file",
         [] {
             writeLevelFile([](SaveFileHeader& h) {
                 h.level.storedSize = 0;
                 h.level.unpackedSize = 1u << 24;
             });
         },
         {"ERROR! CAN'T COPY DATA: 3"}},
        {"a stored length above the unpacked length",
         [] { writeLevelFile([](SaveFileHeader& h) { h.level.unpackedSize = h.level.storedSize - 1; }); },
         {"Buffer [LEVEL] read error, buffer is too small", "ERROR! Buffer is NULL for key [3]"}},
        {"a stored length shorter than the property bytes",
         [] { writeLevelFile([](SaveFileHeader& h) { h.level.storedSize = 3; }); },
         {"ERROR! Buffer [LEVEL] can't decompress", "ERROR! Buffer have bad status"}},
        {"a bit flipped in the stream",
         [&] {
             writeLevelFile();
             std::fstream file(savePath, std::ios::in | std::ios::out | std::ios::binary);
             SaveFileHeader header;
             file.read(reinterpret_cast<char*>(&header), sizeof header);
             file.seekp(header.level.offset);
             file.write(reinterpret_cast<const char*>(flipped.data()), std::streamsize(flipped.size()));
         },
         {"ERROR! Buffer [LEVEL] can't decompress", "NOTIFY LOAD DATA: 3", "ERROR! Buffer have bad status"}},
        {"an unpacked length too big for the transfer",
         [] { writeLevelFile([](SaveFileHeader& h) { h.level.unpackedSize = 58720257; }); },
         {"ERROR! Load data [3] have too big size 58720257", "ERROR! Buffer is NULL for key [3]"}},
    };
    for (const Case& c : cases) {
        c.make();
        LoadSession load(savePath);
        uint32_t version = 0, land = 0;
        ASSERT_TRUE(load.answer(version, land)) << c.what;
        int result = -1;
        EXPECT_TRUE(load.request(3, result).empty()) << c.what;
        // The save writer gives up and says so: no wait for the game's time-out.
        EXPECT_EQ(result, 1) << c.what;
        ASSERT_TRUE(waitForSaverExit()) << c.what;
        for (const std::string& reason : c.reasons)
            EXPECT_TRUE(logHas(reason)) << c.what << ": " << reason;
        EXPECT_TRUE(logHas("LOAD FAILED")) << c.what;
        // Blocks that were not asked for loaded all the same.
        EXPECT_TRUE(logHas("NOTIFY LOAD DATA: 4")) << c.what;
    }
}

TEST_F(LoadRun, requestsForBlocksThatNeverBecomeReadyFailAtOnce) {
    writeLevelFile();
    const std::pair<uint32_t, const char*> cases[] = {
        {9, "ERROR! CAN'T COPY DATA: 9"},                // the file has no user maps
        {101, "ERROR! CAN'T COPY DATA: 101"},            // a version-10 file has no deposit blocks
        {2, "ERROR! Load data [2] unknown block type!"}, // the picture is read from the file itself
        {77, "ERROR! Load data [77] unknown block type!"},
    };
    for (const auto& [key, reason] : cases) {
        LoadSession load(savePath);
        uint32_t version = 0, land = 0;
        ASSERT_TRUE(load.answer(version, land));
        int result = -1;
        EXPECT_TRUE(load.request(key, result).empty()) << key;
        EXPECT_EQ(result, 1) << key;
        ASSERT_TRUE(waitForSaverExit());
        EXPECT_TRUE(logHas(reason)) << key;
        EXPECT_TRUE(logHas("ERROR! Buffer is NULL for key [" + std::to_string(key) + "]")) << key;
        EXPECT_TRUE(logHas("LOAD FAILED")) << key;
    }
}

TEST_F(LoadRun, olderFilesServeTheirDepositBlocks) {
    const Bytes ore = pattern(1024, 1), clay = pattern(1024, 2), stone = pattern(1024, 3),
                all = pattern(4096, 4);
    const Bytes level = levelDocument(5000, 5);
    writeHandMadeSave(savePath, 4, 32, levelDocument(100, 6),
                      {{&SaveFileHeader::level, level},
                       {&SaveFileHeader::oreDeposits, ore},
                       {&SaveFileHeader::clayDeposits, clay},
                       {&SaveFileHeader::stoneDeposits, stone}});
    {
        LoadSession load(savePath);
        uint32_t version = 0, land = 0;
        ASSERT_TRUE(load.answer(version, land));
        EXPECT_EQ(version, 4u);
        EXPECT_EQ(land, 32u);
        int result = -1;
        EXPECT_EQ(load.request(3, result), level);
        EXPECT_EQ(load.request(101, result), ore);
        EXPECT_EQ(load.request(103, result), stone);
        EXPECT_EQ(load.request(102, result), clay);
        load.finish();
        EXPECT_TRUE(logHas("LOAD SUCCESS"));
    }
    writeHandMadeSave(savePath, 5, 32, levelDocument(100, 6),
                      {{&SaveFileHeader::level, level}, {&SaveFileHeader::oreDeposits, all}});
    {
        LoadSession load(savePath);
        uint32_t version = 0, land = 0;
        ASSERT_TRUE(load.answer(version, land));
        EXPECT_EQ(version, 5u);
        int result = -1;
        EXPECT_EQ(load.request(101, result), all);
        load.finish();
        EXPECT_TRUE(logHas("LOAD SUCCESS"));
    }
}

TEST_F(LoadRun, theLargestServedBlockFillsTheTransferAreaAndOneByteMoreIsRefused) {
    for (uint32_t length : {58720240u, 58720241u}) {
        Bytes level(length, 'x');
        level[length - 1] = 'y';
        writeHandMadeSave(savePath, 10, 16, levelDocument(100, 1), {{&SaveFileHeader::level, level, true}});
        level = Bytes();
        LoadSession load(savePath);
        uint32_t version = 0, land = 0;
        ASSERT_TRUE(load.answer(version, land));
        int result = -1;
        const Bytes served = load.request(3, result);
        if (length == 58720240u) {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(served.size(), length);
            EXPECT_EQ(served.back(), 'y');
            load.finish();
            EXPECT_TRUE(logHas("LOAD SUCCESS"));
        } else {
            EXPECT_EQ(result, 1);
            ASSERT_TRUE(waitForSaverExit());
            EXPECT_TRUE(logHas("ERROR! Transfer buffer is too small"));
            EXPECT_TRUE(logHas("LOAD FAILED"));
        }
    }
}

TEST_F(LoadRun, theSameKeyTwiceInARowGetsNoAnswer) {
    writeLevelFile();
    LoadSession load(savePath);
    uint32_t version = 0, land = 0;
    ASSERT_TRUE(load.answer(version, land));
    int result = -1;
    EXPECT_EQ(load.request(4, result), pattern(2048, 3));
    EXPECT_TRUE(load.request(4, result, 300).empty());
    EXPECT_EQ(result, 3);
    EXPECT_EQ(load.request(3, result), levelDocument(30000, 1));
    EXPECT_EQ(load.request(1, result), levelDocument(100, 2));
    load.finish();
    EXPECT_TRUE(logHas("LOAD SUCCESS"));
}

TEST_F(LoadRun, noRequestWithinTheIdleLimitEndsTheLoad) {
    writeLevelFile();
    setenv("BRK_SAVER_IDLE_LIMIT_MS", "300", 1);
    LoadSession load(savePath);
    uint32_t version = 0, land = 0;
    ASSERT_TRUE(load.answer(version, land));
    EXPECT_EQ(load.server.wait(waitLimit), 1);
    ASSERT_TRUE(waitForSaverExit());
    EXPECT_TRUE(logHas("ERROR! Timeout"));
    EXPECT_TRUE(logHas("LOAD FAILED"));
}
