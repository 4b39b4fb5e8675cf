// The shipped economy holds together: whatever a kind costs, and whatever a workshop crafts
// from, the village can come by.
#include "ConfigTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"

#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/CraftConfig.h>
#include <game/config/DiseaseConfig.h>
#include <game/config/PlantConfig.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/map/GameMap.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace configtest;

namespace {

bool withinReach(const std::map<std::string, uint32_t>& goods, const std::set<std::string>& had) {
    for (const auto& [name, amount] : goods)
        if (amount > 0 && had.count(name) == 0)
            return false;
    return true;
}

class ShippedEconomyTest : public ::testing::Test {
protected:
    // A game session over the shipped building classes and tables: the classes need the
    // session's bindings.
    void SetUp() override {
        test::writeFile("scripts/main.lua", "require 'scripts/buildings'\n");
        test::useShippedBuildingScripts();
        test::startSession(*GameLuaMachine::getInstance());
        runScript(R"(
            -- A field of the class or its nearest base that has it, as a list: a list's
            -- values, a set's keys, or the value itself.
            function shippedClassField(name, field)
                local holder = rawget(_G, name)
                while type(holder) == 'table' do
                    local value = rawget(holder, field)
                    if type(value) == 'table' then
                        local out = {}
                        for key, item in pairs(value) do
                            out[#out + 1] = tostring(type(key) == 'number' and item or key)
                        end
                        return table.concat(out, ',')
                    elseif value ~= nil then
                        return tostring(value)
                    end
                    holder = getmetatable(holder)
                end
                return ''
            end
        )");
    }

    void TearDown() override {
        GameMap::destroyInstance();
        releaseGame();
    }

    // The recipes that buildings of the script class craft ("recipes" of the class or a base).
    static std::vector<std::string> recipesOf(const std::string& luaClass) { return classField(luaClass, "recipes"); }

    // A field of the script class or a base, as a list (see shippedClassField).
    static std::vector<std::string> classField(const std::string& luaClass, const char* field) {
        lua_State* L = scriptState();
        lua_getglobal(L, "shippedClassField");
        lua_pushstring(L, luaClass.c_str());
        lua_pushstring(L, field);
        std::vector<std::string> out;
        if (lua_pcall(L, 2, 1, 0) == 0 && lua_isstring(L, -1)) {
            std::istringstream list(lua_tostring(L, -1));
            for (std::string name; std::getline(list, name, ',');)
                out.push_back(name);
        }
        lua_settop(L, 0);
        return out;
    }

    // What the workers of the shipped kinds bring in: the output of the sources of their class
    // ("sourceClass"), their "product", the yield of their "prey", the crops a field may grow,
    // what a pasture's animals give, and what the workshops craft from all that. A good that
    // only the player's own tools or the start's stock give is not among them.
    static std::set<std::string> madeByWorkers(const GameConfig& c) {
        std::set<std::string> made;
        std::map<std::string, std::vector<std::string>> recipes;
        for (const auto& [name, kind] : *c.buildingCfgs) {
            for (const std::string& sourceClass : classField(kind.luaClass, "sourceClass"))
                for (const auto& [sourceName, source] : *c.resourceSourceCfgs)
                    if (std::to_string(source.resourceClass) == sourceClass)
                        for (const std::string& out : {source.resourceOut, source.additionalResourceOut})
                            if (!out.empty())
                                made.insert(out);
            for (const std::string& product : classField(kind.luaClass, "product"))
                made.insert(product);
            for (const std::string& prey : classField(kind.luaClass, "prey"))
                if (c.animalCfgs->count(prey) == 1)
                    for (const auto& [out, amount] : c.animalCfgs->at(prey).resourceOut)
                        made.insert(out);
            if (kind.type == Planting)
                for (const auto& [plantName, plant] : *c.plantCfgs)
                    if (plant.field)
                        made.insert(plant.resourceOut);
            if (kind.type == Pasture || kind.type == FixedPasture)
                for (const auto& [animalName, animal] : *c.animalCfgs)
                    if (!animal.wild)
                        for (const auto* goods : {&animal.resourceOut, &animal.production})
                            for (const auto& [out, amount] : *goods)
                                made.insert(out);
            for (const std::string& recipe : recipesOf(kind.luaClass))
                if (c.craftCfgs->count(recipe) == 1)
                    recipes[name].push_back(recipe);
        }
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [name, list] : recipes)
                for (const std::string& recipe : list) {
                    const CraftConfig& craft = c.craftCfgs->at(recipe);
                    if (withinReach(craft.needResources, made) && made.insert(craft.resourceOut).second)
                        grew = true;
                }
        }
        return made;
    }
};

} // namespace

// The village comes by what its sources, fields, orchards and animals give, and by what the
// workshops of the kinds it can pay for craft from that: every kind must cost only such goods,
// and every recipe of a workshop it can put up must take only such goods (a kind that costs
// what only its own workshop makes never stands; a recipe with an input no one makes is never
// crafted).
TEST_F(ShippedEconomyTest, EveryCostAndEveryCraftedInputIsWithinTheVillagesReach) {
    const GameConfig& c = *GameConfig::getInstance();
    ASSERT_TRUE(c.configsLoaded);
    std::set<std::string> had;
    for (const auto& [name, source] : *c.resourceSourceCfgs)
        for (const std::string& out : {source.resourceOut, source.additionalResourceOut})
            if (!out.empty())
                had.insert(out);
    for (const auto& [name, plant] : *c.plantCfgs)
        had.insert(plant.resourceOut);
    for (const auto& [name, animal] : *c.animalCfgs)
        for (const auto* goods : {&animal.resourceOut, &animal.production})
            for (const auto& [out, amount] : *goods)
                had.insert(out);
    std::map<std::string, std::vector<std::string>> recipes;
    for (const auto& [name, kind] : *c.buildingCfgs)
        for (const std::string& recipe : recipesOf(kind.luaClass)) {
            ASSERT_EQ(c.craftCfgs->count(recipe), 1u) << name << " crafts " << recipe;
            recipes[name].push_back(recipe);
        }
    ASSERT_FALSE(recipes.empty());
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, kind] : *c.buildingCfgs)
            if (withinReach(kind.buildResources, had))
                for (const std::string& recipe : recipes[name]) {
                    const CraftConfig& craft = c.craftCfgs->at(recipe);
                    if (withinReach(craft.needResources, had) && had.insert(craft.resourceOut).second)
                        grew = true;
                }
    }
    for (const auto& [name, kind] : *c.buildingCfgs) {
        for (const auto& [resource, amount] : kind.buildResources)
            EXPECT_TRUE(amount == 0 || had.count(resource) == 1) << name << " costs " << resource;
        if (withinReach(kind.buildResources, had))
            for (const std::string& recipe : recipes[name])
                for (const auto& [resource, amount] : c.craftCfgs->at(recipe).needResources)
                    EXPECT_TRUE(amount == 0 || had.count(resource) == 1)
                        << name << " crafts " << recipe << " from " << resource;
    }
}

// The game's own rules use these goods: the citizens heal their diseases with herbs, heat their
// houses with coal before firewood, and take the best tool and the warmest dress the barns hold.
// Each of them needs workers who make it, or the rule never applies once the start's stock is
// gone (a sick citizen stays sick, the dress and the coal are never seen).
TEST_F(ShippedEconomyTest, EveryGoodTheRulesUseIsMadeByWorkers) {
    const GameConfig& c = *GameConfig::getInstance();
    ASSERT_TRUE(c.configsLoaded);
    std::vector<std::string> used = {"herbs", "coal", "firewood"};
    for (const auto* equipment : {&c.tools, &c.dresses})
        for (const EquipmentEntry& entry : *equipment)
            if (entry.name != "default_tool" && entry.name != "default_dress")
                used.push_back(entry.name);
    ASSERT_GT(used.size(), 5u);
    const std::set<std::string> made = madeByWorkers(c);
    for (const std::string& good : used)
        EXPECT_EQ(made.count(good), 1u) << good << " is used by the rules, but no workers make it";
}

// A heavy disease heals only in a hospital, a kind of the profession "hospital" that serves with
// a worker and takes the sick as visitors; without one a citizen who caught it stays sick.
TEST_F(ShippedEconomyTest, EveryHeavyDiseaseHasAHospitalToHealIn) {
    const GameConfig& c = *GameConfig::getInstance();
    ASSERT_TRUE(c.configsLoaded);
    bool heavy = false;
    for (const auto& [name, disease] : *c.diseaseCfgs)
        heavy = heavy || disease.heavy;
    ASSERT_TRUE(heavy);
    std::vector<std::string> hospitals;
    for (const auto& [name, kind] : *c.buildingCfgs)
        if (kind.profession == "hospital" && kind.workersMax > 0 && kind.visitorsMax > 0)
            hospitals.push_back(name);
    EXPECT_FALSE(hospitals.empty());
}
