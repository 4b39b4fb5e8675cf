// Resource storage: counts, capacity, reservations, notification, the changed flag, the cached
// script values and the node "strg".
#include "WorldTestSupport.h"

#include <game/world/ResourceStorage.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

using namespace QNL;

namespace {

// A storage without a script peer.
class StorageUnderTest : public ResourceStorage {
public:
    StorageUnderTest() : ResourceStorage(0, "") {}
};

// Takes only wood.
class WoodOnlyStorage : public ResourceStorage {
public:
    WoodOnlyStorage() : ResourceStorage(0, "") {}
    bool acceptResourceType(const std::string& name) const override { return name == "wood"; }
};

// Keeps a count of its own in step with deposits, as living objects and buildings do.
class CountingStorage : public ResourceStorage {
public:
    CountingStorage() : ResourceStorage(0, "") {}
    bool deposit(const ResourceList& list) override {
        const bool done = ResourceStorage::deposit(list);
        if (done)
            ++ownDeposits;
        return done;
    }
    bool depositReserved(const ResourceList& list) override {
        ++ownDeposits;
        return ResourceStorage::depositReserved(list);
    }
    int ownDeposits = 0;
};

class StorageTestNotified {
public:
    void onChange(ResourceList& amounts) { seen.push_back(amounts); }
    std::vector<ResourceList> seen;
};

TEST(ResourceStorage, aNewStorageIsEmptyWithTheLargestCapacity) {
    StorageUnderTest s;
    EXPECT_EQ(s.getCapacity(), 2147483647u);
    EXPECT_TRUE(s.isStorageEmpty());
    EXPECT_EQ(s.getFirstResource(), "");
    EXPECT_EQ(s.getFreeSpace(), 2147483647);
    EXPECT_FALSE(s.isChanged());
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("o");
    s.save(node);
    EXPECT_EQ(worldtest::toText(node), "<o/>");
}

TEST(ResourceStorage, depositsAreTestedAgainstCapacityAndPutReservations) {
    struct Case {
        uint32_t capacity;
        int32_t putReservation;
        bool accepted;
    };
    const Case cases[] = {
        {10, 0, false}, // 6 + 5 > 10
        {11, 0, true},
        {14, 3, true},  // 6 + 5 + 3 = 14
        {13, 3, false},
        {11, -3, true}, // a negative reservation lowers no demand
        {10, -3, false},
    };
    for (const Case& c : cases) {
        StorageUnderTest s;
        s.setCapacity(c.capacity);
        s.setResourceCount("stone", 6);
        s.appendPutReservation("stone", c.putReservation);
        EXPECT_EQ(s.deposit({{"wood", 5}}), c.accepted) << c.capacity << " " << c.putReservation;
        EXPECT_EQ(s.getResourceCount("wood"), c.accepted ? 5u : 0u);
        EXPECT_EQ(s.getResourceCount("stone"), 6u);
    }
}

TEST(ResourceStorage, countsNearTheTopOfTheirRangeNeitherMakeRoomNorWrapRound) {
    constexpr unsigned top = 4294967295u;
    struct Case {
        uint32_t capacity;
        unsigned stored; // of "stone"
        ResourceList asked;
        bool accepted;
        unsigned storedAfter; // of "stone" after depositReserved of the same list
    };
    const Case cases[] = {
        {2147483647u, top, {{"wood", 1}}, false, top},       // a loaded pile at the top
        {2147483647u, 1, {{"stone", top}}, false, top},      // a script's huge count
        {top, 0, {{"stone", top}, {"wood", 1}}, false, top}, // two that sum past the top
        {top, 2147483648u, {{"stone", 2147483648u}}, false, top},
        {top, 2147483647u, {{"stone", 2147483648u}}, true, top}, // exactly the top
        {10, 4, {{"stone", 6}}, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.stored));
        StorageUnderTest s;
        s.setCapacity(c.capacity);
        s.setResourceCount("stone", c.stored);
        EXPECT_EQ(s.canDeposit(c.asked), c.accepted);
        EXPECT_EQ(s.deposit(c.asked), c.accepted);
        const unsigned afterDeposit = s.getResourceCount("stone");
        EXPECT_GE(afterDeposit, c.stored) << "a deposit never lowers a count";
        StorageUnderTest reserved;
        reserved.setResourceCount("stone", c.stored);
        EXPECT_TRUE(reserved.depositReserved(c.asked));
        EXPECT_EQ(reserved.getResourceCount("stone"), c.storedAfter);
    }
}

TEST(ResourceStorage, sumsOfHugeCountsStopAtTheEndsOfTheirRange) {
    worldtest::useTestConfig();
    struct Case {
        const char* what;
        unsigned bread, wood; // weights 1 and 2; bread feeds 2, wood warms 3
        uint32_t capacity;
        int weight;
        unsigned volume;
        int freeSpace;
        int food, warm;
    };
    const Case cases[] = {
        {"small", 5, 2, 20, 9, 7, 13, 10, 6},
        {"over the capacity", 20, 5, 10, 30, 25, -15, 40, 15},
        {"bread near the top", 3000000000u, 0, 2147483647u, 2147483647, 3000000000u, -852516353, 2147483647, 0},
        {"both near the top", 3000000000u, 3000000000u, 4294967295u, 2147483647, 4294967295u, 0, 2147483647,
         2147483647},
        {"the largest capacity, empty", 0, 0, 4294967295u, 0, 0, 2147483647, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StorageUnderTest s;
        s.setCapacity(c.capacity);
        s.setResourceCount("bread", c.bread);
        s.setResourceCount("wood", c.wood);
        EXPECT_EQ(s.getResourcesWeight(), c.weight);
        EXPECT_EQ(s.getResourcesVolume(), c.volume);
        EXPECT_EQ(s.getFreeSpace(), c.freeSpace);
        int food = -1, warm = -1;
        s.getFoodAndWarm(food, warm);
        EXPECT_EQ(food, c.food);
        EXPECT_EQ(warm, c.warm);
    }
    // Reservations added up past either end stay at it.
    StorageUnderTest s;
    for (int i = 0; i < 2; ++i) {
        s.appendPutReservation("wood", 2147483647);
        s.appendPickReservation("wood", -2147483647 - 1);
    }
    EXPECT_EQ(s.getPutReservation("wood"), 2147483647);
    EXPECT_EQ(s.getPickReservation("wood"), -2147483647 - 1);
}

TEST(ResourceStorage, freeSpaceCountsEveryPutReservation) {
    StorageUnderTest s;
    s.setCapacity(20);
    s.setResourceCount("wood", 4);
    EXPECT_EQ(s.getFreeSpace(), 16);
    s.appendPutReservation("wood", -3);
    EXPECT_EQ(s.getFreeSpace(), 19);
    s.appendPutReservation("stone", 10);
    EXPECT_EQ(s.getFreeSpace(), 9);
    EXPECT_TRUE(s.havePutReservationResources());
    s.appendPutReservation("stone", -10);
    s.appendPutReservation("wood", 3);
    EXPECT_FALSE(s.havePutReservationResources());
    EXPECT_EQ(s.getPutReservationResources(), (ReservationList{{"stone", 0}, {"wood", 0}}));
}

TEST(ResourceStorage, retrieveIsAllOrNothingAndKeepsEmptiedEntries) {
    StorageUnderTest s;
    s.setResourceCount("wood", 5);
    EXPECT_FALSE(s.canRetrieve({{"wood", 2}, {"stone", 1}}));
    EXPECT_FALSE(s.retrieve({{"wood", 2}, {"stone", 1}}));
    EXPECT_EQ(s.getResourceCount("wood"), 5u);
    EXPECT_TRUE(s.retrieve({{"wood", 2}, {"stone", 0}}));
    EXPECT_EQ(s.getFirstResource(), "wood");
    EXPECT_TRUE(s.retrieveResource("wood", 3));
    EXPECT_TRUE(s.isStorageEmpty());
    EXPECT_EQ(s.getFirstResource(), "");
    EXPECT_EQ(s.getResources(), (ResourceList{{"wood", 0}}));
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("o");
    s.save(node);
    EXPECT_EQ(worldtest::toText(node), "<o><strg/></o>");
}

TEST(ResourceStorage, countChangesNotifyAndMarkTheStorage) {
    StorageUnderTest s;
    StorageTestNotified handler;
    int functionCalls = 0;
    s.changeFunctions.push_back([&functionCalls](ResourceList&) { ++functionCalls; });
    s.changeHandlers.push_back(makeFuncPtr(&handler, &StorageTestNotified::onChange));

    s.setResourceCount("wood", 1);
    EXPECT_TRUE(s.isChanged());
    EXPECT_EQ(functionCalls, 0);
    s.resetChanged();

    EXPECT_FALSE(s.retrieve({{"stone", 1}}));
    EXPECT_FALSE(s.isChanged());
    EXPECT_TRUE(s.deposit({{"stone", 2}}));
    EXPECT_TRUE(s.isChanged());
    EXPECT_TRUE(s.retrieve({{"stone", 1}}));
    s.clearStorage();
    EXPECT_EQ(functionCalls, 3);
    ASSERT_EQ(handler.seen.size(), 3u);
    EXPECT_EQ(handler.seen[0], (ResourceList{{"stone", 2}, {"wood", 1}}));
    EXPECT_EQ(handler.seen[2], (ResourceList{{"stone", 0}, {"wood", 0}}));
}

TEST(ResourceStorage, refusedTypesAreNeitherDepositedNorLoaded) {
    WoodOnlyStorage s;
    EXPECT_FALSE(s.canDeposit({{"wood", 1}, {"stone", 1}}));
    EXPECT_TRUE(s.depositReserved({{"wood", 1}, {"stone", 1}, {"bread", 0}}));
    EXPECT_EQ(s.getResources(), (ResourceList{{"wood", 1}}));
    pugi::xml_document document;
    s.load(worldtest::parseNode(document, R"(<o><strg><r n="stone" c="4"/><r n="wood" c="3"/></strg></o>)"));
    EXPECT_EQ(s.getResources(), (ResourceList{{"wood", 4}}));
}

TEST(ResourceStorage, weightFoodAndWarmFollowTheConfiguration) {
    worldtest::useTestConfig();
    StorageUnderTest s;
    s.setResourceCount("bread", 5);
    s.setResourceCount("wood", 2);
    s.setResourceCount("stone", 0);
    s.appendPickReservation("bread", -2);
    int food = -1, warm = -1;
    s.getFoodAndWarm(food, warm);
    EXPECT_EQ(food, 6);
    EXPECT_EQ(warm, 6);
    EXPECT_EQ(s.getResourcesWeight(), 5 * 1 + 2 * 2);
    EXPECT_EQ(s.getResourcesVolume(), 7u);
    // A pick that takes everything leaves no food.
    s.appendPickReservation("bread", -3);
    s.getFoodAndWarm(food, warm);
    EXPECT_EQ(food, 0);
}

TEST(ResourceStorage, cachedScriptValuesAreDroppedByTheirOwnChangesOnly) {
    worldtest::useTestConfig();
    StorageUnderTest s;
    s.setCapacity(5);
    for (bool& filled : s.luaCacheFilled)
        filled = true;
    EXPECT_FALSE(s.deposit({{"wood", 6}}));
    EXPECT_TRUE(s.luaCacheFilled[0]);
    EXPECT_TRUE(s.deposit({{"wood", 1}}));
    EXPECT_FALSE(s.luaCacheFilled[0]);
    EXPECT_TRUE(s.luaCacheFilled[1]);
    s.appendPutReservation("wood", 1);
    EXPECT_FALSE(s.luaCacheFilled[1]);
    EXPECT_TRUE(s.luaCacheFilled[2]);
    s.appendPickReservation("wood", -1);
    EXPECT_FALSE(s.luaCacheFilled[2]);
}

TEST(ResourceStorage, subclassesSeeEachDepositOnce) {
    CountingStorage s;
    EXPECT_TRUE(s.deposit({{"wood", 1}}));
    EXPECT_EQ(s.ownDeposits, 1);
    EXPECT_TRUE(s.depositReserved({{"wood", 1}}));
    EXPECT_EQ(s.ownDeposits, 2);
    // A load goes through the subclass once per child.
    pugi::xml_document document;
    s.load(worldtest::parseNode(document, R"(<o><strg><r n="wood" c="3"/><r n="stone" c="1"/></strg></o>)"));
    EXPECT_EQ(s.ownDeposits, 4);
    EXPECT_EQ(s.getResourceCount("wood"), 5u);
}

TEST(ResourceStorage, loadAddsToWhatIsStored) {
    StorageUnderTest s;
    StorageTestNotified handler;
    s.changeHandlers.push_back(makeFuncPtr(&handler, &StorageTestNotified::onChange));
    s.setResourceCount("wood", 4);
    pugi::xml_document document;
    s.load(worldtest::parseNode(document,
                                R"(<o><strg><r n="wood" c="3"/><r n="stone"/><r c="2"/><x n="bread" c="1"/></strg></o>)"));
    EXPECT_EQ(s.getResourceCount("wood"), 7u);
    EXPECT_EQ(s.getResourceCount("stone"), 0u);
    EXPECT_EQ(s.getResourceCount(""), 2u);
    EXPECT_EQ(s.getResourceCount("bread"), 0u);
    EXPECT_EQ(handler.seen.size(), 3u);
}

TEST(ResourceStorageDeath, anUnknownResourceStopsTheWeight) {
    EXPECT_EXIT(
        {
            worldtest::useTestConfig();
            StorageUnderTest s;
            s.setResourceCount("gold", 1);
            s.getResourcesWeight();
        },
        testing::KilledBySignal(SIGABRT), "");
}

} // namespace
