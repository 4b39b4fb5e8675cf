// The save-file header record and its reader.
#include <game/save/SaveFileHeader.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace {

std::string fileOf(const SaveFileHeader& header, size_t length) {
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.resize(length, '\0');
    return bytes;
}

// A header whose used offsets all lie at 100 (inside any file of at least 172 bytes).
SaveFileHeader headerOfVersion(uint32_t version) {
    SaveFileHeader header;
    header.init();
    header.version = version;
    for (SaveBlockEntry* entry :
         {&header.level, &header.fishes, &header.roads, &header.stoneRoads, &header.heights, &header.textures,
          &header.oreDeposits, &header.clayDeposits, &header.stoneDeposits, &header.userMaps,
          &header.statistics})
        *entry = {100, 10, 10};
    header.pictureOffset = 100;
    header.infoOffset = 100;
    return header;
}

} // namespace

TEST(SaveFileHeader, initGivesVersionTenAndEveryOtherByteZero) {
    SaveFileHeader header;
    std::memset(&header, 0xAB, sizeof header);
    header.init();
    EXPECT_EQ(header.version, 10u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    for (size_t i = 4; i < sizeof header; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(SaveFileHeader, readerAcceptsOrRefusesFilesByLengthVersionAndOffsets) {
    struct Case {
        const char* what;
        uint32_t version;
        size_t fileLength;
        std::function<void(SaveFileHeader&)> damage;
        bool accepted;
        uint8_t valid;
    };
    const auto none = [](SaveFileHeader&) {};
    const Case cases[] = {
        {"171 bytes", 10, 171, none, false, 0},
        {"exactly 172 bytes", 10, 172, none, true, 1},
        {"version 3", 3, 400, none, false, 0},
        {"version 11", 11, 400, none, false, 0},
        {"version 4", 4, 400, none, true, 1},
        {"offset equal to the length", 10, 400, [](SaveFileHeader& h) { h.heights.offset = 400; }, false, 1},
        {"picture past the end", 10, 400, [](SaveFileHeader& h) { h.pictureOffset = 401; }, false, 1},
        {"stone roads past the end", 10, 400, [](SaveFileHeader& h) { h.stoneRoads.offset = 4000; }, false,
         1},
        {"empty user maps past the end", 10, 400,
         [](SaveFileHeader& h) {
             h.userMaps = {5000, 0, 0};
         },
         true, 1},
        {"user maps past the end", 10, 400,
         [](SaveFileHeader& h) {
             h.userMaps = {5000, 1, 1};
         },
         false, 1},
        {"empty statistics past the end", 10, 400,
         [](SaveFileHeader& h) {
             h.statistics = {5000, 0, 0};
         },
         true, 1},
        {"statistics past the end", 10, 400,
         [](SaveFileHeader& h) {
             h.statistics = {5000, 5, 5};
         },
         false, 1},
        {"ore deposits past the end, empty", 10, 400,
         [](SaveFileHeader& h) {
             h.oreDeposits = {5000, 0, 0};
         },
         true, 1},
        {"ore deposits past the end", 10, 400,
         [](SaveFileHeader& h) {
             h.oreDeposits = {5000, 5, 5};
         },
         false, 1},
        {"clay deposits past the end, version 4", 4, 400,
         [](SaveFileHeader& h) { h.clayDeposits.offset = 5000; }, false, 1},
        {"clay deposits past the end, version 5", 5, 400,
         [](SaveFileHeader& h) { h.clayDeposits.offset = 5000; }, true, 1},
        {"statistics past the end, version 6", 6, 400,
         [](SaveFileHeader& h) {
             h.statistics = {5000, 5, 5};
         },
         true, 1},
        {"stored lengths are not checked", 10, 400,
         [](SaveFileHeader& h) { h.level.storedSize = 0xFFFFFFFF; }, true, 1},
    };
    for (const Case& c : cases) {
        SaveFileHeader written = headerOfVersion(c.version);
        c.damage(written);
        std::istringstream file(fileOf(written, c.fileLength));
        SaveFileHeader read;
        read.init();
        EXPECT_EQ(read.read(file), c.accepted) << c.what;
        if (c.fileLength >= SaveFileHeader::size) {
            EXPECT_EQ(read.valid, c.valid) << c.what;
        }
    }
}

TEST(SaveFileHeader, olderVersionsLeaveTheBlocksTheyLackAsInitialised) {
    SaveFileHeader written = headerOfVersion(5);
    std::istringstream file(fileOf(written, 400));
    SaveFileHeader read;
    read.init();
    ASSERT_TRUE(read.read(file));
    EXPECT_EQ(read.roads.offset, 100u);
    EXPECT_EQ(read.stoneDeposits.unpackedSize, 10u);
    EXPECT_EQ(read.userMaps.offset, 0u);
    EXPECT_EQ(read.userMaps.unpackedSize, 0u);
    EXPECT_EQ(read.statistics.unpackedSize, 0u);

    SaveFileHeader seven = headerOfVersion(7);
    std::istringstream file7(fileOf(seven, 400));
    read.init();
    ASSERT_TRUE(read.read(file7));
    EXPECT_EQ(read.statistics.unpackedSize, 10u);
    EXPECT_EQ(std::memcmp(&read, &seven, offsetof(SaveFileHeader, valid)), 0);
}

TEST(SaveFileHeader, readerStartsFromTheBeginningWhereverTheStreamStands) {
    SaveFileHeader written = headerOfVersion(10);
    written.landSize = 256;
    std::istringstream file(fileOf(written, 400));
    file.seekg(300);
    SaveFileHeader read;
    read.init();
    ASSERT_TRUE(read.read(file));
    EXPECT_EQ(read.landSize, 256u);
    EXPECT_EQ(read.valid, 1);
}
