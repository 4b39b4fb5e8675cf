// The shipped human kinds' characters: a citizen the map makes takes the skeleton its kind
// names for its sex, with the first-person eye at its head; a loaded one keeps its saved one.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>

#include <pugixml.hpp>

#include <cmath>
#include <memory>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace citizenskeleton_test {

class CitizenSkeletonTest : public LiveWorldTest {
protected:
    CitizenSkeletonTest() {
        test::useShippedBuildingScripts();
        runScript(scripts);
    }

    static constexpr const char* scripts = "require 'scripts/buildings' require 'scripts/citizens'";

    static std::shared_ptr<Human> made(const std::string& kind, bool male) {
        std::shared_ptr<Human> human = createHuman(D3DXVECTOR3(20.0f, 0.0f, 20.0f), male, 20, "", kind);
        if (human)
            GameMap::getInstance()->insertHuman(human);
        return human;
    }
};

TEST_F(CitizenSkeletonTest, aNewHumanTakesTheSkeletonOfItsKindAndSexWithTheEyeAtItsHead) {
    const struct {
        const char* kind;
        bool male;
        const char* skeleton;
    } cases[] = {{"Peasant", true, "man"},  {"Peasant", false, "woman"}, {"Nomad", true, "man"},
                 {"Nomad", false, "woman"}, {"Raider", true, "viking"}};
    const GameConfig& config = *GameConfig::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.male ? " man" : " woman"));
        const std::shared_ptr<Human> human = made(c.kind, c.male);
        ASSERT_NE(human, nullptr);
        EXPECT_EQ(human->getSkeletonName(), c.skeleton);
        ASSERT_NE(human->getSkeleton(), nullptr);
        // Placed and posed as the frame's posing job does.
        human->updateMesh();
        human->getSkeleton()->update(0.0f);
        human->getSkeleton()->updatePose();
        // The eye a little above the neck, over the feet, whatever the figure's height.
        const D3DXVECTOR3 eye = human->getHeadPosition(config.getFirstPersonCameraSettings("default"));
        const D3DXVECTOR2 feet = human->getPos();
        const float height = c.male ? human->getCfg()->maleHeight : human->getCfg()->femaleHeight;
        EXPECT_LT(std::hypot(eye.x - feet.x, eye.z - feet.y), 0.25f);
        if (height > 0.0f) {
            EXPECT_GT(eye.y - human->getHeight(), 0.85f * height);
            EXPECT_LT(eye.y - human->getHeight(), 1.0f * height);
        }
    }
}

TEST_F(CitizenSkeletonTest, aLoadedCitizenKeepsItsSavedSkeletonAndOneSavedWithoutTakesItsSexs) {
    const struct {
        const char* saved; // nullptr: no skeleton attribute
        const char* loaded;
    } cases[] = {{"woman", "woman"}, {"viking", "viking"}, {nullptr, "man"}};
    ASSERT_NE(made("Peasant", true), nullptr);
    pugi::xml_document doc;
    pugi::xml_node level = doc.append_child("level");
    GameMap::getInstance()->saveLiveObjects(level);
    pugi::xml_node live = level.child("workers").child("w").child("l_o");
    ASSERT_EQ(std::string(live.attribute("skeleton").as_string()), "man");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        live.remove_attribute("skeleton");
        if (c.saved)
            live.append_attribute("skeleton") = c.saved;
        changeLevel(scripts);
        testsupport::setLandHeights(64, {});
        testsupport::buildOpenNavigation();
        GameMap& map = *GameMap::getInstance();
        map.loadWorkers(level, GameMap::currentSaveVersion);
        ASSERT_EQ(map.getCitizens().size(), 1u);
        const std::shared_ptr<Human>& citizen = map.getCitizens().front();
        EXPECT_TRUE(citizen->isMale());
        EXPECT_EQ(citizen->getSkeletonName(), c.loaded);
        EXPECT_NE(citizen->getSkeleton(), nullptr);
    }
}

} // namespace citizenskeleton_test
