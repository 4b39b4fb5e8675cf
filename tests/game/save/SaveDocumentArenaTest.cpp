// The save document's memory and number texts: a document built in the arena reads exactly
// as one built on the usual memory, documents still held keep their memory, and floats are
// written in the "%.9g" form the loaders read.
#include "game/save/SaveDocumentArena.h"
#include "game/save/XmlNumbers.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

using namespace QNL;

namespace {

// A document of many elements, attributes and one long text (a piece of its own).
void fill(pugi::xml_document& document, int tag) {
    pugi::xml_node section = document.append_child("res_grid").append_child("res");
    section.append_attribute("n") = ("pine" + std::to_string(tag)).c_str();
    for (int i = 0; i < 3000; ++i) {
        pugi::xml_node entry = section.append_child("r");
        setFloatAttribute(entry.append_attribute("x"), static_cast<float>(i) * 0.37f + static_cast<float>(tag));
        entry.append_attribute("u") = static_cast<unsigned>(i * 7 + tag);
    }
    document.append_child("logs").append_attribute("text") = std::string(100000, static_cast<char>('a' + tag)).c_str();
}

std::string text(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "\t", pugi::format_default, pugi::encoding_utf16_le);
    return out.str();
}

std::string plainText(int tag) {
    pugi::xml_document document;
    fill(document, tag);
    return text(document);
}

TEST(SaveDocumentArena, documentsReadAsOnesBuiltOnTheUsualMemory) {
    const std::string expected = plainText(1);
    for (int round = 0; round < 3; ++round) {
        SaveDocumentArena arena;
        ASSERT_TRUE(arena.isOpen());
        pugi::xml_document document;
        fill(document, 1);
        EXPECT_GT(SaveDocumentArena::bytesInUse(), 100000u);
        EXPECT_EQ(text(document), expected) << round;
    }
    // Everything went back: the next arena starts the range over.
    EXPECT_EQ(SaveDocumentArena::bytesInUse(), 0u);
}

TEST(SaveDocumentArena, aDocumentStillHeldKeepsItsMemory) {
    const std::string first = plainText(2);
    const std::string second = plainText(3);
    auto held = std::make_unique<pugi::xml_document>();
    {
        SaveDocumentArena arena;
        fill(*held, 2);
    }
    {
        // Built after it, in the same range: the held document must stay as it was.
        SaveDocumentArena arena;
        pugi::xml_document document;
        fill(document, 3);
        EXPECT_EQ(text(document), second);
    }
    EXPECT_EQ(text(*held), first);
    // Released on another thread, as a save's blocks are.
    std::thread([&held] { held.reset(); }).join();
    {
        SaveDocumentArena arena;
    }
    EXPECT_EQ(SaveDocumentArena::bytesInUse(), 0u);
}

TEST(SaveDocumentArena, aSecondArenaAndOtherThreadsUseTheUsualMemory) {
    const std::string expected = plainText(4);
    SaveDocumentArena arena;
    ASSERT_TRUE(arena.isOpen());
    pugi::xml_document outside;
    std::thread([&] {
        SaveDocumentArena second;
        EXPECT_FALSE(second.isOpen());
        fill(outside, 4);
    }).join();
    EXPECT_EQ(SaveDocumentArena::bytesInUse(), 0u);
    EXPECT_EQ(text(outside), expected);
}

std::atomic<int> outsideAllocations{0};
std::atomic<int> outsideReleases{0};

void* countingAllocate(size_t size) {
    ++outsideAllocations;
    return std::malloc(size);
}

void countingDeallocate(void* memory) {
    ++outsideReleases;
    std::free(memory);
}

TEST(SaveDocumentArenaDeathTest, memoryOutsideTheRangeGoesThroughTheFunctionsInstalledBefore) {
    // A process of its own, as the game's: its memory functions come before any arena.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            pugi::set_memory_management_functions(countingAllocate, countingDeallocate);
            auto before = std::make_unique<pugi::xml_document>();
            fill(*before, 5);
            const int made = outsideAllocations;
            {
                SaveDocumentArena arena;
                pugi::xml_document document;
                fill(document, 5);
            }
            const bool arenaOnly = outsideAllocations == made && outsideReleases == 0;
            // Made before the arena, released after it: through the program's function.
            before.reset();
            std::exit(made > 0 && arenaOnly && outsideReleases == made ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SaveDocumentArenaDeathTest, preparedAtTheEntryNoArenaChangesTheMemoryFunctionsLater) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            pugi::set_memory_management_functions(countingAllocate, countingDeallocate);
            SaveDocumentArena::prepare();
            const pugi::allocation_function prepared = pugi::get_memory_allocation_function();
            bool unchanged = prepared != countingAllocate;
            {
                SaveDocumentArena arena;
                pugi::xml_document document;
                fill(document, 6);
                unchanged = unchanged && arena.isOpen() && pugi::get_memory_allocation_function() == prepared;
            }
            SaveDocumentArena::prepare();
            unchanged = unchanged && pugi::get_memory_allocation_function() == prepared;
            std::exit(unchanged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(XmlNumbers, floatsAreWrittenAsPrintfWritesThem) {
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            0.1f,
                            -3.25e-7f,
                            512.400024f,
                            123456789.0f,
                            1e9f,
                            1e-5f,
                            1e-4f,
                            16777217.0f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::nanf(""),
                            -std::nanf("")};
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("p");
    for (const float value : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.9g", static_cast<double>(value));
        setFloatAttribute(node.append_attribute("v"), value);
        EXPECT_STREQ(node.last_attribute().value(), expected);
        EXPECT_STREQ(FloatText(value).text, expected);
    }
    for (int i = 0; i < 100000; ++i) {
        const float value = static_cast<float>(i) * 0.37f - 1000.0f + static_cast<float>(i % 17) / 3.0f;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.9g", static_cast<double>(value));
        ASSERT_STREQ(FloatText(value).text, expected) << i;
    }
}

} // namespace
