// Fields: their cells, the work cycle through its phases, work in the cold, the water from
// rain, growth with a scarecrow nearby, the cell under a point, the growth share, the instant
// harvest, the plant type taking effect only on an empty field, the build resources, and the
// scripts' view.
#include "tests/support/CellsTestSupport.h"

#include <game/config/BuildingConfig.h>

#include <engine/lua/LuaStackValue.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::cellstest;

namespace {

class BuildingFieldTest : public CellsWorldTest {
protected:
    BuildingFieldTest() {
        fieldConfig.name = "Field";
        fieldConfig.type = Planting;
        fieldConfig.typeFlags = BUILDING_FLAG_CELLS;
        scarecrowConfig.name = "Scarecrow";
        scarecrowConfig.type = Scarecrow;
    }

    // A field of 8 x 6 cells around (20, 20): 3 x 2 plant cells of size 2 inside its border.
    std::shared_ptr<Building> fieldMake(const std::string& plant, float x = 20.0f, float y = 20.0f) {
        auto field = std::make_shared<Building>(&fieldConfig, D3DXVECTOR2(x, y), 0, 8, 6, 0.0f);
        field->plantType = plant;
        field->initBuilding();
        return field;
    }

    // What the field's workers do to the cells listed for the phase.
    void fieldWork(Building& field) {
        const std::vector<int32_t> cells = field.getActualCells();
        for (int32_t index : cells) {
            PlantCell& cell = *field.GetPlantCell(static_cast<uint32_t>(index));
            const PlantConfig& plant = *cell.getPlantCfg();
            switch (field.getPlantWorkStatus()) {
            case 0:
                cell.setState(PLANT_CELL_GROWING);
                break;
            case 1:
                cell.addTime(static_cast<uint32_t>(plant.growTime), true);
                break;
            case 2:
                cell.addTime(static_cast<uint32_t>(plant.ripenTime), true);
                break;
            case 3:
                cell.setHarvestCount(static_cast<uint8_t>(cell.getHarvestCount() - 1));
                if (plant.ripenTime == 0)
                    cell.setState(PLANT_CELL_EMPTY);
                else
                    cell.setState(cell.getHarvestCount() > 0 ? PLANT_CELL_RIPENING : PLANT_CELL_WITHERED);
                break;
            case 4:
                cell.setState(PLANT_CELL_EMPTY);
                break;
            }
        }
    }

    // The phases that had work, in order, over the given number of ticks.
    std::vector<int32_t> fieldPhases(Building& field, int ticks) {
        std::vector<int32_t> phases;
        for (int i = 0; i < ticks; ++i) {
            field.refreshWorkCells();
            if (field.getActualCellCount() == 0)
                continue;
            if (phases.empty() || phases.back() != field.getPlantWorkStatus())
                phases.push_back(field.getPlantWorkStatus());
            fieldWork(field);
        }
        return phases;
    }

    // An apple field of a script class that keeps the field's box in "fieldSelf".
    std::shared_ptr<Building> scriptedFieldMake() {
        addPlant("apple", 20000, 10000, 3);
        runScript(R"(
            local FieldScript = regMeta('FieldScript', Building)
            FieldScript.getFuncBitMask = function(self) return 1 end
            FieldScript.init = function(self) fieldSelf = self end
        )");
        fieldConfig.luaClass = "FieldScript";
        return fieldMake("apple");
    }

    BuildingConfig fieldConfig;
    BuildingConfig scarecrowConfig;
};

TEST_F(BuildingFieldTest, theCellsLieInRowsInsideTheBorderWithThePlant) {
    const PlantConfig& plant = addPlant("apple", 20000, 10000, 3);
    auto field = fieldMake("apple");
    ASSERT_EQ(field->GetPlantCellCount(), 6u);
    const float xs[] = {18.0f, 20.0f, 22.0f};
    const float zs[] = {19.0f, 21.0f};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(field->GetPlantCell(i)->getPos().x, xs[i % 3]) << i;
        EXPECT_FLOAT_EQ(field->GetPlantCell(i)->getPos().y, zs[i / 3]) << i;
        EXPECT_EQ(field->GetPlantCell(i)->getPlantCfg(), &plant);
    }
    EXPECT_EQ(field->GetPlantCell(6), nullptr);
    EXPECT_EQ(field->getPlantCfg(), &plant);
    EXPECT_EQ(field->getWorkMode("work_res"), "apple_out");
    EXPECT_EQ(field->getMaxResourceCount(), 60u);
}

TEST_F(BuildingFieldTest, aFieldTooSmallForACellStillGetsOne) {
    addPlant("apple", 20000, 10000, 3);
    auto field = std::make_shared<Building>(&fieldConfig, D3DXVECTOR2(20.0f, 20.0f), 0, 3, 3, 0.0f);
    field->plantType = "apple";
    field->initBuilding();
    EXPECT_EQ(field->GetPlantCellCount(), 1u);
}

TEST_F(BuildingFieldTest, theBuildResourcesArePaidPerNinthOfTheInnerCells) {
    fieldConfig.buildResources = {{"logs", 5}};
    const struct {
        int32_t width, length;
        uint32_t logs;
    } cases[] = {
        // One or two cells across: no inner cells; 1 and 27 inner cells: one and three ninths.
        {1, 20, 0}, {20, 1, 0}, {2, 30, 0}, {3, 3, 5}, {11, 5, 15},
    };
    for (const auto& c : cases) {
        auto field =
            std::make_shared<Building>(&fieldConfig, D3DXVECTOR2(20.0f, 20.0f), 0, c.width, c.length, 0.0f);
        field->initBuilding();
        EXPECT_EQ(field->getResourcesToBuilding(), (std::map<std::string, uint32_t>{{"logs", c.logs}}))
            << c.width << " x " << c.length;
    }
}

TEST_F(BuildingFieldTest, thePhasesFollowTheHarvestsOfThePlant) {
    const struct {
        const char* plant;
        int32_t ripenTime;
        uint32_t harvests;
        int ticks;
        std::vector<int32_t> phases;
    } cases[] = {
        {"apple", 10000, 3, 10, {0, 1, 2, 3, 2, 3, 2, 3, 4, 0}},
        {"oat", 0, 1, 4, {0, 1, 3, 0}},
    };
    for (const auto& c : cases) {
        addPlant(c.plant, 20000, c.ripenTime, c.harvests);
        auto field = fieldMake(c.plant);
        EXPECT_EQ(fieldPhases(*field, c.ticks), c.phases) << c.plant;
    }
}

TEST_F(BuildingFieldTest, workCellsComeInTheOrderOfTheirPhase) {
    addPlant("apple", 20000, 10000, 3);
    auto field = fieldMake("apple");
    field->refreshWorkCells();
    ASSERT_EQ(field->getPlantWorkStatus(), 0);
    EXPECT_EQ(field->getActualCells(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5})) << "sowing in cell order";
    field->GetPlantCell(1)->setReserve(true);
    field->refreshWorkCells();
    EXPECT_EQ(field->getActualCells(), (std::vector<int32_t>{0, 2, 3, 4, 5}))
        << "reserved cells are left out";
    for (uint32_t i = 0; i < 6; ++i)
        field->GetPlantCell(i)->setState(PLANT_CELL_GROWING);
    const uint32_t times[] = {500, 300, 900, 100, 700, 200};
    for (uint32_t i = 0; i < 6; ++i)
        field->GetPlantCell(i)->setTime(times[i]);
    field->refreshWorkCells();
    ASSERT_EQ(field->getPlantWorkStatus(), 1);
    EXPECT_EQ(field->getActualCells(), (std::vector<int32_t>{3, 5, 0, 4, 2})) << "least grown first";
    EXPECT_EQ(field->getActualCellIndex(0), 3);
    EXPECT_EQ(field->getActualCellIndex(5), -1);
}

TEST_F(BuildingFieldTest, ripeCellsOfTheCurrentHarvestComeLargestYieldFirst) {
    addPlant("apple", 20000, 10000, 3);
    auto field = fieldMake("apple");
    // Ripe with the ripening time so far: yields 1, 8, 2, 10, 4.
    const uint32_t times[] = {2000, 9000, 4000, 10000, 6000, 9500};
    for (uint32_t i = 0; i < 6; ++i) {
        PlantCell& cell = *field->GetPlantCell(i);
        cell.setState(PLANT_CELL_RIPENING);
        cell.setTime(times[i]);
        cell.setHarvestCount(3);
        cell.setState(PLANT_CELL_RIPE);
    }
    field->GetPlantCell(5)->setHarvestCount(0); // counted as its first harvest, not this one
    field->plantWorkStatus = 3;
    field->harvestCount = 3;
    field->refreshWorkCells();
    ASSERT_EQ(field->getPlantWorkStatus(), 3);
    EXPECT_EQ(field->getActualCells(), (std::vector<int32_t>{3, 1, 4, 2, 0}));
    EXPECT_EQ(field->GetPlantCell(5)->getHarvestCount(), 1);
}

TEST_F(BuildingFieldTest, inTheColdNobodyWorksAndAnnualPlantsDie) {
    addPlant("oat", 20000, 0, 1);
    auto field = fieldMake("oat");
    field->refreshWorkCells();
    ASSERT_EQ(field->getActualCellCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        field->GetPlantCell(i)->setState(PLANT_CELL_GROWING);
    field->setWater(500);
    GameTime::getInstance()->scriptRainFall = 50;
    setTemperature(-3.0f);
    field->refreshWorkCells();
    EXPECT_EQ(field->getActualCellCount(), 0u);
    field->updateField(10000);
    EXPECT_EQ(field->getWater(), 500) << "no water step in the cold";
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(field->GetPlantCell(i)->getState(), PLANT_CELL_EMPTY) << i;
}

TEST_F(BuildingFieldTest, theColdTakesAHarvestFromPerennials) {
    addPlant("apple", 20000, 10000, 3);
    auto field = fieldMake("apple");
    PlantCell& ripe = *field->GetPlantCell(0);
    ripe.setState(PLANT_CELL_RIPE);
    ripe.setHarvestCount(2);
    PlantCell& last = *field->GetPlantCell(1);
    last.setState(PLANT_CELL_RIPE);
    last.setHarvestCount(1);
    PlantCell& fresh = *field->GetPlantCell(2);
    fresh.setState(PLANT_CELL_RIPENING); // no ripening time yet: untouched
    setTemperature(-3.0f);
    field->updateField(10000);
    EXPECT_EQ(ripe.getState(), PLANT_CELL_RIPENING);
    EXPECT_EQ(ripe.getHarvestCount(), 1);
    EXPECT_EQ(last.getState(), PLANT_CELL_WITHERED);
    EXPECT_EQ(last.getHarvestCount(), 0);
    EXPECT_EQ(fresh.getState(), PLANT_CELL_RIPENING);
}

TEST_F(BuildingFieldTest, rainFillsTheSoilWithinItsBoundsOncePerSecond) {
    PlantConfig& plant = addPlant("oat", 20000, 0, 1);
    plant.waterAbsorption = 2;
    auto field = fieldMake("oat");
    // (8 - 2) x (6 - 2) = 24 inner square metres of 100 each.
    EXPECT_EQ(field->getWaterMax(), 2400u);
    field->updateField(100);
    EXPECT_EQ(field->getWater(), 0) << "no rain: never below 0";
    GameTime::getInstance()->scriptRainFall = 10;
    field->updateField(500);
    EXPECT_EQ(field->getWater(), 0) << "the second has not passed";
    field->updateField(500);
    EXPECT_EQ(field->getWater(), 238);
    GameTime::getInstance()->scriptRainFall = 1000;
    field->updateField(1000);
    EXPECT_EQ(field->getWater(), 2400) << "never above the maximum";
    EXPECT_FLOAT_EQ(field->getHumidity(), 1.0f);
    plant.humidityMax = 0.8f;
    EXPECT_FALSE(field->isNormalHumidity());
}

TEST_F(BuildingFieldTest, plantsGrowEveryTenSecondsAndFasterNearAScarecrow) {
    addPlant("oat", 100000, 0, 1);
    auto field = fieldMake("oat");
    for (uint32_t i = 0; i < 6; ++i)
        field->GetPlantCell(i)->setState(PLANT_CELL_GROWING);
    auto scarecrow = std::make_shared<Building>(&scarecrowConfig, D3DXVECTOR2(17.0f, 19.0f));
    scarecrow->setState(BUILDING_BUILT);
    GameMap::getInstance()->addBuilding(scarecrow);
    auto unfinished = std::make_shared<Building>(&scarecrowConfig, D3DXVECTOR2(23.0f, 21.0f));
    GameMap::getInstance()->addBuilding(unfinished);
    field->updateField(6000);
    EXPECT_EQ(field->GetPlantCell(0)->getTime(), 0u);
    field->updateField(6000);
    EXPECT_EQ(field->GetPlantCell(0)->getTime(), 20000u) << "the scarecrow 1 away doubles the growth";
    EXPECT_EQ(field->GetPlantCell(1)->getTime(), 10000u);
    EXPECT_EQ(field->GetPlantCell(5)->getTime(), 10000u) << "a scarecrow under construction does not help";
    EXPECT_EQ(field->growTimer, 2000u);
    GameMap::getInstance()->setTechnologyValue(1, 1.5f);
    field->updateField(8000);
    EXPECT_EQ(field->GetPlantCell(1)->getTime(), 25000u);

    // Bonuses that multiply beyond any step, or are no number: the step is held to its range.
    const struct {
        float technology;
        uint32_t time;
    } bonuses[] = {{1e30f, 100000u}, {std::numeric_limits<float>::infinity(), 100000u},
                   {std::numeric_limits<float>::quiet_NaN(), 25000u}};
    for (const auto& bonus : bonuses) {
        field->GetPlantCell(1)->setState(PLANT_CELL_GROWING);
        field->GetPlantCell(1)->setTime(25000);
        GameMap::getInstance()->setTechnologyValue(1, bonus.technology);
        field->updateField(10000);
        EXPECT_EQ(field->GetPlantCell(1)->getTime(), bonus.time) << bonus.technology;
    }
    GameMap::getInstance()->setTechnologyValue(1, 1.0f);
}

TEST_F(BuildingFieldTest, theCellUnderAPointAndTheEdgeOfTheField) {
    addPlant("oat", 100000, 0, 1);
    auto field = fieldMake("oat");
    const struct {
        float x, y;
        int32_t cell;
    } cases[] = {
        {18.0f, 19.0f, 0},  {22.5f, 21.5f, 5},  {20.9f, 18.1f, 1},  {17.0f, 19.0f, -1},
        {23.0f, 19.0f, -1}, {20.0f, 22.0f, -1}, {20.0f, 18.0f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field->getCellByPos(D3DXVECTOR2(c.x, c.y)), c.cell) << c.x << ", " << c.y;
    Building plain;
    EXPECT_EQ(plain.getCellByPos(D3DXVECTOR2(0.0f, 0.0f)), -1);
}

TEST_F(BuildingFieldTest, growShareAndInstantHarvest) {
    addPlant("apple", 20000, 10000, 3);
    addPlant("oat", 30000, 0, 1);
    auto field = fieldMake("apple");
    EXPECT_EQ(field->getGrowShare(), 0.0f);
    field->GetPlantCell(0)->setState(PLANT_CELL_GROWING);
    field->GetPlantCell(0)->setTime(15000);
    field->GetPlantCell(1)->setState(PLANT_CELL_RIPENING);
    field->GetPlantCell(1)->setTime(5000);
    // (15000 + 25000) / (30000 + 30000)
    EXPECT_FLOAT_EQ(field->getGrowShare(), 40000.0f / 60000.0f);
    field->GetPlantCell(2)->setPlantCfg(&plants["oat"]);
    field->GetPlantCell(2)->setState(PLANT_CELL_GROWING);
    field->instantlyHarvest();
    EXPECT_EQ(field->GetPlantCell(0)->getState(), PLANT_CELL_GROWING)
        << "a plant that ripens must ripen first";
    EXPECT_EQ(field->GetPlantCell(1)->getState(), PLANT_CELL_RIPE);
    EXPECT_EQ(field->GetPlantCell(2)->getState(), PLANT_CELL_RIPE);
    EXPECT_EQ(field->GetPlantCell(2)->getHarvestCount(), 1);
    EXPECT_EQ(field->getHarvestCount(), 1u);
    EXPECT_EQ(field->getPlantWorkStatus(), 3);
}

TEST_F(BuildingFieldTest, aNewPlantTypeWaitsForAnEmptyField) {
    const PlantConfig& apple = addPlant("apple", 20000, 10000, 3);
    const PlantConfig& oat = addPlant("oat", 30000, 0, 1);
    auto field = fieldMake("apple");
    field->GetPlantCell(3)->setState(PLANT_CELL_GROWING);
    EXPECT_EQ(field->setPlantType("oat"), "oat");
    EXPECT_EQ(field->getPlantCfg(), &apple);
    EXPECT_EQ(field->GetPlantCell(0)->getPlantCfg(), &apple);
    field->GetPlantCell(3)->setState(PLANT_CELL_EMPTY);
    field->updateField(100);
    EXPECT_EQ(field->getPlantCfg(), &oat);
    EXPECT_EQ(field->getWorkMode("work_res"), "oat_out");
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(field->GetPlantCell(i)->getPlantCfg(), &oat) << i;
    field->setPlantType("unknown");
    EXPECT_EQ(field->getPlantCfg(), nullptr) << "an unknown plant leaves the field without one";
    field->refreshWorkCells();
    EXPECT_EQ(field->getActualCellCount(), 0u);
}

TEST_F(BuildingFieldTest, scriptsReachTheFieldAndItsCells) {
    auto field = scriptedFieldMake();
    runScript(R"(
        local cell = fieldSelf:GetPlantCell(4)
        cell:setState(2)
        cell:addTime(5000, true)
        fieldSelf:setWater(-5)
        scriptSeen = fieldSelf:GetPlantCellCount() * 1000000 + cell:getTime() * 10 + cell:getState()
            + fieldSelf:getWater()
        scriptCell = fieldSelf:getCellByPos(D3DXVECTOR2(22.5, 21.5))
    )");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    lua_getglobal(L, "scriptSeen");
    EXPECT_EQ(lua_tointeger(L, -1), 6000000 + 50000 + 2);
    lua_getglobal(L, "scriptCell");
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_pop(L, 2);
    EXPECT_EQ(field->GetPlantCell(4)->getTime(), 5000u);
}

// The sizable tool's preview makes the cells a second time, and they move: a cell a script
// kept from before holds no cell then, while the field's own look-up finds the moved one and
// the kept area of the field stays.
TEST_F(BuildingFieldTest, aCellKeptByAScriptWhenTheCellsMoveIsAnInvalidSelf) {
    auto field = scriptedFieldMake();
    runScript("kept, keptArea = fieldSelf:GetPlantCell(4), fieldSelf:getArea() kept:setState(2)");
    field->initBuilding();
    runScript(R"(
        local ok, message = pcall(function() return kept:getState() end)
        keptError = tostring(message)
        freshState = fieldSelf:GetPlantCell(4):getState() * 100 + keptArea.x1 - keptArea.x0
        kept, keptArea = nil, nil
    )");
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    lua_getglobal(L, "keptError");
    const std::string error = lua_tostring(L, -1);
    lua_getglobal(L, "freshState");
    EXPECT_EQ(lua_tointeger(L, -1), 200 + field->area.x1 - field->area.x0);
    lua_pop(L, 2);
    EXPECT_NE(error.find("invalid 'self' in function 'getState'"), std::string::npos) << error;
}

} // namespace
