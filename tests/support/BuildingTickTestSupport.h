// The world of the building tick tests: the live world on a main script that defines a
// building class that counts its callbacks and records its listener notifications, citizen
// classes that answer the building's questions, and helpers that make buildings and citizens.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/world/StatusIcons.h>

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

class BuildingTickTest : public livetest::LiveWorldTest {
protected:
    // Script thread states of the session; a threads fixture raises it in SetUpTestSuite.
    static inline unsigned luaThreadStates = 1;

    BuildingTickTest() : LiveWorldTest(tickWorldScript, luaThreadStates) {
        initBuildingStatusIcons();
        worker = walkerKind("Worker");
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

    // The map's buildings use the test's kinds: the map goes first.
    ~BuildingTickTest() override {
        // As the frame does before a level goes: the icons go to the map, which deletes them.
        for (const auto& building : GameMap::getInstance()->getBuildings())
            building->releaseIcons();
        releaseWorld();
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
        return LiveWorldTest::makeCitizen(&worker, x, y, age);
    }

    HumanConfig worker;
    BuildingConfig shop;
};

} // namespace QNL::ticktest
