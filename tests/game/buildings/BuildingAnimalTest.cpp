// A building's young animal: its kind, and its place on the building's own cells of the
// navigation, which the map's placement marks and the path finder takes in, or on the open
// ground under it before they are taken in.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class BuildingAnimalTest : public LiveWorldTest {
protected:
    BuildingAnimalTest() {
        for (const char* name : {"donkey", "grazer", "deer"})
            animals[name] = makeKind(name, "Grazer", false);
        kinds["Stable"] = animalBuildingKind("Stable", Stable);
        kinds["Kennel"] = animalBuildingKind("Kennel", Work);
        kinds["Pasture"] = animalBuildingKind("Pasture", Pasture);
        GameConfig::getInstance()->animalCfgs = &animals;
        GameConfig::getInstance()->buildingCfgs = &kinds;
    }

    ~BuildingAnimalTest() override {
        GameConfig::getInstance()->animalCfgs = nullptr;
        GameConfig::getInstance()->buildingCfgs = nullptr;
    }

    static BuildingConfig animalBuildingKind(const std::string& name, int32_t type) {
        BuildingConfig config;
        config.name = name;
        config.type = type;
        config.width = 4;
        config.length = 4;
        config.modelCenter = D3DXVECTOR2(2.0f, 2.0f);
        config.animalsMax = 2;
        return config;
    }

    AnimalCfgs animals;
    BuildingCfgs kinds;
};

} // namespace

TEST_F(BuildingAnimalTest, theYoungAnimalTakesItsKindAndAPlaceOnTheBuildingsCells) {
    const struct {
        const char* what;
        const char* building;
        const char* animalCfg; // empty: none
        const char* argument;
        bool placed;           // made by the map, its cells taken in by the path finder
        unsigned int state;
        const char* expected;  // empty: no animal
    } cases[] = {
        {"a stable keeps donkeys", "Stable", "grazer", "deer", true, BUILDING_BUILT, "donkey"},
        {"the configured animal", "Kennel", "grazer", "deer", true, BUILDING_BUILT, "grazer"},
        {"the asked kind", "Kennel", "", "deer", true, BUILDING_BUILT, "deer"},
        {"no place before it is built", "Stable", "", "", true, BUILDING_CONSTRUCTION, ""},
        {"the open ground of cells not yet taken in", "Stable", "", "", false, BUILDING_BUILT, "donkey"},
        {"a script's empty kind, logged", "Kennel", "", "", true, BUILDING_BUILT, ""},
    };
    float x = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        x += 8.0f;
        std::shared_ptr<Building> building;
        if (c.placed) {
            building = GameMap::getInstance()->createBuilding(c.building, D3DXVECTOR2(x, 20.0f), 0.3f, 4, 4);
            ASSERT_TRUE(building);
            GameMap::getInstance()->getPathfinder()->update();
        } else {
            building = std::make_shared<Building>(&kinds[c.building], D3DXVECTOR2(x, 20.0f), 0, 4, 4, 0.3f);
            building->initBuilding();
            GameMap::getInstance()->addBuilding(building);
        }
        building->setState(c.state);
        if (*c.animalCfg)
            building->setAnimalCfg(c.animalCfg);
        building->createAnimal(c.argument);
        GameMap::getInstance()->addNewLiveObjects();
        if (!*c.expected) {
            EXPECT_EQ(building->getAnimalCount(), 0u);
            continue;
        }
        ASSERT_EQ(building->getAnimalCount(), 1u);
        const std::shared_ptr<LiveObject> young = building->getAnimal(0);
        ASSERT_TRUE(young);
        const Animal* animal = dynamic_cast<const Animal*>(young.get());
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(animal->getConfig()->name, c.expected);
        const D3DXVECTOR2 at(young->getPos().x, young->getPos().y);
        EXPECT_TRUE(building->area.containPoint(at)) << at.x << " " << at.y;
    }
}

TEST_F(BuildingAnimalTest, aPasturesAnimalCountIsHeldToTheUnsignedRange) {
    auto pasture = std::make_shared<Building>(&kinds["Pasture"], D3DXVECTOR2(20.0f, 20.0f), 0, 4, 4, 0.0f);
    pasture->initBuilding();
    const float cells = static_cast<float>(std::max<uint32_t>(pasture->getCellCount(), 1u));
    const struct {
        float perCell;
        uint32_t most;
    } cases[] = {
        {0.0f, 0},
        {1.0f, static_cast<uint32_t>(cells)},
        {2.5f, static_cast<uint32_t>(cells * 2.5f)},
        {1e30f, UINT32_MAX},
        {std::numeric_limits<float>::max(), UINT32_MAX},
    };
    for (const auto& c : cases) {
        animals["grazer"].animalsPerCell = c.perCell;
        pasture->setAnimalCfg("grazer");
        EXPECT_EQ(pasture->getMaxAnimalCount(), c.most) << c.perCell;
    }
}
