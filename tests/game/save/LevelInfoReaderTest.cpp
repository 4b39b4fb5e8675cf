// The save list's reader of a save's information block and picture, on damaged headers.
#include "game/save/SaveFileHeader.h"
#include "game/save/LevelInfoReader.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

using namespace QNL;

// A version-10 save of the header, an 8-byte picture and an INFO document, the header's
// words then changed by the case.
std::string levelInfoFile(uint32_t pictureSize, uint32_t infoSize, size_t cut) {
    const std::u16string xml = u"<info previewW=\"2\" previewH=\"1\" city_name=\"x\"/>";
    const std::string info(reinterpret_cast<const char*>(xml.data()), xml.size() * 2);
    SaveFileHeader header{};
    header.init();
    header.pictureOffset = SaveFileHeader::size;
    header.pictureSize = pictureSize;
    header.infoOffset = SaveFileHeader::size + 8;
    header.infoSize = infoSize == 0 ? static_cast<uint32_t>(info.size()) : infoSize;
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file += "abcdefgh" + info;
    if (cut)
        file.resize(file.size() - cut);
    return file;
}

TEST(LevelInfoReaderSizes, blocksThatDoNotFitTheFileAreNeverAllocatedNorParsed) {
    const struct {
        const char* name;
        uint32_t pictureSize, infoSize;
        size_t cut;
        bool parsed, picture;
        const char* log;
    } cases[] = {
        {"whole", 8, 0, 0, true, true, nullptr},
        // As the fuzzer's 173-byte save: a picture of 4,294,967,165 bytes.
        {"picture of 4 GB", 4294967165u, 0, 0, true, false,
         "LevelInfoReader: picture block of 4294967165 bytes at 172 does not fit the file of 274 bytes"},
        {"picture one byte past the end", 103, 0, 0, true, false,
         "LevelInfoReader: picture block of 103 bytes at 172 does not fit the file of 274 bytes"},
        {"information of 4 GB", 8, 4278190462u, 0, false, true,
         "LevelInfoReader: info block of 4278190462 bytes at 180 does not fit the file of 274 bytes"},
        // The document's last bytes are cut: its size then reaches past the file's end, whose
        // unwritten rest is never parsed.
        {"information cut short", 8, 0, 3, false, true,
         "LevelInfoReader: info block of 94 bytes at 180 does not fit the file of 271 bytes"},
    };
    openLogFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("sizes.lvl", std::ios::binary | std::ios::trunc) << levelInfoFile(c.pictureSize, c.infoSize, c.cut);
        LevelInfoReader reader;
        uint8_t* picture = new uint8_t[4];
        EXPECT_EQ(reader.loadFileLevelInfo(L"sizes.lvl", &picture), c.parsed);
        EXPECT_EQ(picture != nullptr, c.picture);
        EXPECT_EQ(reader.pictureBytes, c.picture ? 8u : 0u);
        if (c.parsed) {
            EXPECT_STREQ(reader.doc.child("info").attribute("city_name").value(), "x");
        }
        if (c.log) {
            EXPECT_TRUE(testsupport::logHas(c.log));
        }
        EXPECT_FALSE(testsupport::logHas("bad_alloc caught"));
        delete[] picture;
    }
}

} // namespace
