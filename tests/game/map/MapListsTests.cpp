// The map's list operations and its container allocator.
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <game/map/GameMap.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace QNL;

namespace {

struct MapListsItem {
    explicit MapListsItem(uint32_t id, int* count = nullptr) : uid(id), deletions(count) {}
    uint32_t uid;
    int* deletions;
    uint32_t getUID() const { return uid; }
    virtual ~MapListsItem() {
        if (deletions)
            ++*deletions;
    }
};

std::vector<std::shared_ptr<MapListsItem>> mapListsItems(std::initializer_list<uint32_t> uids) {
    std::vector<std::shared_ptr<MapListsItem>> out;
    for (uint32_t uid : uids)
        out.push_back(std::make_shared<MapListsItem>(uid));
    return out;
}

std::vector<uint32_t> mapListsUids(const std::vector<std::shared_ptr<MapListsItem>>& list) {
    std::vector<uint32_t> out;
    for (const auto& item : list)
        out.push_back(item->getUID());
    return out;
}

TEST(MapLists, removeObjectsByUidTakesOneEntryPerUidAndEmptiesTheQueue) {
    struct Case {
        std::vector<uint32_t> queue;
        std::vector<uint32_t> left;
    };
    const Case cases[] = {
        {{9}, {3, 5, 5, 7}},    // a UID that no object has
        {{5, 5}, {3, 7}},       // listed twice: removed once
        {{3, 7}, {5, 5}},       // the first of two equal UIDs goes, order kept
        {{}, {3, 5, 5, 7}},
    };
    for (const Case& c : cases) {
        auto list = mapListsItems({3, 5, 5, 7});
        std::vector<uint32_t> queue = c.queue;
        removeObjectsByUID(queue, list);
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(mapListsUids(list), c.left);
    }
}

TEST(MapLists, deleteAllObjectsDeletesEveryOwnedObject) {
    int deletions = 0;
    std::vector<MapListsItem*> owned{new MapListsItem(1, &deletions), nullptr, new MapListsItem(2, &deletions)};
    deleteAllObjects(owned);
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(owned.empty());
}

TEST(MapLists, aContainerWithoutStorageEndsTheProgramInOrder) {
    ObjectList<MapListsItem> list;
    list.reserve(4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list.data()) % 16, 0u);
    EXPECT_EXIT(
        {
            openLogFile();
            AlignedContainerAllocator<std::shared_ptr<MapListsItem>> allocator;
            allocator.allocate(size_t(1) << 58);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(testsupport::logContains("allocate caught: [bad allocation]"));
    EXPECT_TRUE(testsupport::logHas("Out of memory for a map container"));
}

} // namespace
