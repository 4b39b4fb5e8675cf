// Living objects brought back from a save keep what their state implies: a citizen who carried
// a load walks as slowly after the load as before it.
#include "LiveWorldTestSupport.h"
#include "tests/support/GameParamsTestSupport.h"

#include <game/citizens/Human.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class WorldObjectsReviewTest : public LiveWorldTest {
protected:
    // The float game parameter of that name, set for the case and put back after it.
    class FloatParam {
    public:
        FloatParam(const char* name, float value)
            : name_(name), old_(GameConfig::getInstance()->params.getFloat(name)) {
            EXPECT_TRUE(testsupport::setGameParamByName(GameConfig::getInstance()->params, name_, value)) << name;
        }
        ~FloatParam() { testsupport::setGameParamByName(GameConfig::getInstance()->params, name_, old_); }

    private:
        std::string name_;
        float old_;
    };

    // A resource of the configuration that weighs something.
    static std::string heavyResource() {
        for (const auto& [name, config] : *GameConfig::getInstance()->resourceCfgs)
            if (config.getWeight() > 0)
                return name;
        ADD_FAILURE() << "no resource with a weight";
        return std::string();
    }
};

} // namespace

TEST_F(WorldObjectsReviewTest, aLoadedCitizenWalksWithTheLoadItCarries) {
    const FloatParam slowedByWeight("walkDecreaseByWeight", 0.5f);
    walker.carryingCapacity = 100;
    const std::string resource = heavyResource();
    const uint32_t weight = GameConfig::getInstance()->getResourceCfg(resource).getWeight();
    auto carrier = makeCitizen(nullptr, 5.0f, 5.0f);
    ASSERT_TRUE(carrier->deposit({{resource, std::max(1u, 50u / weight)}}));
    ASSERT_LT(carrier->getLoadFactor(), 1.0f);
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("w");
    carrier->save(node);
    auto loaded = makeCitizen(nullptr, 5.0f, 5.0f);
    ASSERT_TRUE(loaded->load(node, 10));
    EXPECT_EQ(loaded->getResources(), carrier->getResources());
    EXPECT_FLOAT_EQ(loaded->getLoadFactor(), carrier->getLoadFactor());
    EXPECT_FLOAT_EQ(loaded->getSpeedWalk(), carrier->getSpeedWalk());
}
