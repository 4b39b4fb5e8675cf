// The shipped hunter's lodge through the map's own step: its hunter walks into range of a deer
// of the herd grazing nearby, kills it with a throw from there (the throw needs no clear line)
// and carries the meat that the carcass leaves to the granary, and the lodge stops at its
// season's limit, which its save keeps, so the herd lives on.
#include "tests/game/map/ShippedWorldTestSupport.h"

#include <engine/lua/LuaMachine.h>
#include <game/world/Animal.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

constexpr float huntGround = 2.5f;

class HuntingWorldTest : public MildWeatherWorldTest {
protected:
    HuntingWorldTest() : MildWeatherWorldTest(huntGround) {}

    static uint32_t deerAlive() {
        uint32_t count = 0;
        for (const std::shared_ptr<Animal>& animal : GameMap::getInstance()->getWildAnimals())
            count += animal->getHealth() > 0 ? 1 : 0;
        return count;
    }

    static std::shared_ptr<Animal> deerAt(const D3DXVECTOR2& at) {
        const std::shared_ptr<Animal> deer =
            GameMap::getInstance()->createAnimal("deer", false, 4, D3DXVECTOR3(at.x, huntGround, at.y), "");
        EXPECT_TRUE(deer);
        if (deer)
            GameMap::getInstance()->insertAnimal(deer);
        return deer;
    }

    // The lodge's kills of this season, as its script counts them.
    static int killsThisSeason(Building& lodge) {
        LuaMutexGuard lock(lodge);
        return lodge.luaCall("killsThisSeason").toInt(-1);
    }
};

// The lodge's hunters: one, or two that go out at once.
class LodgeHuntersTest : public HuntingWorldTest, public ::testing::WithParamInterface<uint32_t> {};

} // namespace

TEST_P(LodgeHuntersTest, KillADeerWithinADayAndTakeTheMeatToTheGranaryWhileTheHerdLivesOn) {
    const uint32_t hunters = GetParam();
    GameMap& map = *GameMap::getInstance();
    // A modder's limit of one animal a season: the day holds the kill and the rest of it.
    runScript("Hunter.killsPerSeason = 1");
    const std::shared_ptr<Building> house = worldBuilt("House", D3DXVECTOR2(14.0f, 14.0f));
    const std::shared_ptr<Building> granary = worldBuilt("Granary", D3DXVECTOR2(24.0f, 14.0f));
    const std::shared_ptr<Building> lodge = worldBuilt("Hunter", D3DXVECTOR2(16.0f, 26.0f));
    ASSERT_TRUE(house && granary && lodge);
    house->setResourceCount("bread", 30);
    // The herd grazes across the land, 20 to 35 m from the lodge.
    constexpr uint32_t herd = 3;
    for (const D3DXVECTOR2& at :
         {D3DXVECTOR2(44.0f, 40.0f), D3DXVECTOR2(48.0f, 30.0f), D3DXVECTOR2(36.0f, 48.0f)})
        ASSERT_TRUE(deerAt(at));
    ASSERT_EQ(deerAlive(), herd);
    std::vector<std::shared_ptr<Human>> team;
    for (uint32_t i = 0; i < hunters; ++i)
        team.push_back(worldCitizen(16.5f + static_cast<float>(i), 16.5f, "", house.get()));
    ASSERT_TRUE(map.changeProfession("hunter", hunters, lodge.get()));
    ASSERT_EQ(lodge->getWorkerCount(), hunters);

    // When the meat came in, and how far from the nearest hunter each deer was when it fell.
    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    uint64_t stored = 0;
    std::set<ObjectUID> fallen;
    std::vector<float> distances;
    while (clock->time - start < GameTime::dayMs) {
        step();
        for (const std::shared_ptr<Animal>& deer : map.getWildAnimals())
            if (deer->getHealth() == 0 && fallen.insert(deer->getUID()).second) {
                float nearest = 1e9f;
                for (const std::shared_ptr<Human>& hunter : team) {
                    const D3DXVECTOR2 a = deer->getPos(), b = hunter->getPos();
                    nearest = std::min(nearest, std::hypot(a.x - b.x, a.y - b.y));
                }
                distances.push_back(nearest);
            }
        if (stored == 0 && granary->getResourceCount("meat") > 0)
            stored = clock->time - start;
    }
    EXPECT_GT(stored, 0u) << "no meat in the granary after a day; deer alive " << deerAlive();
    // The carcass's meat, all of it: a hunter carries the whole of it in one load.
    EXPECT_EQ(granary->getResourceCount("meat"), 10u);
    EXPECT_EQ(deerAlive(), herd - 1) << "the lodge takes one animal in the season, whoever throws";
    ASSERT_EQ(distances.size(), 1u);
    // Within the throw's reach, and what the deer walks while the hunter throws.
    EXPECT_LT(distances[0], 16.0f);

    // The season's count goes with the lodge's save into a lodge loaded from it.
    EXPECT_EQ(killsThisSeason(*lodge), 1);
    pugi::xml_document saved;
    pugi::xml_node node = saved.append_child("b");
    lodge->save(node);
    const std::string data = node.attribute("save_data").as_string();
    const std::shared_ptr<Building> loaded = worldBuilt("Hunter", D3DXVECTOR2(40.0f, 12.0f));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(killsThisSeason(*loaded), 0);
    {
        LuaMutexGuard lock(*loaded);
        loaded->luaCall("loadFromString", data);
    }
    EXPECT_EQ(killsThisSeason(*loaded), 1) << "save data '" << data << "'";
}

INSTANTIATE_TEST_SUITE_P(OneOrTwo, LodgeHuntersTest, ::testing::Values(1u, 2u));

TEST_F(HuntingWorldTest, AHunterThrowsFromWithinRangeOfADeerThatStandsStill) {
    GameMap& map = *GameMap::getInstance();
    const std::shared_ptr<Building> house = worldBuilt("House", D3DXVECTOR2(14.0f, 14.0f));
    const std::shared_ptr<Building> lodge = worldBuilt("Hunter", D3DXVECTOR2(16.0f, 26.0f));
    ASSERT_TRUE(house && lodge);
    const std::shared_ptr<Animal> deer = deerAt(D3DXVECTOR2(40.0f, 40.0f));
    ASSERT_TRUE(deer);
    deer->addTaskStand(GameTime::dayMs);
    const std::shared_ptr<Human> hunter = worldCitizen(16.5f, 16.5f, "", house.get());
    ASSERT_TRUE(map.changeProfession("hunter", 1, lodge.get()));

    GameTime* clock = GameTime::getInstance();
    const uint64_t start = clock->time;
    while (clock->time - start < GameTime::dayMs / 4 && deer->getHealth() != 0)
        step();
    ASSERT_EQ(deer->getHealth(), 0u) << "the deer still stands after " << (clock->time - start) / 1000
                                     << " s";
    const D3DXVECTOR2 a = deer->getPos(), b = hunter->getPos();
    const float distance = std::hypot(a.x - b.x, a.y - b.y);
    // Where the hunter stopped to throw: near the approach distance, far beyond a blow's reach.
    EXPECT_GT(distance, 4.0f);
    EXPECT_LE(distance, 12.0f);
}
