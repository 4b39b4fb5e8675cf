// Resource piles: the stack of models a pile shows for its amount, the spreading of goods over
// a group's piles, the grid layout, the top height, the group's save node (round trip, damaged
// and out-of-grid children) and the building's two pile groups following its storage.
#include "tests/support/CellsTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/buildings/ResourceGroup.h>
#include <game/config/BuildingConfig.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace QNL;
using namespace QNL::cellstest;

namespace {

class ResourcePilesTest : public CellsWorldTest {
protected:
    // The amounts of the group's piles in index order.
    std::vector<uint32_t> pileAmounts(const ResourceGroup& group) {
        std::vector<uint32_t> amounts;
        for (size_t i = 0; i < group.getPackCount(); ++i)
            amounts.push_back(group.getPack(i)->getAmount());
        return amounts;
    }
};

TEST_F(ResourcePilesTest, aPileShowsOneModelPerShareOfItsCapacity) {
    ResourcePack pack(4, 20, false);
    pack.setType("firewood");
    const struct {
        uint32_t amount;
        uint32_t models;
    } cases[] = {{1, 1}, {5, 1}, {6, 2}, {16, 4}, {20, 4}, {11, 3}, {0, 0}};
    for (const auto& c : cases) {
        pack.setAmount(c.amount);
        EXPECT_EQ(pack.getModelCount(), c.models) << c.amount;
    }
    EXPECT_EQ(pack.getType(), "") << "an empty pile is free";
    EXPECT_EQ(brushCount(), 0u);
}

TEST_F(ResourcePilesTest, stackedModelsRiseAndAlternateCrosswise) {
    ResourcePack pack(3, 3, false);
    pack.setPlace(D3DXVECTOR3(5.0f, 1.0f, 7.0f), 0.0f);
    pack.setType("firewood");
    pack.setAmount(3);
    std::vector<BrushHandle> handles;
    pack.collectHandles(handles);
    ASSERT_EQ(handles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const D3DXMATRIX m = handles[i].getWorldMatrix();
        EXPECT_FLOAT_EQ(m._41, 5.0f);
        EXPECT_FLOAT_EQ(m._42, 1.0f + 0.5f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(m._43, 7.0f);
        EXPECT_NEAR(m._11, i % 2 ? 0.0f : 1.0f, 1e-6f) << "odd models are turned a quarter";
    }
}

TEST_F(ResourcePilesTest, aPileWithAnAmountButNoTypeShowsNothing) {
    ResourcePack pack(2, 10, false);
    pack.setAmount(8);
    EXPECT_EQ(pack.getModelCount(), 0u);
    EXPECT_TRUE(testsupport::logHas("WARNING! ResourcePack have resources and have not type!"));
    pack.setType("no_such_resource");
    pack.refresh();
    EXPECT_EQ(pack.getModelCount(), 0u);
    EXPECT_EQ(pack.getAmount(), 8u) << "the amount is kept";
    EXPECT_TRUE(testsupport::logHas("WARNING! ResourcePack unknown resource [no_such_resource]"));
}

TEST_F(ResourcePilesTest, goodsFillPilesOfTheirTypeThenFreePiles) {
    ResourceGroup group(0.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2, 2, 4, 20, false, 0.1f, 0.1f);
    group.update({{"firewood", 45}});
    EXPECT_EQ(pileAmounts(group), (std::vector<uint32_t>{20, 20, 5, 0}));
    group.update({{"wheat", 7}});
    EXPECT_EQ(pileAmounts(group), (std::vector<uint32_t>{20, 20, 5, 7})) << "other types keep their piles";
    group.update({{"firewood", 10}});
    EXPECT_EQ(pileAmounts(group), (std::vector<uint32_t>{10, 0, 0, 7}));
    EXPECT_EQ(group.getPack(1)->getType(), "");
    EXPECT_EQ(group.findFreePack(), group.getPack(1));
    group.update({{"firewood", 100}});
    EXPECT_EQ(pileAmounts(group), (std::vector<uint32_t>{20, 20, 20, 7})) << "what does not fit is not shown";
    group.clear();
    EXPECT_EQ(pileAmounts(group), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(brushCount(), 0u);
}

TEST_F(ResourcePilesTest, pilesWithoutCapacityShowNothingAndDoNotHang) {
    ResourceGroup group(0.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2, 1, 4, 0, false, 0.0f, 0.0f);
    group.update({{"firewood", 5}});
    EXPECT_EQ(pileAmounts(group), (std::vector<uint32_t>{0, 0}));
}

TEST_F(ResourcePilesTest, pilesLieOnAGridCentredOnTheGroupAndTurnedWithIt) {
    ResourceGroup group(0.0f, D3DXVECTOR3(10.0f, 3.0f, 20.0f), 3, 2, 1, 1, false, 0.1f, 0.1f);
    const float xs[] = {9.0f, 10.0f, 11.0f};
    const float zs[] = {19.5f, 20.5f};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(group.getPack(i)->getPos().x, xs[i % 3], 1e-5f) << i;
        EXPECT_NEAR(group.getPack(i)->getPos().y, 3.0f, 1e-5f) << i;
        EXPECT_NEAR(group.getPack(i)->getPos().z, zs[i / 3], 1e-5f) << i;
    }
    const float quarter = 1.5707963f;
    ResourceGroup turned(quarter, D3DXVECTOR3(10.0f, 0.0f, 20.0f), 3, 1, 1, 1, true, 0.1f, 0.1f);
    // The grid's x axis turned a quarter about the vertical runs along -z here.
    EXPECT_NEAR(turned.getPack(0)->getPos().x, 10.0f, 1e-5f);
    EXPECT_NEAR(turned.getPack(0)->getPos().z, 21.0f, 1e-5f);
    EXPECT_NEAR(turned.getPack(2)->getPos().z, 19.0f, 1e-5f);
    EXPECT_FLOAT_EQ(turned.getPack(0)->getAngle(), quarter);
    EXPECT_FLOAT_EQ(turned.getPack(0)->getPos().y, GameMap::getInstance()->getTerrainHeight(10.0f, 21.0f))
        << "piles on the ground follow the terrain";
}

TEST_F(ResourcePilesTest, theTopHeightIsThatOfTheTallestStack) {
    ResourceGroup group(0.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2, 1, 4, 4, false, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(group.getTopHeight(), 0.0f);
    group.update({{"firewood", 4}, {"wheat", 3}});
    EXPECT_FLOAT_EQ(group.getTopHeight(), 2.0f);
    group.update({{"firewood", 3}});
    EXPECT_FLOAT_EQ(group.getTopHeight(), 1.5f);
    std::vector<BrushHandle> handles;
    group.collectHandles(handles);
    EXPECT_EQ(handles.size(), 6u);
}

TEST_F(ResourcePilesTest, aGroupSavesEveryPileAndLoadsOnlyThoseOfItsGrid) {
    ResourceGroup group(0.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 3, 1, 2, 10, false, 0.0f, 0.0f);
    group.update({{"firewood", 14}});
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("vsnRes");
    group.save(node);
    std::vector<std::string> children;
    for (const pugi::xml_node child : node.children()) {
        std::string text = child.name();
        for (const pugi::xml_attribute a : child.attributes())
            text += std::string(" ") + a.name() + "=" + a.value();
        children.push_back(text);
    }
    EXPECT_EQ(children,
              (std::vector<std::string>{"c t=firewood c=10 num=0", "c t=firewood c=4 num=1", "c num=2"}));

    ResourceGroup loaded(0.0f, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 3, 1, 2, 10, false, 0.0f, 0.0f);
    pugi::xml_node beyond = node.append_child("c");
    beyond.append_attribute("t") = "wheat";
    beyond.append_attribute("c") = 3;
    beyond.append_attribute("num") = 3;
    pugi::xml_node untyped = node.append_child("c");
    untyped.append_attribute("c") = 2;
    untyped.append_attribute("num") = 2;
    loaded.load(node);
    EXPECT_EQ(pileAmounts(loaded), (std::vector<uint32_t>{10, 4, 2}));
    EXPECT_EQ(loaded.getPack(1)->getModelCount(), 1u);
    EXPECT_EQ(loaded.getPack(2)->getModelCount(), 0u);
    EXPECT_TRUE(testsupport::logHas("WARNING! Resource group have resources and have not type!"));
}

TEST_F(ResourcePilesTest, theBuildingsGroupsFollowItsStorageByState) {
    BuildingConfig config;
    // The model's centre is the building's position for these 1 x 1 buildings.
    config.modelCenter = D3DXVECTOR2(0.5f, 0.5f);
    config.name = "Barn";
    auto building = std::make_shared<Building>(&config, D3DXVECTOR2(30.0f, 30.0f));
    building->initBuilding();
    building->createResourceBuildArea(D3DXVECTOR3(2.0f, 0.0f, 0.0f), 2, 1, 1, 10, true, 0.0f, 0.0f);
    building->createResourceArea(D3DXVECTOR3(-2.0f, 0.0f, 0.0f), 2, 1, 1, 10, true, 0.0f, 0.0f);
    ASSERT_NE(building->getMaterialsGroup(), nullptr);
    EXPECT_NEAR(building->getMaterialsGroup()->getPos().x, 32.0f, 1e-5f);
    EXPECT_NEAR(building->getOutputGroup()->getPos().x, 28.0f, 1e-5f);

    building->deposit({{"firewood", 12}});
    EXPECT_EQ(pileAmounts(*building->getMaterialsGroup()), (std::vector<uint32_t>{10, 2}))
        << "placed: materials";
    EXPECT_EQ(pileAmounts(*building->getOutputGroup()), (std::vector<uint32_t>{0, 0}));
    building->setState(BUILDING_BUILT);
    building->deposit({{"wheat", 5}});
    EXPECT_EQ(pileAmounts(*building->getOutputGroup()), (std::vector<uint32_t>{10, 2}));
    EXPECT_EQ(building->getOutputGroup()->getPack(0)->getType(), "firewood");
    EXPECT_EQ(pileAmounts(*building->getMaterialsGroup()), (std::vector<uint32_t>{10, 2}))
        << "built: left alone";

    const size_t before = brushCount();
    building->createResourceArea(D3DXVECTOR3(-2.0f, 0.0f, 0.0f), 1, 1, 1, 10, true, 0.0f, 0.0f);
    EXPECT_EQ(brushCount(), before - 2) << "the replaced group's piles left the scene";
    building.reset();
    EXPECT_EQ(brushCount(), 0u);
    EXPECT_EQ(ResourceGroup::getLiveCount(), 0);
    EXPECT_EQ(ResourcePack::getLiveCount(), 0);
}

TEST_F(ResourcePilesTest, theScriptLaysOutBothGroupsWhenTheBuildingIsPlaced) {
    runScript(R"(
        local PileScript = regMeta('PileScript', Building)
        -- generateResourceBuildArea (4) and generateResourceArea (19)
        PileScript.getFuncBitMask = function(self) return 16 + 524288 end
        PileScript.generateResourceArea = function(self)
            self:createResourceArea(D3DXVECTOR3(0, 0, -3), 3, 2, 2, 8, true, 0.1, 0.1)
        end
        PileScript.generateResourceBuildArea = function(self)
            self:createResourceBuildArea(D3DXVECTOR3(0, 0, 3), 1, 1, 4, 40, false, 0, 0)
        end
    )");
    BuildingConfig config;
    // The model's centre is the building's position for these 1 x 1 buildings.
    config.modelCenter = D3DXVECTOR2(0.5f, 0.5f);
    config.name = "Workshop";
    config.luaClass = "PileScript";
    auto building = std::make_shared<Building>(&config, D3DXVECTOR2(30.0f, 30.0f));
    building->initBuilding();
    ASSERT_NE(building->getOutputGroup(), nullptr);
    ASSERT_NE(building->getMaterialsGroup(), nullptr);
    EXPECT_EQ(building->getOutputGroup()->getPackCount(), 6u);
    EXPECT_EQ(building->getOutputGroup()->getCapacityPerPack(), 8u);
    EXPECT_NEAR(building->getOutputGroup()->getPos().z, 27.0f, 1e-5f);
    EXPECT_EQ(building->getMaterialsGroup()->getPackCount(), 1u);
    EXPECT_EQ(building->getMaterialsGroup()->getModelsPerPack(), 4u);
    EXPECT_NEAR(building->getMaterialsGroup()->getPos().z, 33.0f, 1e-5f);
}

TEST_F(ResourcePilesTest, aScriptsHugeGridOrStackIsCutWithAWarning) {
    // -1 from a script arrives as the largest count.
    constexpr uint32_t huge = UINT32_MAX;
    struct Case {
        uint32_t columns, rows, models;
        size_t piles;
        uint32_t modelsPerPile;
        const char* warning;
    };
    const Case cases[] = {
        {3, 2, 2, 6, 2, nullptr},
        {256, 256, 16, 65536, 16, nullptr},
        {huge, huge, 1, 65536, 1, "WARNING! Building.createResourceArea 4294967295 x 4294967295 piles cut to 65536 x 1"},
        {1, huge, 1, 65536, 1, "WARNING! Building.createResourceArea 1 x 4294967295 piles cut to 1 x 65536"},
        {2, 3, huge, 6, 174762, "WARNING! Building.createResourceArea 4294967295 models per pile cut to 174762"},
        {256, 257, huge, 65536, 16, "piles cut to 256 x 256"},
    };
    openLogFile();
    BuildingConfig config;
    config.modelCenter = D3DXVECTOR2(0.5f, 0.5f);
    config.name = "Barn";
    auto building = std::make_shared<Building>(&config, D3DXVECTOR2(30.0f, 30.0f));
    building->initBuilding();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " x " + std::to_string(c.models));
        building->createResourceArea(D3DXVECTOR3(0.0f, 0.0f, 0.0f), c.columns, c.rows, c.models, 10, false, 0.0f,
                                     0.0f);
        building->createResourceBuildArea(D3DXVECTOR3(0.0f, 0.0f, 0.0f), c.columns, c.rows, c.models, 10, false,
                                          0.0f, 0.0f);
        for (const ResourceGroup* group : {building->getOutputGroup(), building->getMaterialsGroup()}) {
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->getPackCount(), c.piles);
            EXPECT_EQ(group->getModelsPerPack(), c.modelsPerPile);
        }
        if (c.warning)
            EXPECT_TRUE(testsupport::logContains(c.warning));
    }
}

TEST_F(ResourcePilesTest, modelsOutlivingTheMapAreDroppedWithoutANewMap) {
    const PlantConfig& plant = addPlant("oat", 1000, 0, 1);
    auto group =
        std::make_unique<ResourceGroup>(0.0f, D3DXVECTOR3(1.0f, 0.0f, 1.0f), 1, 1, 2, 2, false, 0.0f, 0.0f);
    group->update({{"firewood", 2}});
    auto cell = std::make_unique<PlantCell>(D3DXVECTOR2(2.0f, 2.0f), &plant);
    cell->setState(PLANT_CELL_GROWING);
    ASSERT_TRUE(cell->getBrush().isValid());
    GameMap::destroyInstance();
    group.reset();
    cell.reset();
    EXPECT_FALSE(GameMap::hasInstance());
}

} // namespace
