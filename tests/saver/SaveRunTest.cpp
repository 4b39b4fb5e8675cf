// Save runs of the real save writer, driven by the game side of the link.
#include "SaverTestSupport.h"

#include <plat/win.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace savertest;
namespace fs = std::filesystem;

namespace {

class SaveRun : public ::testing::Test {
protected:
    void SetUp() override { prepareWorkFolder(); }
    void TearDown() override {
        unsetenv("BRK_SAVER_IDLE_LIMIT_MS");
        unsetenv("BRK_SAVER_WRITE_FAULT");
        unsetenv("BRK_FAULTS");
        killOwnSavers();
    }
};

SaveFileHeader headerOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    SaveFileHeader header;
    header.init();
    EXPECT_TRUE(header.read(file)) << path;
    return header;
}

const Bytes& blockOf(const std::vector<Block>& blocks, uint32_t key) {
    for (const Block& block : blocks)
        if (block.key == key)
            return block.bytes;
    static const Bytes none;
    return none;
}

// Loads the save and checks that every block asked for comes back as saved.
void expectLoadsBack(const std::string& path, const std::vector<Block>& blocks, uint32_t landSize,
                     std::initializer_list<uint32_t> keys) {
    LoadSession load(path);
    uint32_t version = 0, land = 0;
    ASSERT_TRUE(load.answer(version, land));
    EXPECT_EQ(version, 10u);
    EXPECT_EQ(land, landSize);
    for (uint32_t key : keys) {
        int result = -1;
        const Bytes served = load.request(key, result);
        ASSERT_EQ(result, 0) << "key " << key;
        EXPECT_TRUE(served == blockOf(blocks, key)) << "key " << key << ": " << served.size() << " bytes";
    }
    load.finish();
    EXPECT_TRUE(logHas("LOAD SUCCESS"));
}

// The user maps as a load serves them: side by side in key order.
Bytes gatheredUserMaps(const std::vector<Block>& blocks) {
    Bytes maps;
    for (const Block& block : blocks)
        if (block.key >= 9 && block.key <= 18)
            maps.insert(maps.end(), block.bytes.begin(), block.bytes.end());
    return maps;
}

} // namespace

TEST_F(SaveRun, aSaveOfEveryBlockKindIsWrittenAndLoadsBackByteForByte) {
    std::vector<Block> blocks = completeSave(64, 3, 1);
    const SaveOutcome outcome = runSave(saverSaveParameters("slot1", 64, 3), blocks);
    EXPECT_EQ(outcome.failedKey, 0u);
    EXPECT_EQ(outcome.finalWait, 0);
    EXPECT_TRUE(logHas("SAVE SUCCESS"));
    ASSERT_TRUE(fileExists("save/slot1.lvl"));
    EXPECT_FALSE(fileExists("save/slot1.lvltmp"));

    for (const char* line :
         {"START SAVE", "KEY PROCESSED: 1", "KEY PROCESSED: 11", "KEY PROCESSED: 105",
          "Start compress LEVEL, data size: 200000", "Start compress USER MAP0, data size: 12288",
          "COMRESS CANCEL, BUFFER TO SMALL, ONLY COPY!", "\tSTATISTICS compressed len 300 of 300 (result: 0)",
          "SAVE FILE CREATED", "WRITE SAVE DATA", "write header", "write imageData 525712 bytes",
          "write infoDoc 2000 bytes", "write statisticsData 300 bytes", " good()=1 eof()=0 fail()=0 bad()=0",
          "WRITE SAVE DATA END"})
        EXPECT_TRUE(logHas(line)) << line;

    // The layout: blocks back to back after the header, each offset the one before plus its stored length.
    const SaveFileHeader header = headerOf("save/slot1.lvl");
    EXPECT_EQ(header.version, 10u);
    EXPECT_EQ(header.landSize, 64u);
    EXPECT_EQ(header.pictureOffset, 172u);
    EXPECT_EQ(header.pictureSize, 525712u);
    EXPECT_EQ(header.infoOffset, 525884u);
    EXPECT_EQ(header.infoSize, 2000u);
    EXPECT_EQ(header.level.offset, header.infoOffset + header.infoSize);
    const SaveBlockEntry chain[] = {header.level,       header.fishes,   header.roads,
                                    header.stoneRoads,  header.heights,  header.textures,
                                    header.oreDeposits, header.userMaps, header.statistics};
    for (size_t i = 1; i < std::size(chain); ++i)
        EXPECT_EQ(chain[i].offset, chain[i - 1].offset + chain[i - 1].storedSize) << i;
    EXPECT_EQ(header.level.unpackedSize, 200000u);
    EXPECT_LT(header.level.storedSize, 200000u);
    EXPECT_EQ(header.userMaps.unpackedSize, 3u * 4096u);
    EXPECT_EQ(header.statistics.storedSize, 300u);
    EXPECT_EQ(header.statistics.unpackedSize, 300u);
    EXPECT_EQ(header.oreDeposits.storedSize + header.oreDeposits.unpackedSize, 0u);
    EXPECT_EQ(header.valid, 1);
    const Bytes file = readFile("save/slot1.lvl");
    EXPECT_EQ(file.size(), uint64_t(header.statistics.offset) + header.statistics.storedSize);
    EXPECT_EQ(file[168] | file[169] | file[170] | file[171], 0); // the flag is set only in memory

    blocks.push_back({9, gatheredUserMaps(blocks)});
    expectLoadsBack("save//slot1.lvl", {blocks.back()}, 64, {9});
    expectLoadsBack("save//slot1.lvl", blocks, 64, {3, 1, 4, 5, 6, 7, 8, 105});

    // The header block: the record as read, its flag set.
    LoadSession load("save//slot1.lvl");
    uint32_t version = 0, land = 0;
    ASSERT_TRUE(load.answer(version, land));
    int result = -1;
    const Bytes served = load.request(104, result);
    ASSERT_EQ(served.size(), 172u);
    Bytes expected(file.begin(), file.begin() + 172);
    expected[168] = 1;
    EXPECT_EQ(served, expected);
    load.finish();
    for (const char* line : {"START LOAD", "ERROR! CAN'T COPY DATA: 101", "ERROR! CAN'T COPY DATA: 102",
                             "ERROR! CAN'T COPY DATA: 103", "KEY PROCESSED: 104", "LOAD SUCCESS"})
        EXPECT_TRUE(logHas(line)) << line;
}

TEST_F(SaveRun, blocksBelowFiveHundredBytesAreStoredRawAndAMissingPictureIsEmpty) {
    const std::vector<Block> blocks = {{1, levelDocument(10, 1)},  {3, levelDocument(500, 2)},
                                       {4, levelDocument(499, 3)}, {5, Bytes(500, 0)},
                                       {6, Bytes(1, 6)},           {7, Bytes(2, 7)},
                                       {8, Bytes(3, 8)},           {105, levelDocument(300, 4)}};
    const SaveOutcome outcome = runSave(saverSaveParameters("small", 16, 0), blocks);
    EXPECT_EQ(outcome.finalWait, 0);
    const SaveFileHeader header = headerOf("save/small.lvl");
    EXPECT_EQ(header.pictureSize, 0u);
    EXPECT_EQ(header.infoOffset, 172u);
    EXPECT_LT(header.level.storedSize, 500u);
    EXPECT_EQ(header.level.unpackedSize, 500u);
    EXPECT_EQ(header.fishes.storedSize, 499u);
    EXPECT_LT(header.roads.storedSize, 100u);
    EXPECT_EQ(header.stoneRoads.storedSize, 1u);
    EXPECT_EQ(header.userMaps.storedSize + header.userMaps.unpackedSize, 0u);
    EXPECT_TRUE(logHas("write imageData 0 bytes"));
    expectLoadsBack("save//small.lvl", blocks, 16, {1, 3, 4, 5, 6, 7, 8, 105});
}

TEST_F(SaveRun, userMapsAreDroppedWhenTheCountIsZero) {
    const std::vector<Block> blocks = completeSave(32, 2, 2);
    const SaveOutcome outcome = runSave(saverSaveParameters("nomaps", 32, 0), blocks);
    EXPECT_EQ(outcome.failedKey, 0u);
    EXPECT_EQ(outcome.finalWait, 0);
    EXPECT_TRUE(logHas("KEY PROCESSED: 10"));
    const SaveFileHeader header = headerOf("save/nomaps.lvl");
    EXPECT_EQ(header.userMaps.storedSize, 0u);
    EXPECT_EQ(header.userMaps.unpackedSize, 0u);
    EXPECT_EQ(header.statistics.offset, header.userMaps.offset);
}

TEST_F(SaveRun, userMapsTheGameDoesNotSendAreZerosAndMoreThanASaveHoldsFailTheSave) {
    // Two maps sent of the three announced: the third is written as zeros.
    std::vector<Block> blocks = completeSave(16, 2, 14);
    EXPECT_EQ(runSave(saverSaveParameters("fewer", 16, 3), blocks).finalWait, 0);
    EXPECT_EQ(headerOf("save/fewer.lvl").userMaps.unpackedSize, 3u * 256u);
    Bytes maps = gatheredUserMaps(blocks);
    maps.resize(3 * 256, 0);
    expectLoadsBack("save//fewer.lvl", {{9, maps}}, 16, {9});

    // Eleven announced, where keys 9 to 18 hold ten: refused before the first block is taken.
    const SaveOutcome outcome = runSave(saverSaveParameters("more", 16, 11), completeSave(16, 1, 15));
    EXPECT_EQ(outcome.failedKey, 1u);
    EXPECT_EQ(outcome.failedWait, 1);
    EXPECT_TRUE(logHas("ERROR! User map count 11 is more than a save holds (10)"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
    EXPECT_FALSE(fileExists("save/more.lvl"));
}

TEST_F(SaveRun, theSameKeyTwiceInARowIsNeitherTakenNorAcknowledged) {
    const std::vector<Block> blocks = completeSave(16, 0, 3);
    {
        ShareDataServer server;
        ASSERT_TRUE(server.create()) << server.error;
        server.writeShareData(1, blocks[0].bytes.data(), uint32_t(blocks[0].bytes.size()));
        startSaverProcess(saverSaveParameters("twice", 16, 0));
        ASSERT_EQ(server.wait(waitLimit), 0);
        for (size_t i = 1; i < blocks.size(); ++i) {
            server.writeShareData(blocks[i].key, blocks[i].bytes.data(), uint32_t(blocks[i].bytes.size()));
            ASSERT_EQ(server.wait(waitLimit), 0) << blocks[i].key;
            if (blocks[i].key == 4) {
                const Bytes other = pattern(blocks[i].bytes.size(), 99);
                server.writeShareData(4, other.data(), uint32_t(other.size()));
                EXPECT_EQ(server.wait(300), 3);
            }
        }
        server.writeEndKey();
        EXPECT_EQ(server.wait(waitLimit), 0);
        ASSERT_TRUE(waitForSaverExit());
    }
    expectLoadsBack("save//twice.lvl", blocks, 16, {4, 5});
}

TEST_F(SaveRun, autosavesTakeTheFirstFreeSlotElseTheOldest) {
    const std::vector<Block> blocks = completeSave(16, 0, 4);
    const Bytes placeholder = {'o', 'l', 'd'};
    const auto now = fs::file_time_type::clock::now();
    for (int slot = 1; slot <= 3; ++slot)
        writeFile("save/autosave" + std::to_string(slot) + ".lvl", placeholder);

    EXPECT_EQ(runSave(saverSaveParameters("", 16, 0), blocks).finalWait, 0);
    EXPECT_TRUE(logHas("Argument count: 4"));
    EXPECT_GT(readFile("save/autosave4.lvl").size(), 172u);
    EXPECT_FALSE(fileExists("save/autosave5.lvl"));

    // All five present: the one written longest ago, here slot 2.
    writeFile("save/autosave4.lvl", placeholder);
    writeFile("save/autosave5.lvl", placeholder);
    for (int slot = 1; slot <= 5; ++slot)
        fs::last_write_time("save/autosave" + std::to_string(slot) + ".lvl",
                            now - std::chrono::hours(slot == 2 ? 50 : 10 + slot));
    EXPECT_EQ(runSave(saverSaveParameters("", 16, 0), blocks).finalWait, 0);
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(readFile("save/autosave" + std::to_string(slot) + ".lvl") == placeholder, slot != 2)
            << slot;

    // Every slot written now or later: no name is taken and the save fails without a file.
    for (int slot = 1; slot <= 5; ++slot)
        fs::last_write_time("save/autosave" + std::to_string(slot) + ".lvl", now + std::chrono::hours(1));
    const SaveOutcome noSlot = runSave(saverSaveParameters("", 16, 0), blocks);
    EXPECT_EQ(noSlot.finalWait, 1);
    EXPECT_TRUE(logHas("CAN'T CREATE SAVE FILE (No such file or directory)"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
}

TEST_F(SaveRun, theSaveNameLosesOneLeadingDashAndNeverLeavesTheSaveFolder) {
    const std::vector<Block> blocks = completeSave(16, 0, 5);
    EXPECT_EQ(runSave(L"--a 16 0", blocks).finalWait, 0);
    EXPECT_TRUE(fileExists("save/-a.lvl"));
    EXPECT_EQ(runSave(L"plain 16 0", blocks).finalWait, 0);
    EXPECT_TRUE(fileExists("save/plain.lvl"));

    for (const wchar_t* parameters : {L"-../escape 16 0", L"-sub/dir 16 0", L"-..\\escape 16 0"}) {
        const SaveOutcome outcome = runSave(parameters, blocks);
        // Refused before the first block is acknowledged: the game learns it at once.
        EXPECT_EQ(outcome.failedKey, 1u);
        EXPECT_EQ(outcome.failedWait, 1);
        EXPECT_TRUE(logHas("SAVE FAILED"));
        EXPECT_FALSE(fileExists("escape.lvl"));
        EXPECT_FALSE(fileExists("save/sub"));
    }
    EXPECT_TRUE(logHas("ERROR! Bad save name: ..\\escape"));

    // A save listed from a file whose extension differs in case is written over that file.
    writeFile("save/Upper.LVL", Bytes{'o', 'l', 'd'});
    EXPECT_EQ(runSave(L"-Upper 16 0", blocks).finalWait, 0);
    EXPECT_GT(readFile("save/Upper.LVL").size(), 172u);
    EXPECT_FALSE(fileExists("save/Upper.lvl"));
}

TEST_F(SaveRun, blocksThatCannotBeSavedFailTheSaveAndKeepTheEarlierFile) {
    const std::vector<Block> good = completeSave(32, 2, 6);
    ASSERT_EQ(runSave(saverSaveParameters("keep", 32, 2), good).finalWait, 0);
    const Bytes earlier = readFile("save/keep.lvl");

    struct Case {
        const char* what;
        uint32_t key;
        Bytes bytes;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a block that does not compress",
         7,
         noise(4096, 1),
         {"SAVE ERROR!", "\tHEIGHTS result 7, compress len: 0", "\tSTATISICS result 0, compress len: 300"}},
        {"an empty block", 4, Bytes(), {"SAVE ERROR!", "\tFISHES result 0, compress len: 0"}},
    };
    for (const Case& c : cases) {
        std::vector<Block> blocks = good;
        for (Block& block : blocks)
            if (block.key == c.key)
                block.bytes = c.bytes;
        const SaveOutcome outcome = runSave(saverSaveParameters("keep", 32, 2), blocks);
        EXPECT_EQ(outcome.failedKey, 0u) << c.what;
        // The final answer tells the game that the save failed.
        EXPECT_EQ(outcome.finalWait, 1) << c.what;
        for (const std::string& line : c.log)
            EXPECT_TRUE(logHas(line)) << c.what << ": " << line;
        EXPECT_TRUE(logHas("SAVE FAILED")) << c.what;
        EXPECT_EQ(readFile("save/keep.lvl"), earlier) << c.what;
        EXPECT_FALSE(fileExists("save/keep.lvltmp")) << c.what;
    }
}

TEST_F(SaveRun, aBlockThatCannotBeStoredEndsTheTransferAtOnce) {
    // A third user map when the command line says two.
    std::vector<Block> blocks = completeSave(16, 3, 7);
    SaveOutcome outcome = runSave(saverSaveParameters("maps", 16, 2), blocks);
    EXPECT_EQ(outcome.failedKey, 11u);
    EXPECT_EQ(outcome.failedWait, 1);
    EXPECT_TRUE(logHas("Buffer [USER MAP0] copy error, buffer is too small"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
    EXPECT_FALSE(fileExists("save/maps.lvl"));

    // A length that reaches past the shared memory.
    ShareDataServer server;
    ASSERT_TRUE(server.create());
    server.writeShareData(1, blocks[0].bytes.data(), uint32_t(blocks[0].bytes.size()));
    startSaverProcess(saverSaveParameters("long", 16, 0));
    ASSERT_EQ(server.wait(waitLimit), 0);
    auto* words = static_cast<uint32_t*>(server.view);
    __atomic_store_n(&words[1], 58720249u, __ATOMIC_RELEASE);
    __atomic_store_n(&words[0], 3u, __ATOMIC_RELEASE);
    EXPECT_EQ(server.wait(waitLimit), 1);
    ASSERT_TRUE(waitForSaverExit());
    EXPECT_TRUE(logHas("ERROR! Block [LEVEL] length 58720249 does not fit the shared memory"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
}

TEST_F(SaveRun, aMissingSaveFolderFailsTheSave) {
    fs::remove("save");
    const SaveOutcome outcome = runSave(saverSaveParameters("nofolder", 16, 0), completeSave(16, 0, 8));
    EXPECT_EQ(outcome.failedKey, 0u);
    EXPECT_EQ(outcome.finalWait, 1);
    for (const char* line : {"CAN'T CREATE SAVE FILE (No such file or directory)", "SAVE ERROR!",
                             "WRITE SAVE DATA END", "SAVE FAILED"})
        EXPECT_TRUE(logHas(line)) << line;
    EXPECT_FALSE(fileExists("save"));
}

TEST_F(SaveRun, noNewBlockWithinTheIdleLimitEndsTheSave) {
    setenv("BRK_SAVER_IDLE_LIMIT_MS", "300", 1);
    const std::vector<Block> blocks = completeSave(16, 0, 9);
    ShareDataServer server;
    ASSERT_TRUE(server.create());
    server.writeShareData(1, blocks[0].bytes.data(), uint32_t(blocks[0].bytes.size()));
    startSaverProcess(saverSaveParameters("idle", 16, 0));
    ASSERT_EQ(server.wait(waitLimit), 0);
    // No further block: the save writer gives up and says so.
    EXPECT_EQ(server.wait(waitLimit), 1);
    ASSERT_TRUE(waitForSaverExit());
    EXPECT_TRUE(logHas("ERROR! Timeout"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
}

TEST_F(SaveRun, aWriterKilledWhileWritingLeavesTheEarlierSaveIntactAndLoadable) {
    const std::vector<Block> first = completeSave(32, 1, 10);
    ASSERT_EQ(runSave(saverSaveParameters("slot", 32, 1), first).finalWait, 0);
    const Bytes earlier = readFile("save/slot.lvl");

    // The second save stops after the header of its file; it is killed there.
    const std::vector<Block> second = completeSave(32, 1, 11);
    {
        setenv("BRK_SAVER_WRITE_FAULT", "stall", 1);
        ShareDataServer server;
        ASSERT_TRUE(server.create());
        server.writeShareData(1, second[0].bytes.data(), uint32_t(second[0].bytes.size()));
        startSaverProcess(saverSaveParameters("slot", 32, 1));
        unsetenv("BRK_SAVER_WRITE_FAULT");
        for (size_t i = 0; i < second.size(); ++i) {
            if (i > 0)
                server.writeShareData(second[i].key, second[i].bytes.data(),
                                      uint32_t(second[i].bytes.size()));
            ASSERT_EQ(server.wait(waitLimit), 0);
        }
        server.writeEndKey();
        ASSERT_TRUE(waitForLogMessage("TEST: stall while writing"));
        EXPECT_EQ(readFile("save/slot.lvltmp").size(), 172u);
        EXPECT_EQ(killOwnSavers(), 1);
        EXPECT_TRUE(waitForSaverExit());
        // The final answer never comes.
        EXPECT_EQ(server.wait(100), 3);
    }

    EXPECT_EQ(readFile("save/slot.lvl"), earlier);
    std::vector<Block> firstMaps = first;
    firstMaps.push_back({9, gatheredUserMaps(first)});
    expectLoadsBack("save//slot.lvl", firstMaps, 32, {3, 1, 9, 105});

    // The next save of that name replaces the file and clears the half-written one.
    ASSERT_EQ(runSave(saverSaveParameters("slot", 32, 1), second).finalWait, 0);
    EXPECT_FALSE(fileExists("save/slot.lvltmp"));
    expectLoadsBack("save//slot.lvl", second, 32, {3, 4});
}

TEST_F(SaveRun, aFailingWriteNeverTakesThePlaceOfTheEarlierSave) {
    const std::vector<Block> blocks = completeSave(32, 0, 12);
    ASSERT_EQ(runSave(saverSaveParameters("disk", 32, 0), blocks).finalWait, 0);
    const Bytes earlier = readFile("save/disk.lvl");

    setenv("BRK_SAVER_WRITE_FAULT", "fail", 1);
    const SaveOutcome outcome = runSave(saverSaveParameters("disk", 32, 0), completeSave(32, 0, 13));
    EXPECT_EQ(outcome.finalWait, 1);
    EXPECT_TRUE(logHas(" good()=0 eof()=0 fail()=1 bad()=1"));
    EXPECT_TRUE(logHas("ERROR! Can't write save file"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
    EXPECT_EQ(readFile("save/disk.lvl"), earlier);
    EXPECT_FALSE(fileExists("save/disk.lvltmp"));

    // The file written whole, but its flush to the disk fails: it is not put in place.
    unsetenv("BRK_SAVER_WRITE_FAULT");
    setenv("BRK_FAULTS", "MoveFileExA:flush=1117", 1);
    const SaveOutcome unflushed = runSave(saverSaveParameters("disk", 32, 0), completeSave(32, 0, 14));
    EXPECT_EQ(unflushed.finalWait, 1);
    EXPECT_TRUE(logHas("ERROR! Can't put save file in place (error 1117)"));
    EXPECT_TRUE(logHas("SAVE FAILED"));
    EXPECT_EQ(readFile("save/disk.lvl"), earlier);
    EXPECT_FALSE(fileExists("save/disk.lvltmp"));
}
