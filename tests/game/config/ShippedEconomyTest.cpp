// The shipped economy holds together: whatever a kind costs, and whatever a workshop crafts
// from, the village can come by.
#include "ConfigTestSupport.h"
#include "tests/game/script/GameLuaTestSupport.h"

#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/CraftConfig.h>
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

class ShippedEconomyTest : public ::testing::Test {
protected:
    // A game session over the shipped building classes and tables: the classes need the
    // session's bindings.
    void SetUp() override {
        test::writeFile("scripts/main.lua", "require 'scripts/buildings'\n");
        test::useShippedBuildingScripts();
        test::startSession(*GameLuaMachine::getInstance());
        runScript(R"(
            function shippedRecipes(name)
                local holder = rawget(_G, name)
                while type(holder) == 'table' do
                    local recipes = rawget(holder, 'recipes')
                    if type(recipes) == 'table' then return table.concat(recipes, ',') end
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
    static std::vector<std::string> recipesOf(const std::string& luaClass) {
        lua_State* L = scriptState();
        lua_getglobal(L, "shippedRecipes");
        lua_pushstring(L, luaClass.c_str());
        std::vector<std::string> out;
        if (lua_pcall(L, 1, 1, 0) == 0 && lua_isstring(L, -1)) {
            std::istringstream list(lua_tostring(L, -1));
            for (std::string name; std::getline(list, name, ',');)
                out.push_back(name);
        }
        lua_settop(L, 0);
        return out;
    }
};

bool withinReach(const std::map<std::string, uint32_t>& goods, const std::set<std::string>& had) {
    for (const auto& [name, amount] : goods)
        if (amount > 0 && had.count(name) == 0)
            return false;
    return true;
}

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
