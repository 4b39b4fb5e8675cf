// A second level in the same session, made or loaded after a first one that was played into
// a state that each reset of the map release undoes: its shared pivots, build work, house
// caches, queues, notices, disasters, statistics, listeners, reservations, technologies and
// user maps.
#pragma once

#include "tests/game/map/LevelStartMapFixture.h"

#include <game/map/GameMap.h>
#include <game/world/BaseObject.h>
#include <game/world/Earthquake.h>
#include <game/world/Lightning.h>
#include <game/world/OneTimeNotifier.h>
#include <game/world/Tornado.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QNL::restest {

class SecondLevelTest : public LevelStartMapTest {
protected:
    SecondLevelTest() {
        // No wild animals: the level holds only what the generation and the test put there.
        std::ofstream("scripts/main.lua", std::ios::binary | std::ios::app)
            << "\nconfig.ecosystemAnimalDisplacementRadius = 0\n";
    }

    static constexpr uint32_t leftMasterUid = 5000;

    // What a freshly made level holds, to compare the second level with the first.
    struct Made {
        std::map<std::string, size_t> statics;
        size_t bigResources = 0;
        size_t smallResources = 0;
        uint32_t masterUid = 0;
        std::vector<std::string> userMaps;
    };
    Made made() {
        Made m;
        for (const auto& [name, list] : map().staticObjects)
            m.statics[name] = list.size();
        m.bigResources = map().bigResourceGrid->getResourceCount();
        m.smallResources = map().smallResourceGrid->getResourceCount();
        m.masterUid = getMasterUid();
        m.userMaps = map().getUserMapNames();
        return m;
    }

    // The first level played into a state that each of the release's resets undoes.
    void leaveEverythingBehind() {
        GameMap& m = map();
        const std::shared_ptr<livetest::LiveTestBuilding> house = makeHouse(20.5f, 20.5f);
        const ObjectUID uid = house->getUID();
        m.getHouseDataCache(house.get());
        m.addBuildWork(uid, 50);
        m.addBuildingDamage(uid, 7);
        m.queueConstruction(uid, false);
        m.addVisualUpdateBuilding(uid);
        m.setHazardMapUpdateFlag();
        for (int32_t& statistic : m.steamStats)
            statistic = 5;
        m.setLuaListeners(3, true);
        m.getNotifierFood().set(true);
        m.getNotifierHeat().set(true);
        m.getNotifierTool().set(true);
        m.getNotifierBarn().set(true);
        m.tornado.timeLeft = 5000;
        m.tornado.lifeTime = 9000;
        m.tornado.timeout = 123;
        m.tornado.startPos = D3DXVECTOR2(3.0f, 4.0f);
        m.tornado.endPos = D3DXVECTOR2(30.0f, 40.0f);
        m.tornado.buildPath();
        m.vikingRaid.timeout = 456;
        Earthquake& quake = m.getEarthquake();
        quake.timeLeft = 5000;
        quake.strength = 1.0f;
        quake.radius = 10.0f;
        quake.destroy = false;
        quake.timer = 789;
        m.getLightning().start(D3DXVECTOR3(10.0f, 100.0f, 10.0f));
        lightningIndexCount.store(12);
        m.addLootDesc(4242, 7, 1);
        m.queueNewHuman(makeCitizen(nullptr, 10.0f, 10.0f));
        m.addSharedPivot("left_pivot", D3DXVECTOR3(8.0f, 0.0f, 8.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        m.setTechnologyLearned("left_technology");
        for (uint32_t i = 0; i < 6; ++i)
            m.setTechnologyValue(i, 1.5f);
        m.createUserMap("left_map");
        m.holderReservations.emplace_back(uid, uid + 1);
        m.freeResourceOuts.push_back(uid);
        m.resourcesToRemove.push_back(uid);
        m.workedResources.push_back(uid);
        m.housesHappinessFlag = false;
        setMasterUid(leftMasterUid);
    }
    // Nothing of what leaveEverythingBehind left is found on the map, which holds a level made
    // or loaded since, before its first update. A load makes the first tornado check at once,
    // which draws the tornado's next timeout.
    void expectNothingLeftBehind(bool loaded) {
        GameMap& m = map();
        EXPECT_EQ(m.getUserMap("left_map"), nullptr);
        // Bookkeeping, statistics and script listeners.
        EXPECT_TRUE(m.getBuildings().empty());
        EXPECT_EQ(m.getHouseDataCacheCount(), 0u);
        EXPECT_TRUE(m.getConstructionQueue().empty());
        EXPECT_EQ(m.getTransportWaysTimer(), 0u);
        EXPECT_EQ(m.getExpeditionTimer(), 0u);
        EXPECT_TRUE(m.housesHappinessFlag.load());
        EXPECT_FALSE(m.getHazardMapUpdateFlag());
        EXPECT_EQ(m.steamStats, std::vector<int32_t>(m.steamStats.size(), 0));
        EXPECT_FALSE(m.isLuaListener(3));
        EXPECT_TRUE(m.getPivotsInRadius(D3DXVECTOR3(8.0f, 0.0f, 8.0f), 5.0f, "").empty());
        EXPECT_TRUE(m.getLearnedTechnologies().empty());
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(m.getTechnologiesBonus(i), 1.0f) << i;
        EXPECT_TRUE(m.holderReservations.empty());
        EXPECT_TRUE(m.freeResourceOuts.empty());
        EXPECT_TRUE(m.resourcesToRemove.empty());
        EXPECT_TRUE(m.workedResources.empty());

        // The notices are down; so are the disasters.
        for (OneTimeNotifier<bool>* notice :
             {&m.getNotifierFood(), &m.getNotifierHeat(), &m.getNotifierTool(), &m.getNotifierBarn()})
            EXPECT_FALSE(notice->getState());
        EXPECT_EQ(m.tornado.timeLeft, 0u);
        EXPECT_EQ(m.tornado.lifeTime, 0u);
        if (!loaded)
            EXPECT_EQ(m.tornado.timeout, 0u);
        EXPECT_TRUE(m.tornado.path.empty());
        EXPECT_FALSE(m.tornado.brush.isValid());
        EXPECT_EQ(m.tornado.sound, nullptr);
        EXPECT_EQ(m.vikingRaid.timeout, 0u);
        const Earthquake& quake = m.getEarthquake();
        EXPECT_FALSE(quake.isActive());
        EXPECT_EQ(quake.strength, 0.0f);
        EXPECT_EQ(quake.radius, 0.0f);
        EXPECT_TRUE(quake.destroy);
        EXPECT_EQ(quake.timer, 0u);
        EXPECT_FALSE(m.getLightning().isPending());
        EXPECT_EQ(m.getLightning().getShowTimeLeft(), 0u);
        EXPECT_EQ(m.getLightning().getTimer(), 0u);
        EXPECT_EQ(lightningIndexCount.load(), 0u);

        // The queued human does not join; a kill of an id that the first level knew is recorded.
        m.addNewLiveObjects();
        EXPECT_TRUE(m.getCitizens().empty());
        EXPECT_TRUE(m.getLootDescs().empty());
        m.addLootDesc(4242, 7, 1);
        EXPECT_EQ(m.getLootDescs().size(), 1u);
    }
};

} // namespace QNL::restest
