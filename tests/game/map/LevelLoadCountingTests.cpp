// The loading bar's units that the growing resources' section adds: a group or entry whose
// kind is replaced by nothing is read past, in the grouped layout without a unit.
#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"

#include <game/config/GameConfig.h>
#include <game/map/LevelLoadProgress.h>

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string>

using namespace QNL;

namespace levelloadcounting_test {

class LevelLoadCountingTest : public restest::ResourceMapTest {
protected:
    LevelLoadCountingTest() {
        savedReplacements = GameConfig::getInstance()->resourcesReplacement;
        GameConfig::getInstance()->resourcesReplacement = {{"weed", ""}};
    }
    ~LevelLoadCountingTest() override {
        releaseWorld();
        GameConfig::getInstance()->resourcesReplacement = savedReplacements;
    }

    std::map<std::string, std::string> savedReplacements;
};

TEST_F(LevelLoadCountingTest, aGrowingKindReplacedByNothingIsCountedOnlyInTheFlatLayout) {
    const struct {
        uint32_t version;
        const char* section;
        uint32_t units;
    } cases[] = {
        {10,
         R"(<small_grow_res_grid><res n="weed"><r x="3" y="3" u="700"/></res>)"
         R"(<res n="herb"><r x="4" y="4" u="701"/><r x="5" y="5" u="702"/><r x="6" y="6" u="703"/></res>)"
         R"(</small_grow_res_grid>)",
         1},
        {7,
         R"(<small_grow_res_grid><r n="weed" x="3" y="3" u="700"/><r n="herb" x="4" y="4" u="701"/>)"
         R"(<r n="herb" x="5" y="5" u="702"/><r n="herb" x="6" y="6" u="703"/></small_grow_res_grid>)",
         4},
    };
    for (const auto& c : cases) {
        pugi::xml_document level;
        ASSERT_TRUE(level.load_string(c.section)) << c.version;
        LevelLoadProgress progress;
        ASSERT_EQ(map().loadGrowGrid(level, &progress, c.version), 0) << c.version;
        EXPECT_EQ(progress.done(), c.units) << c.version;
        ASSERT_EQ(map().getGrowingResources().size(), 3u) << c.version;
        uint32_t uid = 701;
        for (const auto& growing : map().getGrowingResources())
            EXPECT_EQ(growing->getUID(), uid++) << c.version;
        releaseWorld();
        testsupport::setLandHeights(64, {});
        testsupport::buildOpenNavigation();
    }
}

} // namespace levelloadcounting_test
