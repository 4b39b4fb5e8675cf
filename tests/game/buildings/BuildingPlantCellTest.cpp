// Field cells: growth through the states with the model of each growth stage, the harvestable
// amount, growth in the cold, the drawn rotations, the cell's save node (round trip, legacy and
// damaged nodes) and the ownership of its model when cells move.
#include "tests/support/CellsTestSupport.h"
#include "tests/support/ScenePrefabs.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace QNL;
using namespace QNL::cellstest;

namespace {

class PlantCellTest : public CellsWorldTest {};

TEST_F(PlantCellTest, aGrowingCellShowsEachStageAndTurnsRipeAtTheGrowTime) {
    const PlantConfig& plant = addPlant("oat", 100000, 0, 1, 4);
    PlantCell cell(D3DXVECTOR2(10.0f, 12.0f), &plant);
    cell.setState(PLANT_CELL_GROWING);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "oat/g0");
    cell.setTime(24999);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "oat/g0");
    cell.setTime(25000);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "oat/g1");
    cell.setTime(100000);
    EXPECT_EQ(cell.getState(), PLANT_CELL_RIPE);
    EXPECT_EQ(cell.getHarvestCount(), 1);
    EXPECT_EQ(cell.getTime(), 100000u);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "oat/g3");
    EXPECT_EQ(brushCount(), 1u) << "the replaced stages left the scene";
}

TEST_F(PlantCellTest, growthPastSeveralStagesShowsTheLastStage) {
    const PlantConfig& plant = addPlant("oat", 100000, 0, 1, 4);
    PlantCell cell(D3DXVECTOR2(10.0f, 12.0f), &plant);
    cell.setState(PLANT_CELL_GROWING);
    cell.addTime(150000, true);
    EXPECT_EQ(cell.getState(), PLANT_CELL_RIPE);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "oat/g3");
}

TEST_F(PlantCellTest, theModelStandsOnTheCellScaledWithinItsStage) {
    const PlantConfig& plant = addPlant("oat", 100000, 0, 1, 4);
    PlantCell cell(D3DXVECTOR2(10.0f, 12.0f), &plant);
    cell.setState(PLANT_CELL_GROWING);
    cell.setTime(12500); // half of stage 0: from 0.5 to 1.0
    ASSERT_TRUE(cell.getBrush().isValid());
    const D3DXMATRIX m = cell.getBrush().getWorldMatrix();
    const float yaw = static_cast<float>(cell.getAngle()) * 3.14159265f / 128.0f;
    EXPECT_NEAR(m._11, std::cos(yaw) * 0.75f, 1e-5f);
    EXPECT_NEAR(m._22, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(m._41, 10.0f);
    EXPECT_FLOAT_EQ(m._43, 12.0f);
    const D3DXVECTOR4 params =
        testsupport::instanceParams(cell.getBrush());
    EXPECT_EQ(params.w, 0.0f) << "the plant has no growth information";
}

TEST_F(PlantCellTest, ripeningFollowsGrowthAndTheRipeModelAppears) {
    const PlantConfig& plant = addPlant("apple", 20000, 10000, 3);
    PlantCell cell(D3DXVECTOR2(4.0f, 4.0f), &plant);
    cell.setState(PLANT_CELL_GROWING);
    cell.setTime(20000);
    EXPECT_EQ(cell.getState(), PLANT_CELL_RIPENING);
    EXPECT_EQ(cell.getTime(), 0u);
    EXPECT_EQ(cell.getHarvestCount(), 3) << "the plant's harvests on entering ripening";
    EXPECT_EQ(shownPrefab(cell.getBrush()), "apple/r");
    cell.setTime(10000);
    EXPECT_EQ(cell.getState(), PLANT_CELL_RIPE);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "apple/h");
    cell.setState(PLANT_CELL_WITHERED);
    EXPECT_EQ(shownPrefab(cell.getBrush()), "apple/c");
    cell.setState(PLANT_CELL_EMPTY);
    EXPECT_FALSE(cell.getBrush().isValid());
    EXPECT_EQ(brushCount(), 0u);
}

TEST_F(PlantCellTest, theYieldGrowsWithTheSquareOfTheProgress) {
    const PlantConfig& annual = addPlant("oat", 100000, 0, 1);
    const PlantConfig& perennial = addPlant("apple", 20000, 10000, 3);
    const struct {
        const PlantConfig* plant;
        uint8_t state;
        uint32_t time;
        uint32_t yield;
    } cases[] = {
        {&annual, PLANT_CELL_GROWING, 50000, 3}, // 0.5 x 1.5 x 10 x 0.5 = 3.75
        {&annual, PLANT_CELL_RIPE, 100000, 10},      {&annual, PLANT_CELL_EMPTY, 0, 0},
        {&perennial, PLANT_CELL_GROWING, 19000, 0}, // nothing before ripening
        {&perennial, PLANT_CELL_RIPENING, 5000, 3},  {&perennial, PLANT_CELL_RIPE, 10000, 10},
        {&perennial, PLANT_CELL_WITHERED, 10000, 0},
    };
    for (const auto& c : cases) {
        PlantCell cell(D3DXVECTOR2(1.0f, 1.0f), c.plant);
        cell.setState(c.state);
        cell.setTime(c.time);
        EXPECT_EQ(cell.getResourceCount(), c.yield)
            << c.plant->name << " state " << int(c.state) << " at " << c.time;
    }
    // A table's count of -1 reads as the largest count: the yield is held to it.
    PlantConfig& huge = addPlant("rye", 100000, 0, 1);
    huge.resourceCount = UINT32_MAX;
    PlantCell heavy(D3DXVECTOR2(1.0f, 1.0f), &huge);
    heavy.setState(PLANT_CELL_RIPE);
    heavy.setTime(100000);
    EXPECT_EQ(heavy.getResourceCount(), UINT32_MAX);
    PlantCell bare;
    bare.setState(PLANT_CELL_RIPE);
    EXPECT_EQ(bare.getResourceCount(), 0u) << "a cell without a plant yields nothing";
}

TEST_F(PlantCellTest, inTheColdOnlyGrowingPerennialsGrowAtTheSlowerRate) {
    const PlantConfig& annual = addPlant("oat", 100000, 20000, 1);
    const PlantConfig& perennial = addPlant("apple", 100000, 20000, 3);
    setTemperature(0.0f); // below the plants' minimum of 5
    PlantCell annualGrowing(D3DXVECTOR2(1.0f, 1.0f), &annual);
    PlantCell perennialGrowing(D3DXVECTOR2(2.0f, 1.0f), &perennial);
    PlantCell perennialRipening(D3DXVECTOR2(3.0f, 1.0f), &perennial);
    annualGrowing.setState(PLANT_CELL_GROWING);
    perennialGrowing.setState(PLANT_CELL_GROWING);
    perennialRipening.setState(PLANT_CELL_RIPENING);
    for (PlantCell* cell : {&annualGrowing, &perennialGrowing, &perennialRipening})
        cell->addTime(10000, true);
    EXPECT_EQ(annualGrowing.getTime(), 0u);
    EXPECT_EQ(perennialGrowing.getTime(), 5000u);
    EXPECT_EQ(perennialRipening.getTime(), 0u);
    setTemperature(20.0f);
    annualGrowing.addTime(10000, false);
    EXPECT_EQ(annualGrowing.getTime(), 5000u) << "too dry or too wet: the slower rate";
    annualGrowing.addTime(10000, true);
    EXPECT_EQ(annualGrowing.getTime(), 15000u);
}

TEST_F(PlantCellTest, rotationsAreWholeSharesOfTheTurn) {
    PlantConfig& plant = addPlant("oat", 1000, 0, 1);
    std::set<int> seen;
    PlantCell cell;
    for (int i = 0; i < 200; ++i) {
        cell.setPlantCfg(&plant);
        seen.insert(cell.getAngle());
    }
    EXPECT_EQ(seen, (std::set<int>{0, 63, 126, 189}));
    plant.anglesCount = 1;
    cell.setPlantCfg(&plant);
    EXPECT_EQ(cell.getAngle(), 255);
    plant.anglesCount = 0;
    cell.setPlantCfg(&plant);
    EXPECT_EQ(cell.getAngle(), 0) << "a plant without rotations is not turned";
}

TEST_F(PlantCellTest, aCellSavesOnlyWhatDiffersFromEmptyAndLoadsItBack) {
    const PlantConfig& plant = addPlant("apple", 20000, 10000, 3);
    const std::vector<PlantVisual> secondGrowth = plant.growPrefabs.front();
    const PlantVisual secondRipe = plant.ripenPrefab.front();
    plants["apple"].growPrefabs.push_back(secondGrowth);
    plants["apple"].ripenPrefab.push_back(secondRipe);
    pugi::xml_document doc;

    PlantCell reserved(D3DXVECTOR2(1.0f, 1.0f), &plant);
    reserved.setReserve(true);
    pugi::xml_node emptyNode = doc.append_child("c");
    reserved.save(emptyNode);
    EXPECT_TRUE(emptyNode.attribute("rsrv"));
    EXPECT_EQ(std::distance(emptyNode.attributes_begin(), emptyNode.attributes_end()), 1);

    PlantCell ripening(D3DXVECTOR2(1.0f, 1.0f), &plant);
    ripening.setState(PLANT_CELL_RIPENING);
    ripening.setTime(4000);
    ripening.setHarvestCount(2);
    pugi::xml_node node = doc.append_child("c");
    ripening.save(node);
    PlantCell loaded(D3DXVECTOR2(1.0f, 1.0f), &plant);
    loaded.load(node, 10);
    EXPECT_EQ(loaded.getState(), PLANT_CELL_RIPENING);
    EXPECT_EQ(loaded.getTime(), 4000u);
    EXPECT_EQ(loaded.getHarvestCount(), 2);
    EXPECT_EQ(loaded.getAngle(), ripening.getAngle());
    EXPECT_EQ(loaded.getVariant(), ripening.getVariant());
    EXPECT_FALSE(loaded.isReserve());
    EXPECT_EQ(shownPrefab(loaded.getBrush()), "apple/r");

    pugi::xml_node stale = doc.append_child("c");
    stale.append_attribute("s") = 1;
    stale.append_attribute("t") = 7; // the plant has 2 variants now
    PlantCell redrawn(D3DXVECTOR2(1.0f, 1.0f), &plant);
    redrawn.load(stale, 10);
    EXPECT_LT(redrawn.getVariant(), 2);
    EXPECT_TRUE(redrawn.getBrush().isValid());
}

TEST_F(PlantCellTest, olderSavesNameThePlantAndSpellTheReservation) {
    addPlant("apple", 20000, 10000, 3);
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("c");
    node.append_attribute("n") = "apple";
    node.append_attribute("reserve") = "yes";
    node.append_attribute("s") = 3;
    node.append_attribute("time") = 10000;
    PlantCell cell(D3DXVECTOR2(1.0f, 1.0f));
    cell.load(node, 7);
    ASSERT_NE(cell.getPlantCfg(), nullptr);
    EXPECT_EQ(cell.getPlantCfg()->name, "apple");
    EXPECT_TRUE(cell.isReserve());
    EXPECT_EQ(cell.getResourceCount(), 10u);
}

TEST_F(PlantCellTest, aDamagedCellNodeLeavesAnEmptyCellAndALogLine) {
    const PlantConfig& plant = addPlant("apple", 20000, 10000, 3);
    const struct {
        const char* plantName; // for the old layout
        unsigned state;
    } cases[] = {{"apple", 9}, {"vanished", 2}};
    for (const auto& c : cases) {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("c");
        node.append_attribute("n") = c.plantName;
        node.append_attribute("s") = c.state;
        node.append_attribute("time") = 500;
        PlantCell cell(D3DXVECTOR2(1.0f, 1.0f), &plant);
        cell.load(node, 7);
        EXPECT_EQ(cell.getState(), PLANT_CELL_EMPTY) << c.plantName << " " << c.state;
        EXPECT_EQ(cell.getTime(), 0u);
        EXPECT_FALSE(cell.getBrush().isValid());
    }
    EXPECT_TRUE(testsupport::logContains("WARNING! PlantCell bad state 9, cell emptied"));
    EXPECT_TRUE(testsupport::logContains("WARNING! PlantCell bad state 2 without a plant, cell emptied"));
}

TEST_F(PlantCellTest, movedCellsKeepTheirModelsAndDestroyedCellsTakeThemAway) {
    const PlantConfig& plant = addPlant("oat", 100000, 0, 1);
    {
        std::vector<PlantCell> cells;
        for (int i = 0; i < 20; ++i) {
            cells.emplace_back(D3DXVECTOR2(static_cast<float>(i), 1.0f), &plant);
            cells.back().setState(PLANT_CELL_GROWING);
        }
        EXPECT_EQ(brushCount(), 20u);
        for (const PlantCell& cell : cells)
            EXPECT_TRUE(cell.getBrush().isValid());
        cells.erase(cells.begin());
        EXPECT_EQ(brushCount(), 19u);
    }
    EXPECT_EQ(brushCount(), 0u);
}

} // namespace
