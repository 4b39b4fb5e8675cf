// The world of the building tick tests: a real script session whose main script defines a
// building class that counts its callbacks and records its listener notifications, citizen
// classes that answer the building's questions, a map with a landscape whose navigation is
// built (every cell passable), and helpers that make buildings and citizens on it.
#pragma once

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NavigationTestSupport.h"

#include <engine/core/Log.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/frame/EventSystem.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>
#include <game/world/StatusIcons.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QNL::ticktest {

// "Shop" counts every callback in calls["Shop:<name>"] and appends every notification to
// "notes"; its updateWorker answers workerAnswer, its updateBuild buildAnswer. "Quiet" has
// no callbacks. "Worker" citizens take every pile offered.
inline const char* tickWorldScript = R"(
    calls = {}
    notes = {}
    workerAnswer = true
    buildAnswer = 0
    asked = {}
    local function count(key) calls[key] = (calls[key] or 0) + 1 end
    Shop = regMeta('Shop', Building)
    Shop.getFuncBitMask = function(self) return shopMask end
    for _, name in ipairs({'init', 'onLoaded', 'onStateChange', 'onBuildProgress', 'generateResourceBuildArea',
        'onEvent', 'update', 'updateWork', 'updatePlayer', 'onResourceChange', 'onPrefabChange', 'onTimeout',
        'onAnimation', 'resourcesCalculation', 'onPivotsGeneration', 'onHeightCalculation', 'updateEmitter',
        'generateResourceArea', 'updateIcons', 'onDestroy'}) do
        Shop[name] = function(self) count('Shop:' .. name) end
    end
    Shop.updateWorker = function(self, worker)
        count('Shop:updateWorker')
        table.insert(asked, worker:getUID())
        return workerAnswer
    end
    Shop.updateBuild = function(self, worker, builder)
        count('Shop:updateBuild')
        return buildAnswer
    end
    Shop.notifyListeners = function(self, name) table.insert(notes, name) end
    Quiet = regMeta('Quiet', Building)
    Quiet.getFuncBitMask = function(self) return 0 end
    Quiet.notifyListeners = function(self, name) end
    Worker = regMeta('Worker', Human)
    Worker.getFuncBitMask = function(self) return 0 end
    Worker.transferResourceOut = function(self, pile) count('Worker:transferResourceOut') return true end
    Worker.mineSource = function(self, source) count('Worker:mineSource') return true end
    shopMask = 0x3FFFFF
)";

class BuildingTickTest : public ::testing::Test {
protected:
    static constexpr uint64_t startTime = 40 * 3000000ull;
    // Script thread states of the session; a threads fixture raises it in SetUpTestSuite.
    static inline unsigned luaThreadStates = 1;

    BuildingTickTest() {
        openLogFile();
        test::writeFile("scripts/main.lua", tickWorldScript);
        GameLuaMachine::processorCountOverride = luaThreadStates;
        test::startSession(*GameLuaMachine::getInstance());
        GameTime::getInstance()->time = startTime;
        GameTime::getInstance()->scriptWeather = true;
        GameTime::getInstance()->scriptTemperature = 20.0f;
        testsupport::setLandHeights(64, {});
        testsupport::buildOpenNavigation();
        EventSystem::getInstance()->takeAll();
        initBuildingStatusIcons();
        worker.name = "Worker";
        worker.luaClass = "Worker";
        worker.isCitizen = true;
        worker.adultAge = 16;
        worker.teenAge = 10;
        shop.name = "Shop";
        shop.luaClass = "Shop";
        shop.type = Work;
        shop.typeFlags = BUILDING_FLAG_WORK;
        shop.width = 2;
        shop.length = 2;
        shop.workersMax = 4;
        shop.buildersMax = 3;
        shop.visitorsMax = 2;
        shop.haveDoor = true;
        shop.storageClass = storageClassDefault;
    }

    ~BuildingTickTest() override {
        Game::instance().workerControlled.reset();
        // As the frame does before a level goes: the icons go to the map, which deletes them.
        for (const auto& building : GameMap::getInstance()->getBuildings())
            building->releaseIcons();
        GameMap::destroyInstance();
    }

    int calls(const std::string& key) {
        return test::scriptCallCount(key);
    }

    // The strings of a global list, in order.
    std::vector<std::string> list(const char* name) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        std::vector<std::string> out;
        lua_getglobal(L, name);
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    void runScript(const std::string& chunk) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
    }

    // A building of the configuration at (x, y) on the map, initialised and in the given state.
    std::shared_ptr<Building> makeBuilding(const BuildingConfig* config, float x, float y, unsigned int state) {
        auto building = std::make_shared<Building>(config, D3DXVECTOR2(x, y), 0, 2, 2, 0.0f);
        building->initBuilding();
        building->setState(state);
        building->resetMaxWorkerCount();
        GameMap::getInstance()->addBuilding(building);
        return building;
    }

    std::shared_ptr<Human> makeCitizen(float x, float y, uint8_t age = 20) {
        auto citizen = std::make_shared<Human>(true, age, &worker);
        EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, y)));
        return citizen;
    }

    HumanConfig worker;
    BuildingConfig shop;
};

} // namespace QNL::ticktest
