// Block buffers, block names and the two codecs, in the test process.
#include "SaverTestSupport.h"

#include <saver/BlockBuffer.h>
#include <saver/Compression.h>
#include <saver/KeyType.h>
#include <saver/SaveLog.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace savertest;

namespace {

class BlockCompression : public ::testing::Test {
protected:
    void SetUp() override {
        closeSaveLog();
        openSaveLog();
    }
    void TearDown() override { closeSaveLog(); }
};

// Compresses a filled buffer of the data; returns the stored form.
Bytes compressed(const Bytes& data, uint32_t& stored, int& result) {
    BlockBuffer buffer("LEVEL");
    EXPECT_TRUE(buffer.create(uint32_t(data.size())));
    EXPECT_TRUE(buffer.copy(data.data(), uint32_t(data.size()), 0));
    const uint8_t* ref = nullptr;
    compressBlock(buffer, buffer.size(), stored, ref, result);
    return ref ? Bytes(ref, ref + stored) : Bytes();
}

} // namespace

TEST_F(BlockCompression, blocksBelowFiveHundredBytesAreStoredRawAndLongerOnesAsLzma) {
    for (size_t size : {size_t(0), size_t(1), size_t(499), size_t(500), size_t(501), size_t(100000)}) {
        const Bytes data = levelDocument(size, 7);
        uint32_t stored = 0;
        int result = -1;
        const Bytes form = compressed(data, stored, result);
        EXPECT_EQ(result, 0) << size;
        if (size < 500) {
            EXPECT_EQ(stored, size);
            EXPECT_EQ(form, data);
        } else {
            EXPECT_LT(stored, size);
        }
        BlockBuffer back("LEVEL");
        ASSERT_TRUE(back.create(uint32_t(size)));
        ASSERT_TRUE(back.decompress(form.data(), stored, uint32_t(size))) << size;
        EXPECT_EQ(back.state(), BlockBuffer::good);
        EXPECT_EQ(Bytes(back.data(), back.data() + size), data) << size;
    }
    EXPECT_TRUE(logHas("COMRESS CANCEL, BUFFER TO SMALL, ONLY COPY!"));
    EXPECT_TRUE(logHas("DECOMRESS CANCEL, BUFFER TO SMALL, ONLY COPY!"));
}

TEST_F(BlockCompression, dictionaryIsAQuarterOfTheBlockWithinFourKibAndFourMib) {
    const std::pair<uint32_t, uint32_t> cases[] = {{500, 4096},        {16383, 4096},   {16384, 4096},
                                                   {16388, 4097},      {100000, 25000}, {16777216, 4194304},
                                                   {58720248, 4194304}};
    for (const auto& [size, dictionary] : cases)
        EXPECT_EQ(lzmaDictionarySize(size), dictionary) << size;
}

TEST_F(BlockCompression, aBlockThatDoesNotCompressFailsWithTheEncodersCode) {
    uint32_t stored = 99;
    int result = 0;
    compressed(noise(1000, 3), stored, result);
    EXPECT_EQ(stored, 0u);
    EXPECT_NE(result, 0);
    EXPECT_TRUE(
        logHas("Compressed finish LEVEL, data compressed (1000 -> 0), result " + std::to_string(result)));
}

TEST_F(BlockCompression, keysHaveTheirDisplayNames) {
    const std::pair<KeyType, const char*> names[] = {{0, "DATA INIT"},       {1, "INFO"},
                                                     {2, "PICTURE"},         {3, "LEVEL"},
                                                     {4, "FISHES"},          {5, "ROADS"},
                                                     {6, "STONE ROADS"},     {7, "HEIGHTS"},
                                                     {8, "TEXTURES"},        {9, "USER MAP0"},
                                                     {18, "USER MAP9"},      {19, "USER MAP10"},
                                                     {20, "UNKNOWN"},        {99, "UNKNOWN"},
                                                     {100, "DATA_END"},      {101, "ORE DEPOSITS"},
                                                     {102, "CLAY DEPOSITS"}, {103, "STONE DEPOSITS"},
                                                     {104, "HEADER"},        {105, "STATISTICS"},
                                                     {106, "UNKNOWN"}};
    for (const auto& [key, name] : names)
        EXPECT_EQ(blockName(key), name) << key;
}

TEST_F(BlockCompression, bufferOperationsRefuseWhatDoesNotFit) {
    BlockBuffer buffer("FISHES");
    EXPECT_EQ(buffer.state(), BlockBuffer::failed);
    const Bytes ten = pattern(10, 1);
    EXPECT_FALSE(buffer.copy(ten.data(), 10, 0));
    EXPECT_TRUE(logHas("ERROR! Buffer [FISHES] is NULL"));

    ASSERT_TRUE(buffer.create(100));
    EXPECT_EQ(buffer.state(), BlockBuffer::failed); // created, not yet filled
    EXPECT_TRUE(buffer.copy(ten.data(), 10, 90));
    EXPECT_EQ(buffer.state(), BlockBuffer::good);
    EXPECT_FALSE(buffer.copy(ten.data(), 10, 95));
    EXPECT_EQ(buffer.state(), BlockBuffer::failed);
    EXPECT_FALSE(buffer.copy(ten.data(), 10, 0xFFFFFFFA)); // offset + length past 32 bits
    EXPECT_TRUE(logHas("Buffer [FISHES] create array with size: 100"));
    EXPECT_TRUE(logHas("Buffer [FISHES] start copy: len 10, offset 95"));
    EXPECT_TRUE(logHas("Buffer [FISHES] copy error, buffer is too small"));

    std::istringstream stream(std::string(200, 'x'));
    EXPECT_FALSE(buffer.read(stream, 101));
    EXPECT_TRUE(logHas("Buffer [FISHES] read error, buffer is too small"));
    EXPECT_TRUE(buffer.read(stream, 100));
    EXPECT_EQ(buffer.data()[99], 'x');
}

TEST_F(BlockCompression, damagedStoredFormsFailToDecompressWithoutReadingPastThem) {
    const Bytes data = levelDocument(20000, 5);
    uint32_t stored = 0;
    int result = 0;
    const Bytes form = compressed(data, stored, result);
    ASSERT_EQ(result, 0);
    ASSERT_GT(form.size(), 100u);

    struct Case {
        const char* what;
        Bytes form;
        uint32_t stored;
        uint32_t length;
    };
    Bytes flipped = form;
    flipped[form.size() / 2] ^= 0x10;
    Bytes flippedLast = form;
    flippedLast[stored - 1] ^= 0x01;
    Bytes badProperties = form;
    badProperties[0] = 0xFF;
    const Bytes raw600 = levelDocument(600, 2);
    const Case cases[] = {
        {"a bit flipped in the stream", flipped, stored, 20000},
        {"a bit flipped in the last byte", flippedLast, stored, 20000},
        {"impossible property bytes", badProperties, stored, 20000},
        {"the stream cut short", form, stored - 40, 20000},
        {"an unpacked length that is too long", form, stored, 20001},
        {"an unpacked length that is too short", form, stored, 19999},
        {"stored shorter than the property bytes", form, 4, 20000},
        {"600 raw bytes, which a load decodes as LZMA", raw600, 600, 600},
    };
    for (const Case& c : cases) {
        // Exactly the stored bytes, so that a read past them shows under AddressSanitizer.
        const Bytes exact(c.form.begin(), c.form.begin() + std::min<size_t>(c.stored, c.form.size()));
        BlockBuffer buffer("LEVEL");
        ASSERT_TRUE(buffer.create(c.length));
        EXPECT_FALSE(buffer.decompress(exact.data(), c.stored, c.length)) << c.what;
        EXPECT_EQ(buffer.state(), BlockBuffer::failed) << c.what;
    }
    EXPECT_TRUE(logHas("ERROR! Buffer [LEVEL] can't decompress"));

    const Bytes small = levelDocument(400, 9);
    BlockBuffer copy("STATISTICS");
    ASSERT_TRUE(copy.create(400));
    EXPECT_TRUE(copy.decompress(small.data(), 400, 400));
    EXPECT_EQ(Bytes(copy.data(), copy.data() + 400), small);
}
