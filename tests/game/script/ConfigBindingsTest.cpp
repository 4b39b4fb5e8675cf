// Every configuration class's script readers answer the loaded configuration's own values,
// for every record of the shipped configuration.
#include "GameLuaTestSupport.h"

#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/CraftConfig.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/config/PlantConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/frame/EventSystem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace QNL;

namespace configbindingstest {

// Lua's text of a value: numbers as "%.14g", vectors by components, tables as "key=value;".
std::string show(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.14g", value);
    return text;
}
std::string show(bool on) { return on ? "true" : "false"; }
std::string show(float value) { return show(static_cast<double>(value)); }
std::string show(int32_t value) { return show(static_cast<double>(value)); }
std::string show(uint32_t value) { return show(static_cast<double>(value)); }
std::string show(uint8_t value) { return show(static_cast<double>(value)); }
std::string show(const std::string& text) { return text; }
std::string show(const D3DXVECTOR2& v) { return show(v.x) + "," + show(v.y); }
std::string show(const D3DXVECTOR3& v) { return show(v.x) + "," + show(v.y) + "," + show(v.z); }
std::string show(const D3DXVECTOR4& v) { return show(v.x) + "," + show(v.y) + "," + show(v.z) + "," + show(v.w); }
template <class T> std::string show(const std::map<std::string, T>& map) {
    std::string text;
    for (const auto& [key, value] : map)
        text += key + "=" + show(value) + ";";
    return text;
}
std::string show(const std::vector<std::string>& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i)
        text += show(static_cast<uint32_t>(i + 1)) + "=" + list[i] + ";";
    return text;
}

const char* const showScript = R"(
    function show(v)
        local kind = tolua.type(v)
        if kind == 'D3DXVECTOR2' then return show(v.x) .. ',' .. show(v.y) end
        if kind == 'D3DXVECTOR3' then return show(v.x) .. ',' .. show(v.y) .. ',' .. show(v.z) end
        if kind == 'D3DXVECTOR4' then return show(v.x) .. ',' .. show(v.y) .. ',' .. show(v.z) .. ',' .. show(v.w) end
        if type(v) == 'number' then return string.format('%.14g', v) end
        if type(v) == 'table' then
            local keys = {}
            for k in pairs(v) do keys[#keys + 1] = k end
            table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
            local t = ''
            for _, k in ipairs(keys) do t = t .. show(k) .. '=' .. show(v[k]) .. ';' end
            return t
        end
        return tostring(v)
    end
)";

// A member as scripts read it ("getX" a method, "getX(1)" a call as written, ".x" a variable)
// beside the native value it must show.
template <class C> struct Reader {
    std::string member;
    std::function<std::string(const C&)> native;
};

template <class B, class T> struct FieldRef {
    const char* member;
    T B::*pointer;
    template <class C> operator Reader<C>() const {
        const auto p = pointer;
        return {member, [p](const C& c) { return show(c.*p); }};
    }
};

template <class B, class T> FieldRef<B, T> field(const char* member, T B::*pointer) { return {member, pointer}; }

template <class C, class F> Reader<C> computed(const char* member, F f) {
    return {member, [f](const C& c) { return show(f(c)); }};
}

const std::vector<Reader<AnimalConfig>> animalConfigReaders = {
    field("getName", &AnimalConfig::name), field("icon", &AnimalConfig::icon),
    field("getLuaClass", &AnimalConfig::luaClass), field("isFearPeople", &AnimalConfig::fearPeople),
    field("isKind", &AnimalConfig::kind), field("isWild", &AnimalConfig::wild),
    field("getVisionRadius", &AnimalConfig::visionRadius), field("getMoveSpeed", &AnimalConfig::speed),
    field("getCollisionRadius", &AnimalConfig::collisionRadius),
    field("getAnimalsPerPastureCell", &AnimalConfig::animalsPerCell),
    field("getHunterPriority", &AnimalConfig::hunterPriority), field("getAgeDieFrom", &AnimalConfig::ageDieFrom),
    field("getAgeDieTo", &AnimalConfig::ageDieTo), field("getAgeGrown", &AnimalConfig::ageGrown),
    field("getAgeSlaughtering", &AnimalConfig::slaughteringAge),
    field("getReproductionTime", &AnimalConfig::reproductionTimer),
    field("getProductionTime", &AnimalConfig::productionTimer),
    computed<AnimalConfig>("haveResourcesProduction", [](const AnimalConfig& c) { return c.haveResourcesProduction(); }),
    field("getResourcesProduction", &AnimalConfig::production), field("getResourcesOut", &AnimalConfig::resourceOut),
    field("getFoodResource", &AnimalConfig::eatResource),
    field("getSatietyReduceTemperature", &AnimalConfig::satietyReduceTemperatureMax),
    field("getSatietyMax", &AnimalConfig::satietyMax), field("getSatietyCritical", &AnimalConfig::satietyCritical),
    field("getSatietyPerFood", &AnimalConfig::foodSatiety),
    field("getWaterSatietyMax", &AnimalConfig::waterSatietyMax),
    field("getWaterSatietyCritical", &AnimalConfig::waterSatietyCritical),
    field("getWaterSatietyPerWater", &AnimalConfig::waterSatietyPerWater),
    field("getModelRotateAngle", &AnimalConfig::modelRotateAngle),
    field("getSaddleManHeight", &AnimalConfig::saddleManHeight),
    field("getSaddleWomanHeight", &AnimalConfig::saddleWomanHeight), field("getButtonId", &AnimalConfig::buttonId),
    field("getSphereRadius", &AnimalConfig::sphereRadius), field("getSphereCenter", &AnimalConfig::sphereCenter),
    field("getDieSound", &AnimalConfig::dieSound), field("getActionPercent", &AnimalConfig::actionPercent)
};

const std::vector<Reader<HumanConfig>> humanConfigReaders = {
    field("getName", &HumanConfig::name), field("getLuaClass", &HumanConfig::luaClass),
    field("getIsCitizen", &HumanConfig::isCitizen), field("getIsEnemy", &HumanConfig::isEnemy),
    field("getMaleSkeletal", &HumanConfig::maleSkeletal), field("getFemaleSkeletal", &HumanConfig::femaleSkeletal),
    field("getResTransformBone", &HumanConfig::resTransformBone),
    field("getDieAnimationName", &HumanConfig::dieAnimationName), field("getBaseSpeed", &HumanConfig::baseSpeed),
    field("getRadius", &HumanConfig::radius), field("getSphereRadius", &HumanConfig::sphereRadius),
    field("getSphereCenterX", &HumanConfig::sphereCenterX), field("getSphereCenterY", &HumanConfig::sphereCenterY),
    field("getSphereCenterZ", &HumanConfig::sphereCenterZ), field("getTeenAge", &HumanConfig::teenAge),
    field("getAdultAge", &HumanConfig::adultAge), field("getElderlyAge", &HumanConfig::elderlyAge),
    field("getChildSatietyCoef", &HumanConfig::childSatietyCoef),
    field("getTeenSatietyCoef", &HumanConfig::teenSatietyCoef),
    field("getAdultSatietyCoef", &HumanConfig::adultSatietyCoef),
    field("getCarryingCapacity", &HumanConfig::carryingCapacity), field("getMaxSatiety", &HumanConfig::maxSatiety),
    field("getMaxHeat", &HumanConfig::maxHeat), field("getCriticalSatiety", &HumanConfig::criticalSatiety),
    field("getCriticalHeat", &HumanConfig::criticalHeat), field("getNormalHeat", &HumanConfig::normalHeat),
    field("getRotateSpeed", &HumanConfig::rotateSpeed), field("getMaleHeight", &HumanConfig::maleHeight),
    field("getFemaleHeight", &HumanConfig::femaleHeight), field("getMaleTeenHeight", &HumanConfig::maleTeenHeight),
    field("getFemaleTeenHeight", &HumanConfig::femaleTeenHeight), field("getMaxHealth", &HumanConfig::maxHealth),
    field("getAdditionalCarryingCapacity", &HumanConfig::additionalCarryingCapacity),
    field("getDieRangeBegin", &HumanConfig::dieRangeBegin), field("getDieRangeEnd", &HumanConfig::dieRangeEnd),
    field("getEducationAgeStart", &HumanConfig::educationAgeStart),
    field("getEducationAgeEnd", &HumanConfig::educationAgeEnd),
    field("getEducationTime", &HumanConfig::educationTime)
};

const std::vector<Reader<DiseaseConfig>> diseaseConfigReaders = {
    field("getName", &DiseaseConfig::name), field("getInfectionRadius", &DiseaseConfig::infectionRadius),
    field("getInfectionChance", &DiseaseConfig::infectionChance), field("isHeavy", &DiseaseConfig::heavy),
    field("isWorkerInfection", &DiseaseConfig::infectionsCitizens),
    field("isAnimalInfection", &DiseaseConfig::infectionAnimals),
    field("getMedicamentCount", &DiseaseConfig::medicamentCount), field("getHealTime", &DiseaseConfig::healTime),
    field("getDiseaseChance", &DiseaseConfig::diseaseChance),
    field("getSatietyIncrease", &DiseaseConfig::increaseSatiety),
    field("getWalkDecrease", &DiseaseConfig::decreaseWalk), field("getWorkDecrease", &DiseaseConfig::decreaseWork),
    field("getWarmIncrease", &DiseaseConfig::increaseWarm), field("getImmunityTime", &DiseaseConfig::immunityTime)
};

const std::vector<Reader<PlantConfig>> plantConfigReaders = {
    field("getName", &PlantConfig::name), field("getVisibleName", &PlantConfig::visibleName),
    computed<PlantConfig>("getGrowTime", [](const PlantConfig& c) { return c.getGrowTime(); }),
    computed<PlantConfig>("getRipenTime", [](const PlantConfig& c) { return c.getRipenTime(); }),
    field("getHarvestCount", &PlantConfig::harvestCount), field("getResourceCount", &PlantConfig::resourceCount),
    field("getHumidityMin", &PlantConfig::humidityMin), field("getHumidityMax", &PlantConfig::humidityMax),
    computed<PlantConfig>("getWaterAbsorption", [](const PlantConfig& c) { return c.getWaterAbsorption(); }),
    field("getGrowthDeceleration", &PlantConfig::growthDeceleration),
    computed<PlantConfig>("getAnglesCount", [](const PlantConfig& c) { return c.getAnglesCount(); }),
    field("getTemperatureMin", &PlantConfig::temperatureMin), field("isField", &PlantConfig::field),
    field("getResourceOut", &PlantConfig::resourceOut), field("getOutResource", &PlantConfig::resourceOut),
    field("getGrowDesc", &PlantConfig::growInfo), field("isAutumnColor", &PlantConfig::autumnColor)
};

const std::vector<Reader<ResourceConfig>> resourceConfigReaders = {
    field("getName", &ResourceConfig::name), field("getVisibleName", &ResourceConfig::visibleName),
    field("getStorageClass", &ResourceConfig::storageClass), field("getWeight", &ResourceConfig::weight),
    field("getFood", &ResourceConfig::food), field("getMineWork", &ResourceConfig::mineWork),
    field("getFireTime", &ResourceConfig::fireTime), field("getWarm", &ResourceConfig::warm),
    field("getLimitCategory", &ResourceConfig::limitCategory), field("icon", &ResourceConfig::icon),
    field("getEquipDuration", &ResourceConfig::equipDuration), field("getWorkBonus", &ResourceConfig::workBonus),
    field("getColdResist", &ResourceConfig::coldResist),
    field("getColdTemperatureMin", &ResourceConfig::coldTemperatureMin),
    field("getSequence", &ResourceConfig::sequence),
    field("getTransportAnimation", &ResourceConfig::transportAnimation),
    field("getBuyingRate", &ResourceConfig::buyingRate), field("getSellingRate", &ResourceConfig::sellingRate)
};

const std::vector<Reader<ResourceSourceConfig>> resourceSourceConfigReaders = {
    field("getName", &ResourceSourceConfig::name), field("getSoundMine", &ResourceSourceConfig::soundMine),
    field("getSoundDestroy", &ResourceSourceConfig::soundDestroy),
    field("getResourceOut", &ResourceSourceConfig::resourceOut),
    field("getResourceClass", &ResourceSourceConfig::resourceClass),
    field("getResourceCount", &ResourceSourceConfig::resourceCount),
    field("getAdditionalResourceOut", &ResourceSourceConfig::additionalResourceOut),
    field("getAdditionalResourceCount", &ResourceSourceConfig::additionalResourceCount),
    field("getVisionRadius", &ResourceSourceConfig::visionRadius), field("getRadius", &ResourceSourceConfig::radius),
    field("getCollisionRadius", &ResourceSourceConfig::collisionRadius),
    field("isAutumnColor", &ResourceSourceConfig::autumnColor),
    field("getGrowTime", &ResourceSourceConfig::growTime),
    field("getLifeTimeCoef", &ResourceSourceConfig::lifeTimeCoef),
    field("getTemperatureMin", &ResourceSourceConfig::temperatureMin),
    field("getColdDieChance", &ResourceSourceConfig::coldDieChance),
    field("isDestroy", &ResourceSourceConfig::destroy)
};

const std::vector<Reader<BuildingConfig>> buildingConfigReaders = {
    field("getWidth", &BuildingConfig::width), field("getLength", &BuildingConfig::length),
    field("getName", &BuildingConfig::name), field("getVisibleName", &BuildingConfig::visibleName),
    field("getDescription", &BuildingConfig::description), field("getLuaClass", &BuildingConfig::luaClass),
    field("getType", &BuildingConfig::type),
    computed<BuildingConfig>("isWorkBuilding", [](const BuildingConfig& c) { return (c.typeFlags & BUILDING_FLAG_WORK) != 0; }),
    computed<BuildingConfig>("isCellsBuilding", [](const BuildingConfig& c) { return (c.typeFlags & BUILDING_FLAG_CELLS) != 0; }),
    computed<BuildingConfig>("isHarborBuilding", [](const BuildingConfig& c) { return (c.typeFlags & BUILDING_FLAG_HARBOR) != 0; }),
    computed<BuildingConfig>("checkTypeFlag(6)", [](const BuildingConfig& c) { return (c.typeFlags & 6u) != 0; }),
    field("getFoundationWidth", &BuildingConfig::foundationWidth),
    field("getFoundationLength", &BuildingConfig::foundationLength),
    field(".autoWarmIncrease", &BuildingConfig::autoWarmIncrease),
    field(".autoSatietyIncrease", &BuildingConfig::autoSatietyIncrease),
    field(".relaxationBuff", &BuildingConfig::relaxationBuff),
    field(".relaxationResource", &BuildingConfig::relaxationResource),
    field(".buildTime", &BuildingConfig::buildTime), field(".noWorkTimeout", &BuildingConfig::noWorkTimeout),
    field(".durability", &BuildingConfig::durability), field(".damageIgnore", &BuildingConfig::damageIgnore),
    field(".buildCellsOrientation", &BuildingConfig::buildCellsOrientation),
    field(".storageClass", &BuildingConfig::storageClass), field(".castleClass", &BuildingConfig::castleClass),
    field(".terrainAutoaligmentDisabled", &BuildingConfig::terrainAutoaligmentDisabled),
    field(".profession", &BuildingConfig::profession), field(".upgrade", &BuildingConfig::upgrade),
    field(".sound", &BuildingConfig::sound), field(".capacity", &BuildingConfig::capacity),
    field(".icon", &BuildingConfig::icon), field(".iconBig", &BuildingConfig::iconBig),
    field(".mapName", &BuildingConfig::mapName), field(".actionCursor", &BuildingConfig::actionCursor),
    field(".actionRadius", &BuildingConfig::actionRadius),
    field(".actionRadiusColor", &BuildingConfig::actionRadiusColor),
    field(".materialGroupPosIgnore", &BuildingConfig::materialGroupPosIgnore),
    field(".workTimeScale", &BuildingConfig::workTimeScale), field(".anglePlaceMax", &BuildingConfig::anglePlaceMax),
    field(".buildersMax", &BuildingConfig::buildersMax), field(".workersMax", &BuildingConfig::workersMax),
    field(".visitorsMax", &BuildingConfig::visitorsMax), field(".animalsMax", &BuildingConfig::animalsMax),
    field(".hideInside", &BuildingConfig::hideInside),
    field(".useRealTimeAnimation", &BuildingConfig::useRealTimeAnimation),
    field(".extractDepositType", &BuildingConfig::extractDepositType), field(".haveDoor", &BuildingConfig::haveDoor),
    field(".doorOffset", &BuildingConfig::doorOffset), field(".fireChance", &BuildingConfig::fireChance),
    field(".fireCheckTime", &BuildingConfig::fireCheckTime),
    field(".fireSpreadTime", &BuildingConfig::fireSpreadTime),
    field(".fireChanceBySpread", &BuildingConfig::fireChanceBySpread),
    field(".fireRadius", &BuildingConfig::fireRadius), field(".extinguishCount", &BuildingConfig::extinguishCount),
    field(".happiness", &BuildingConfig::happiness), field(".conceivingBaby", &BuildingConfig::conceivingBaby),
    field(".workMaskScale", &BuildingConfig::workMaskScale),
    field(".buildingNumTexture", &BuildingConfig::buildingNumTexture),
    field(".unbuildingNumTexture", &BuildingConfig::unbuildingNumTexture),
    field(".housesBarn", &BuildingConfig::housesBarn), field(".modelCenter", &BuildingConfig::modelCenter),
    field(".foundationOffsetX", &BuildingConfig::foundationOffsetX),
    field(".foundationOffsetZ", &BuildingConfig::foundationOffsetZ),
    field(".canBePlacedAtPavement", &BuildingConfig::canBePlacedAtPavement)
};

const std::vector<Reader<CraftConfig>> craftConfigReaders = {
    computed<CraftConfig>("getNeedResourceMap", [](const CraftConfig& c) { return c.getNeedResourceMap(); }),
    field(".resourceOut", &CraftConfig::resourceOut), field(".visibleName", &CraftConfig::visibleName),
    field(".count", &CraftConfig::count), field(".time", &CraftConfig::time)
};

const std::vector<Reader<TechnologyConfig>> technologyConfigReaders = {
    field(".visibleName", &TechnologyConfig::visibleName), field(".visibleDesc", &TechnologyConfig::visibleDesc),
    field(".time", &TechnologyConfig::time), field("getDependencies", &TechnologyConfig::dependencies),
    computed<TechnologyConfig>("getBonus(0)", [](const TechnologyConfig& c) { return c.getBonus(0); }),
    computed<TechnologyConfig>("getBonus(1)", [](const TechnologyConfig& c) { return c.getBonus(1); }),
    computed<TechnologyConfig>("getBonus(2)", [](const TechnologyConfig& c) { return c.getBonus(2); }),
    computed<TechnologyConfig>("getBonus(3)", [](const TechnologyConfig& c) { return c.getBonus(3); }),
    computed<TechnologyConfig>("getBonus(4)", [](const TechnologyConfig& c) { return c.getBonus(4); }),
    computed<TechnologyConfig>("getBonus(5)", [](const TechnologyConfig& c) { return c.getBonus(5); })
};

class ConfigBindingsTest : public ::testing::Test {
protected:
    ConfigBindingsTest() {
        test::writeFile("scripts/main.lua", showScript);
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
    }
    ~ConfigBindingsTest() override {
        test::scriptResultText("cfg = nil collectgarbage('collect')");
        GameLuaMachine::destroyInstance();
        EventSystem::destroyInstance();
    }

    // Each record pushed as a constant reference: all its readers in one chunk against the
    // native values joined the same way.
    template <class C>
    void expectReadersMatch(const std::map<std::string, C>* records, const char* type, const std::vector<Reader<C>>& readers) {
        ASSERT_NE(records, nullptr);
        ASSERT_FALSE(records->empty()) << type;
        std::string chunk = "return table.concat({";
        for (const Reader<C>& reader : readers) {
            const std::string& m = reader.member;
            const std::string read = m[0] == '.' ? "cfg" + m : m.find('(') != std::string::npos ? "cfg:" + m : "cfg:" + m + "()";
            chunk += "show(" + read + "), ";
        }
        chunk += "}, '|')";
        for (const auto& [name, record] : *records) {
            SCOPED_TRACE(std::string(type) + " " + name);
            std::string expected;
            for (const Reader<C>& reader : readers)
                expected += (expected.empty() ? "" : "|") + reader.native(record);
            test::setScriptGlobal("cfg", const_cast<C*>(&record), (std::string("const ") + type).c_str());
            const std::string got = test::scriptResultText(chunk);
            if (got == expected)
                continue;
            // Name the first member that differs.
            for (const Reader<C>& reader : readers) {
                const std::string& m = reader.member;
                const std::string read = m[0] == '.' ? "cfg" + m : m.find('(') != std::string::npos ? "cfg:" + m : "cfg:" + m + "()";
                EXPECT_EQ(test::scriptResultText("return show(" + read + ")"), reader.native(record)) << m;
            }
            EXPECT_EQ(got, expected);
        }
    }
};

} // namespace configbindingstest

using configbindingstest::ConfigBindingsTest;

TEST_F(ConfigBindingsTest, EveryReaderOfEveryShippedRecordAnswersTheNativeValue) {
    using namespace configbindingstest;
    const GameConfig* config = GameConfig::getInstance();
    ASSERT_TRUE(config->configsLoaded);
    expectReadersMatch(config->animalCfgs, "AnimalConfig", animalConfigReaders);
    expectReadersMatch(config->humanCfgs, "HumanConfig", humanConfigReaders);
    expectReadersMatch(config->diseaseCfgs, "DiseaseConfig", diseaseConfigReaders);
    expectReadersMatch(config->plantCfgs, "PlantConfig", plantConfigReaders);
    expectReadersMatch(config->resourceCfgs, "ResourceConfig", resourceConfigReaders);
    expectReadersMatch(config->resourceSourceCfgs, "ResourceSourceConfig", resourceSourceConfigReaders);
    expectReadersMatch(config->buildingCfgs, "BuildingConfig", buildingConfigReaders);
    expectReadersMatch(config->craftCfgs, "CraftConfig", craftConfigReaders);
    expectReadersMatch(config->technologyCfgs, "TechnologyConfig", technologyConfigReaders);
}

// The readers that hand out containers and codes give them under their own type names, and a
// constant record refuses the one writing method.
TEST_F(ConfigBindingsTest, ContainerReadersKeepTheirTypesAndConstantRecordsRefuseWriting) {
    const GameConfig* config = GameConfig::getInstance();
    test::setScriptGlobal("res", const_cast<ResourceConfig*>(&config->resourceCfgs->begin()->second), "const ResourceConfig");
    test::setScriptGlobal("src", const_cast<ResourceSourceConfig*>(&config->resourceSourceCfgs->begin()->second),
                          "const ResourceSourceConfig");
    test::setScriptGlobal("hall", const_cast<BuildingConfig*>(&config->buildingCfgs->begin()->second), "const BuildingConfig");
    EXPECT_EQ(test::scriptResultText("return table.concat({tolua.type(res:getPrefab()), tolua.type(res:getVitamins()), "
                                     "tolua.type(src:getDestroyAnimation()), tolua.type(hall.buildResources), "
                                     "tolua.type(hall.indoorCells)}, '|')"),
              "std::wstring|const std::set<uint32_t>|RES_SOURCE_DESTROY_ANIMATION|std::map<std::string,uint32_t>|"
              "IndoorHouseCellVector");
    EXPECT_NE(test::scriptResultText("return select(2, pcall(function() hall:setType(1) end))")
                  .find("error in function 'setType'.\n     argument #1 is 'const BuildingConfig'; 'BuildingConfig' expected."),
              std::string::npos);
    // A prefab index past the list is the script's mistake.
    test::setScriptGlobal("beast", const_cast<AnimalConfig*>(&config->animalCfgs->begin()->second), "const AnimalConfig");
    for (const char* call : {"src:getPrefab(src:getPrefabCount())", "beast:getPrefab(beast:getPrefabCount())"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(test::scriptResultText(std::string("return select(2, pcall(function() return ") + call + " end))")
                      .find("Bad num prefab ["),
                  std::string::npos);
    }
    EXPECT_EQ(test::scriptResultText("return tostring(beast:getPrefabCount() == 0 or beast:getPrefab(0) == beast:getPrefab(0))"),
              "true");
    test::scriptResultText("res, src, hall, beast = nil, nil, nil, nil");
}
