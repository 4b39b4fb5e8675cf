// The save writer's side of the channel: opening the game's named objects.
#include <saver/ShareDataClient.h>

#include <game/save/SaverLink.h>

#include <plat/win.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The game's objects, made by the test.
struct GameSide {
    explicit GameSide(uint32_t bytes)
        : process(CreateEventW(nullptr, FALSE, FALSE, SaverLink::processEventName)),
          termination(CreateEventW(nullptr, FALSE, FALSE, SaverLink::terminateEventName)),
          mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes,
                                     SaverLink::mappingName)) {}
    ~GameSide() {
        CloseHandle(process);
        CloseHandle(termination);
        CloseHandle(mapping);
    }
    GameSide(const GameSide&) = delete;
    GameSide& operator=(const GameSide&) = delete;
    HANDLE process, termination, mapping;
};

TEST(ShareDataClient, OpensAMappingOfTheLinkSizeAndRefusesASmallerOne) {
    {
        GameSide game(65536);
        ASSERT_NE(game.mapping, nullptr);
        ShareDataClient client;
        EXPECT_FALSE(
            client.open(SaverLink::mappingName, SaverLink::processEventName, SaverLink::terminateEventName));
        EXPECT_EQ(client.error, "function: MapViewOfFile, error: 87");
        EXPECT_EQ(client.view, nullptr);
    }
    GameSide game(SaverLink::mappingSize);
    ASSERT_NE(game.mapping, nullptr);
    ShareDataClient client;
    ASSERT_TRUE(
        client.open(SaverLink::mappingName, SaverLink::processEventName, SaverLink::terminateEventName))
        << client.error;
    client.writeWord(SaverLink::mappingSize - 4, 7);
    EXPECT_EQ(client.readWord(SaverLink::mappingSize - 4), 7u);
}

} // namespace
