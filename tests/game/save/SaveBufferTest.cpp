// The level XML buffer and its writer: documents go straight into the buffer, every writer
// starts at its beginning, and a piece that would fill its last byte stops the program.
#include "game/save/XmlMemoryWriter.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <csignal>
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

TEST(XmlMemoryWriter, aPieceThatWouldFillTheBufferStopsTheProgram) {
    const struct {
        uint32_t current;
        size_t size;
        const char* message;
    } cases[] = {
        {57671679u, 1, "No more memory for XML (allocated: 57671680, current: 57671679, write: 1)"},
        {0u, 57671680u, "No more memory for XML (allocated: 57671680, current: 0, write: 57671680)"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                openLogFile();
                xml_memory_writer writer;
                writer.written = c.current;
                std::vector<char> data(c.size, 'x');
                writer.write(data.data(), c.size);
            },
            testing::KilledBySignal(SIGABRT), "");
        const std::vector<std::string> messages = testsupport::logMessages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), c.message);
    }
}

} // namespace
