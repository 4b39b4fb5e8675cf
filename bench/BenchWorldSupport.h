// Shared set-up of the world benchmarks: a fresh working folder with the game's script state
// started over the shipped configuration, a small skeleton, animal and citizen kinds that
// neither starve nor die of age while a benchmark runs, and the game parameters by name.
#pragma once

#include "bench/BenchWorkFolder.h"
#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/AnimFixtures.h"
#include "tests/support/GameParamsTestSupport.h"

#include <engine/core/Log.h>
#include <game/config/AnimalConfig.h>
#include <game/config/GameConfig.h>
#include <game/config/HumanConfig.h>
#include <game/world/GameTime.h>
#include <game/world/LiveObject.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace benchworld {

// The script classes "Grazer" (animals) and "Walker" (citizens) without callbacks.
inline const char* const script = R"(
    Grazer = regMeta('Grazer', Animal)
    function Grazer:getFuncBitMask() return 0 end
    function Grazer:init() end
    function Grazer:onNewAge() end
    Walker = regMeta('Walker', Human)
    function Walker:getFuncBitMask() return 0 end
    function Walker:init() end
    function Walker:onNewAge() end
)";

// The skeleton "bench" (one joint) with the animations the kinds below name, and its body's
// prefab (its mesh is made in code where a benchmark sets a mesh maker).
inline void writeBenchCharacter() {
    QNL::test::writeFile("animals/bench.prefab", "<model res=\"animals/bench.msh\"/>");
    testsupport::writeCharacter("bench", "animals/bench.prefab", {{"root"}},
                                testsupport::namedClips({{"walk", 1.0f}, {"idle", 1.0f}, {"eat", 0.5f},
                                                         {"sleep", 1.0f}, {"die", 1.0f}, {"forward", 1.0f}}));
}

// Works in a new folder of the process under the temporary folder, removed at exit (emptied
// when a session was started there before), and starts the game's script session; the game
// clock stands 100 seasons in.
inline void startSession(const std::string& folderName) {
    namespace fs = std::filesystem;
    const fs::path folder = benchfolder::enter(folderName);
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        fs::remove_all(entry.path(), ignored);
    fs::create_directories("anim");
    QNL::openLogFile();
    QNL::test::writeFile("scripts/main.lua", script);
    writeBenchCharacter();
    QNL::test::startSession(*QNL::GameLuaMachine::getInstance());
    QNL::GameTime::getInstance()->time = 100 * QNL::LiveObject::seasonMs;
    // A mild, steady weather instead of the climate script's.
    QNL::GameTime::getInstance()->scriptWeather = true;
    QNL::GameTime::getInstance()->scriptTemperature = 20.0f;
}

// An animal kind of the class "Grazer" with the skeleton's animations.
inline QNL::AnimalConfig animalKind(const std::string& name, bool wild) {
    QNL::AnimalConfig kind;
    kind.name = name;
    kind.luaClass = "Grazer";
    kind.wild = wild;
    kind.speed = 2.0f;
    kind.collisionRadius = 0.5f;
    kind.ageDieFrom = 200;
    kind.ageDieTo = 250;
    kind.satietyMax = kind.waterSatietyMax = 100000000;
    kind.satietyCritical = kind.waterSatietyCritical = 1000;
    kind.foodSatiety = kind.waterSatietyPerWater = 1000;
    kind.eatResource = "hay";
    kind.walkAnimations = {"walk"};
    kind.stayAnimation = {"idle"};
    kind.eatAnimations = {"eat"};
    kind.sleepAnimation = {"sleep"};
    kind.dieAnimations = {"die"};
    return kind;
}

// A citizen kind of the class "Walker" that neither starves, freezes nor dies of age while a
// benchmark runs.
inline QNL::HumanConfig citizenKind() {
    QNL::HumanConfig kind;
    kind.name = "benchPeasant";
    kind.luaClass = "Walker";
    kind.isCitizen = true;
    kind.baseSpeed = 1.0f;
    kind.radius = 0.3f;
    kind.teenAge = 6;
    kind.adultAge = 16;
    kind.elderlyAge = 200;
    kind.maxSatiety = 100000000;
    kind.maxHeat = kind.normalHeat = 100000000;
    kind.criticalSatiety = kind.criticalHeat = 1000;
    kind.maxHealth = 100;
    kind.carryingCapacity = 10;
    kind.dieRangeBegin = 240;
    kind.dieRangeEnd = 250;
    return kind;
}

// Sets a game parameter by its configuration name, float or unsigned; an unknown name ends
// the benchmark.
inline void setGameParam(const std::string& name, float value) {
    if (!testsupport::setGameParamByName(QNL::GameConfig::getInstance()->params, name, value)) {
        QLOG(0) << "benchworld: no game parameter " << name;
        std::abort();
    }
}

// Runs a chunk on the main script state; a script error ends the benchmark.
inline void runScript(const std::string& benchName, const char* chunk) {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    QNL::LuaMutexGuard lock(L);
    if (luaL_dostring(L, chunk) != 0) {
        QLOG(0) << benchName << ": " << lua_tostring(L, -1);
        std::abort();
    }
}

} // namespace benchworld
