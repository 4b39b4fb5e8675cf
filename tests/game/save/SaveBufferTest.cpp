// The level XML buffer and its writer: documents go straight into the buffer, every writer
// starts at its beginning, and a piece that would fill its last byte is reported, not fatal.
#include "game/save/ShareDataServer.h"
#include "game/save/XmlMemoryWriter.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <plat/win.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace QNL;

namespace {

std::string written(const xml_memory_writer& writer) {
    return std::string(reinterpret_cast<const char*>(writer.buffer), writer.written);
}

TEST(XmlMemoryWriter, aDocumentIsSerialisedIntoTheLevelBuffer) {
    pugi::xml_document document;
    document.append_child("level").append_attribute("master_uid") = 42;
    xml_memory_writer writer;
    EXPECT_EQ(writer.buffer, levelXmlBuffer);
    EXPECT_EQ(writer.capacity, 57671680u);
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(written(writer), "<level master_uid=\"42\"/>");

    // The next writer starts again at the beginning.
    pugi::xml_document other;
    other.append_child("s");
    xml_memory_writer second;
    EXPECT_EQ(second.written, 0u);
    other.save(second, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(written(second), "<s/>");
}

TEST(XmlMemoryWriter, aPieceUpToTheLastButOneByteFits) {
    xml_memory_writer writer;
    writer.written = writer.capacity - 3;
    writer.write("ab", 2);
    EXPECT_EQ(writer.written, writer.capacity - 1);
    EXPECT_EQ(levelXmlBuffer[writer.capacity - 2], 'b');
    writer.write("", 0);
    EXPECT_EQ(writer.written, writer.capacity - 1);
}

TEST(XmlMemoryWriter, aPieceThatWouldFillTheBufferIsReportedAndTheGameGoesOn) {
    const struct {
        uint32_t current;
        size_t size;
        const char* message;
    } cases[] = {
        {57671679u, 1, "No more memory for XML (allocated: 57671680, current: 57671679, write: 1)"},
        {0u, 57671680u, "No more memory for XML (allocated: 57671680, current: 0, write: 57671680)"},
    };
    openLogFile();
    for (const auto& c : cases) {
        xml_memory_writer writer;
        writer.written = c.current;
        std::vector<char> data(c.size, 'x');
        writer.write(data.data(), c.size);
        EXPECT_TRUE(writer.overflowed);
        EXPECT_EQ(writer.written, c.current);
        // Later pieces are dropped without another line, even small ones that would fit.
        writer.write("a", 1);
        EXPECT_EQ(writer.written, c.current);
        EXPECT_TRUE(testsupport::logHas(c.message)) << c.message;
    }
    const std::vector<std::string> messages = testsupport::logMessages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.rfind("No more memory for XML", 0) == 0; }),
              2);
}

TEST(CheckedCopy, copiesInARowAndReadsWords) {
    uint8_t region[16] = {};
    const uint32_t size = 5;
    uint8_t* at = checkedCopy(region + 4, &size, 4);
    at = checkedCopy(at, "abcde", 5);
    EXPECT_EQ(at, region + 13);
    EXPECT_EQ(checkedCopy(at, "zz", 0), at);
    EXPECT_EQ(region[13], 0);
    uint32_t word = 0;
    EXPECT_EQ(checkedReadWord(&word, region + 4), region + 8);
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(region + 8), 5), "abcde");
}

TEST(CheckedCopy, aNullPointerStopsTheProgram) {
    uint8_t byte = 0;
    EXPECT_EXIT(checkedCopy(nullptr, &byte, 1), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(checkedCopy(&byte, nullptr, 1), testing::KilledBySignal(SIGABRT), "");
    uint32_t word = 0;
    EXPECT_EXIT(checkedReadWord(&word, nullptr), testing::KilledBySignal(SIGABRT), "");
}

// The writer's length words are checked against the mapping before anything is read or
// written past it: a block that does not fit is no answer, or is not placed.
TEST(ShareDataServer, lengthsBeyondTheMappingAreRefusedBothWays) {
    openLogFile();
    ShareDataServer server;
    ASSERT_TRUE(server.create()) << server.error;
    HANDLE process = OpenEventW(EVENT_ALL_ACCESS, FALSE, SaverLink::processEventName);
    ASSERT_NE(process, nullptr);
    auto* view = static_cast<uint8_t*>(server.view);
    const uint32_t room = SaverLink::mappingSize - SaverLink::loadDataOffset;
    const struct {
        uint32_t length;
        bool answered;
    } answers[] = {{0, true}, {room, true}, {room + 1, false}, {0xFFFFFFFFu, false}};
    for (const auto& a : answers) {
        std::memcpy(view + SaverLink::loadLengthOffset, &a.length, 4);
        // The writer's answer is already there when the game waits for it.
        SetEvent(process);
        uint32_t size = 7;
        const uint8_t* block = server.requestBlock(5, size, 0);
        EXPECT_EQ(block != nullptr, a.answered) << a.length;
        EXPECT_EQ(size, a.answered ? a.length : 0u) << a.length;
    }
    EXPECT_TRUE(testsupport::logHas("ERROR! key[5] answered 4294967295 bytes"));

    const std::vector<uint8_t> data(SaverLink::mappingSize - SaverLink::saveDataOffset + 1, 0xAB);
    const uint32_t none = 0;
    std::memcpy(view + SaverLink::saveKeyOffset, &none, 4);
    EXPECT_FALSE(server.writeShareData(9, data.data(), static_cast<uint32_t>(data.size())));
    uint32_t key = 1;
    std::memcpy(&key, view + SaverLink::saveKeyOffset, 4);
    EXPECT_EQ(key, 0u) << "nothing placed";
    EXPECT_TRUE(server.writeShareData(9, data.data(), static_cast<uint32_t>(data.size() - 1)));
    std::memcpy(&key, view + SaverLink::saveKeyOffset, 4);
    EXPECT_EQ(key, 9u);
    EXPECT_EQ(view[SaverLink::mappingSize - 1], 0xAB);
    CloseHandle(process);
}

} // namespace
