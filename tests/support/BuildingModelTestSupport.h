// A world for the building model, drawing and fire tests: the live world at time 0 on a main
// script that defines building classes counting their callbacks, and helpers that write
// prefab files and make placed buildings of a configuration.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <memory>
#include <string>

namespace QNL::modeltest {

// Callback masks: onPrefabChange 12, onAnimation 14, onPivotsGeneration 16,
// onHeightCalculation 17; updateEmitter 18.
constexpr uint32_t modelHouseMask = (1u << 12) | (1u << 14) | (1u << 16) | (1u << 17);
constexpr uint32_t emitterHouseMask = 1u << 18;

inline const char* modelWorldScript = R"(
    calls = {}
    local function count(key) calls[key] = (calls[key] or 0) + 1 end
    houseHeight = 0
    lastAnimation = -1
    local function define(name, mask)
        local class = regMeta(name, Building)
        class.getFuncBitMask = function(self) return mask end
        class.onPrefabChange = function(self) count(name .. ':onPrefabChange') end
        class.onAnimation = function(self, ms) count(name .. ':onAnimation') lastAnimation = ms end
        class.onPivotsGeneration = function(self) count(name .. ':onPivotsGeneration') end
        class.onHeightCalculation = function(self) return houseHeight end
        class.updateEmitter = function(self) count(name .. ':updateEmitter') end
        return class
    end
    define('ModelHouse', 217088)
    define('EmitterHouse', 262144)
    define('PlainHouse', 0)
)";

class BuildingModelWorld : public livetest::LiveWorldTest {
protected:
    BuildingModelWorld() : LiveWorldTest(modelWorldScript, 1) { GameTime::getInstance()->time = 0; }

    ~BuildingModelWorld() override { unlinkShippedConfig(); }

    double scriptNumber(const std::string& expression) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        if (luaL_dostring(L, ("return " + expression).c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_settop(L, 0);
            return 0.0;
        }
        const double value = lua_tonumber(L, -1);
        lua_settop(L, 0);
        return value;
    }

    // A configuration of a work building of width x length cells centred on its position,
    // with five construction stages "models/<set>/step0.prefab" to "step4.prefab". The game
    // configuration keeps every prefab it read: a test that writes its own gives its own set.
    static BuildingConfig modelConfig(const std::string& luaClass, uint32_t width = 2, uint32_t length = 2,
                                      const std::string& set = "test") {
        const std::wstring folder = L"models/" + std::wstring(set.begin(), set.end()) + L"/";
        BuildingConfig config;
        config.name = "TestHouse";
        config.luaClass = luaClass;
        config.type = Work;
        config.width = width;
        config.length = length;
        config.modelCenter = D3DXVECTOR2(static_cast<float>(width) / 2.0f, static_cast<float>(length) / 2.0f);
        config.buildTime = 10;
        config.durability = 10000;
        config.extinguishCount = 5;
        for (int i = 0; i < 5; ++i)
            config.prefabSteps.push_back(folder + L"step" + std::to_wstring(i) + L".prefab");
        config.damagedPrefab = folder + L"damaged.prefab";
        config.destroyPrefab = folder + L"destroyed.prefab";
        config.burnedPrefab = folder + L"burned.prefab";
        return config;
    }

    // Made and initialised as the map's building creation does, and put in the map's list.
    std::shared_ptr<Building> place(const BuildingConfig* config, float x, float y, float angle = 0.0f) {
        auto building = std::make_shared<Building>(config, D3DXVECTOR2(x, y), 0, 1, 1, angle);
        building->initBuilding();
        GameMap::getInstance()->addBuilding(building);
        return building;
    }

    // A built building (state 4) at full durability.
    std::shared_ptr<Building> placeBuilt(const BuildingConfig* config, float x, float y, float angle = 0.0f) {
        std::shared_ptr<Building> building = place(config, x, y, angle);
        building->setState(BUILDING_BUILT);
        building->durability = building->getDurabilityMax();
        return building;
    }

    // Every stage, damaged, destroyed and burnt prefab with the same pivots.
    static void writeModelPrefabs(const std::string& pivots, const std::string& set = "test") {
        const std::string text = "<model res=\"models/test/house.msm\"/><collision res=\"models/test/house.col\"/>" + pivots;
        for (int i = 0; i < 5; ++i)
            test::writeFile("models/" + set + "/step" + std::to_string(i) + ".prefab", text);
        for (const char* name : {"damaged", "destroyed", "burned"})
            test::writeFile("models/" + set + "/" + name + ".prefab", text);
    }
};

} // namespace QNL::modeltest
