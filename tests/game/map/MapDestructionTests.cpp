// The map destroyed while buildings and citizens still show status icons: the icon objects
// that they hand over as they go are deleted with the map.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/world/IconsConfig.h>
#include <game/world/IconsObject.h>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapDestructionTest : public LiveWorldTest {};

std::shared_ptr<Building> destructionBuildingWithIcon(uint32_t icon) {
    auto building = std::make_shared<Building>();
    EXPECT_TRUE(building->showIcon(icon));
    return building;
}

} // namespace

TEST_F(MapDestructionTest, theIconsOfBuildingsAliveAtTheEndGoWithTheMap) {
    initBuildingStatusIcons();
    const int64_t live = IconsObject::liveCount.load();
    GameMap* map = GameMap::getInstance();
    // One in the building list, one also queued for removal, one that the map no longer
    // holds and that outlives it.
    map->addBuilding(destructionBuildingWithIcon(3));
    std::shared_ptr<Building> queued = destructionBuildingWithIcon(9);
    map->addBuilding(queued);
    map->queueBuildingRemoval(queued);
    queued.reset();
    std::shared_ptr<Building> kept = destructionBuildingWithIcon(13);
    // An icon object handed over before the end waits in the map's list.
    destructionBuildingWithIcon(4)->releaseIcons();
    EXPECT_EQ(IconsObject::liveCount.load(), live + 4);

    GameMap::destroyInstance();
    EXPECT_EQ(IconsObject::liveCount.load(), live + 1) << "only the icons of the building held elsewhere";
    kept.reset();
    EXPECT_EQ(IconsObject::liveCount.load(), live);
}

TEST_F(MapDestructionTest, theIconsOfCitizensStillOnTheMapGoWithTheMap) {
    initCitizenIcons();
    const int64_t live = IconsObject::liveCount.load();
    GameMap* map = GameMap::getInstance();
    // One listed, one still queued for the next merge; the map holds the only references.
    auto listed = makeCitizen(&walker, 5.0f, 5.0f);
    auto queued = makeCitizen(&walker, 6.0f, 5.0f);
    listed->showStatusIcon(Human::iconHomeless);
    queued->showStatusIcon(Human::iconHungry);
    map->insertHuman(listed);
    map->queueNewHuman(queued);
    listed.reset();
    queued.reset();
    EXPECT_EQ(IconsObject::liveCount.load(), live + 2);

    GameMap::destroyInstance();
    EXPECT_EQ(IconsObject::liveCount.load(), live);
}
