// Buff list: adding, expiring, the happiness and scale sums, the notification and "b".
#include "WorldTestSupport.h"

#include <game/world/BuffList.h>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <csignal>
#include <cstdint>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

class CountedBuffList : public BuffList {
public:
    void onBuffsChanged() override {
        ++changes;
        // The list is free again when it notifies.
        lastHappiness = getHappiness();
    }
    int changes = 0;
    int32_t lastHappiness = 0;
};

class BuffListTest : public ::testing::Test {
protected:
    BuffListTest() { worldtest::useTestConfig(); }
};

TEST_F(BuffListTest, anEmptyListHasNoEffect) {
    BuffList list;
    EXPECT_EQ(list.getHappiness(), 0);
    EXPECT_EQ(list.getMoveScale(), 1.0f);
    EXPECT_EQ(list.getWorkScale(), 1.0f);
    EXPECT_TRUE(list.isEmpty());
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("o");
    list.save(node);
    EXPECT_EQ(worldtest::toText(node), "<o/>");
}

TEST_F(BuffListTest, interpolatedHappinessFadesUntilTheBuffExpires) {
    CountedBuffList list;
    list.addBuff("joy");
    EXPECT_EQ(list.changes, 1);
    EXPECT_EQ(list.getHappiness(), 10);
    list.update(25);
    EXPECT_EQ(list.getHappiness(), 7);
    EXPECT_EQ(list.changes, 1);
    list.update(75);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.changes, 2);
    EXPECT_EQ(list.lastHappiness, 0);
}

TEST_F(BuffListTest, aBuffPastItsTimeGivesNoHappinessBeforeTheUpdateDropsIt) {
    // "joy" fades from 10 over 100 ms.
    for (uint32_t elapsed : {100u, 101u, 250u, 4294967295u}) {
        BuffList list;
        list.addBuff("joy", elapsed);
        EXPECT_EQ(list.getHappiness(), 0) << elapsed;
        list.update(0);
        EXPECT_TRUE(list.isEmpty()) << elapsed;
    }
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<o><b t="5000" n="joy"/></o>)"));
    BuffList loaded;
    loaded.load(document.child("o"));
    EXPECT_EQ(loaded.getHappiness(), 0);
}

TEST_F(BuffListTest, sumsAndProductsOverTheUsedSlots) {
    BuffList list;
    list.addBuff("feast");
    list.addBuff("rush");
    list.addBuff("joy", 50);
    EXPECT_EQ(list.getHappiness(), 3 - 2 + 5);
    EXPECT_FLOAT_EQ(list.getMoveScale(), 0.75f);
    EXPECT_FLOAT_EQ(list.getWorkScale(), 2.0f);
    EXPECT_TRUE(list.haveBuff("rush"));
    EXPECT_FALSE(list.haveBuff("Rush"));
}

TEST_F(BuffListTest, anExpiringBuffMovesTheLaterOnesDown) {
    BuffList list;
    list.addBuff("rush");
    list.addBuff("feast");
    list.addBuff("joy");
    // Clamped at the timeout and removed in the same call.
    list.update(60);
    EXPECT_EQ(list.getBuff(0).config->name, "rush");
    EXPECT_EQ(list.getBuff(0).time, 60u);
    EXPECT_EQ(list.getBuff(1).config->name, "joy");
    EXPECT_EQ(list.getBuff(2).config, nullptr);
    list.update(40);
    EXPECT_EQ(list.getBuff(1).config, nullptr);
    EXPECT_EQ(list.getBuff(0).time, 100u);
}

TEST_F(BuffListTest, aZeroTimeoutGoesAtTheFirstUpdateAndAFullListRefuses) {
    CountedBuffList list;
    list.addBuff("blink");
    list.update(0);
    EXPECT_TRUE(list.isEmpty());
    for (int i = 0; i < 10; ++i)
        list.addBuff("rush", static_cast<uint32_t>(i));
    const int changes = list.changes;
    list.addBuff("feast");
    EXPECT_EQ(list.changes, changes);
    EXPECT_FALSE(list.haveBuff("feast"));
    EXPECT_EQ(list.getBuff(9).time, 9u);
}

TEST_F(BuffListTest, savedBuffsLoadBackAndAnEleventhIsDropped) {
    BuffList list;
    list.addBuff("joy", 30);
    list.addBuff("rush", 0);
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("o");
    list.save(node);
    EXPECT_EQ(worldtest::toText(node), R"(<o><b t="30" n="joy"/><b t="0" n="rush"/></o>)");
    BuffList copy;
    copy.load(node);
    pugi::xml_node again = document.append_child("o");
    copy.save(again);
    EXPECT_EQ(worldtest::toText(again), worldtest::toText(node));

    for (int i = 0; i < 11; ++i)
        node.append_child("b").append_attribute("n") = "feast";
    CountedBuffList full;
    full.load(node);
    EXPECT_EQ(full.changes, 10);
    EXPECT_EQ(full.getBuff(9).config->name, "feast");
}

TEST_F(BuffListTest, threadsAddAndExpireWithoutLosingTheOrder) {
    BuffList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i) {
                list.addBuff("feast");
                list.update(60);
                list.getHappiness();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(list.isEmpty());
}

TEST(BuffListDeath, anUnknownBuffStops) {
    EXPECT_EXIT(
        {
            worldtest::useTestConfig();
            BuffList list;
            pugi::xml_document document;
            list.load(worldtest::parseNode(document, R"(<o><b n="nosuch" t="1"/></o>)"));
        },
        testing::KilledBySignal(SIGABRT), "");
}

} // namespace
