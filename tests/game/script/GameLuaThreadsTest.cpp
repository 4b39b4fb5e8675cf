// Workers call script methods of shared game objects on their own script threads; a call
// through CEGUI's Lua module waits for the state lock.
#include "GameLuaTestSupport.h"

#include <engine/lua/LuaObjectBase.h>
#include <engine/lua/LuaStackValue.h>
#include <engine/jobs/TaskManager.h>
#include <engine/gui/GUIManager.h>
#include <game/script/GameLuaObject.h>

#include <CEGUI/RendererModules/Null/Renderer.h>
#include <CEGUI/ScriptModules/Lua/ScriptModule.h>
#include <CEGUI/System.h>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>
#include <memory>
#include <string>

using namespace QNL;

namespace {

class Farm : public GameLuaObject {
public:
    Farm() : GameLuaObject(0, "Farm") {}
};

const char* threadsScript = R"(
    Farm = regMeta('Farm', GameMap)
    function Farm:produce(a, b)
        local t = {}
        for i = 1, 4 do t[i] = a + i end
        self.stock = table.concat(t, ';')
        return a * 2 + b
    end
    function Farm:label(v, flag) return type(v) .. tostring(flag) end
    function worth(i, s) return s .. '=' .. i end
)";

} // namespace

TEST(GameScriptThreads, EightWorkersCallSharedObjectsAndGlobals) {
    test::writeFile("scripts/main.lua", threadsScript);
    GameLuaMachine::processorCountOverride = 8;
    GameLuaMachine& machine = *GameLuaMachine::getInstance();
    test::startSession(machine);
    ASSERT_EQ(machine.threadStates.size(), 9u);
    std::vector<std::unique_ptr<Farm>> farms;
    for (int i = 0; i < 5; ++i)
        farms.push_back(std::make_unique<Farm>());
    constexpr int calls = 4000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&, t] {
            currentWorkerIndex = t;
            for (int k = 0; k < calls; ++k) {
                Farm& farm = *farms[static_cast<size_t>(k % 5)];
                if (farm.luaCall("produce", k, t).toInt(-1) != k * 2 + t)
                    ++wrong;
                if (farm.luaCallGlobal("worth", k, std::to_string(t)).toString("") !=
                    std::to_string(t) + "=" + std::to_string(k))
                    ++wrong;
                if (k % 32 == 0) {
                    Farm own;
                    if (own.luaCall("label", D3DXVECTOR3(1, 2, 3), false).toString("") != "userdatafalse")
                        ++wrong;
                }
            }
            if (lua_gettop(machine.threadStates[static_cast<size_t>(t)]) != 0)
                ++wrong;
            currentWorkerIndex = -1;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
    farms.clear();
    GameLuaMachine::destroyInstance();
}

TEST(GameScriptThreads, GuiModuleCallWaitsWhileAnotherThreadHoldsTheLock) {
    CEGUI::NullRenderer::bootstrapSystem();
    test::writeFile("scripts/main.lua", "guiRan = false");
    GameLuaMachine::processorCountOverride = 2;
    GameLuaMachine& machine = *GameLuaMachine::getInstance();
    test::startSession(machine);
    auto* module = dynamic_cast<CEGUI::LuaScriptModule*>(CEGUI::System::getSingleton().getScriptingModule());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getLuaState(), machine.guiState);
    // The module's bindings are in the shared global table.
    lua_State* L = machine.getMainState();
    lua_getglobal(L, "CEGUI");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_settop(L, 0);

    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::atomic<bool> guiDone{false};
    std::thread holder([&] {
        LuaMutexGuard lock(L);
        holding = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!holding)
        std::this_thread::yield();
    std::thread gui([&] {
        module->executeString("guiRan = true");
        guiDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(guiDone.load());
    release = true;
    holder.join();
    gui.join();
    EXPECT_TRUE(guiDone.load());
    lua_getglobal(L, "guiRan");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    GameLuaMachine::destroyInstance();
    EXPECT_EQ(CEGUI::System::getSingleton().getScriptingModule(), nullptr);
    CEGUI::NullRenderer::destroySystem();
}

// The worker and GUI script threads stay alive when the scripts drop the globals that name
// them: a worker's callback and a GUI call afterwards still run on live threads.
// A worker's script thread holding a result for its worker counts for the library as a
// suspended coroutine: a script that resumed it would run that value on the worker's stack and
// take it away under the worker. The machine's threads are refused; the scripts' own run.
TEST(GameScriptThreads, ScriptsResumeTheirOwnCoroutinesButNotTheMachinesThreads) {
    test::writeFile("scripts/main.lua", std::string(threadsScript) +
                                            "function Farm:recipe() return function() return 'ran' end end");
    GameLuaMachine::processorCountOverride = 1;
    GameLuaMachine& machine = *GameLuaMachine::getInstance();
    test::startSession(machine);
    Farm farm;
    lua_State* worker = machine.threadStates[0];
    {
        currentWorkerIndex = 0;
        LuaStackValue held = farm.luaCall("recipe");
        currentWorkerIndex = -1;
        ASSERT_EQ(lua_gettop(worker), 1);
        machine.doString("answers = {} "
                         "for i = 0, 1 do "
                         "  answers[#answers + 1] = tostring(select(2, pcall(coroutine.resume, _threads[i]))) "
                         "end "
                         "local co = coroutine.create(function(a) coroutine.yield(a + 1) return a + 2 end) "
                         "answers[#answers + 1] = tostring(select(2, coroutine.resume(co, 5))) "
                         "answers[#answers + 1] = tostring(select(2, coroutine.resume(co))) "
                         "answers[#answers + 1] = tostring(select(2, coroutine.resume(co))) "
                         "answers = table.concat(answers, '|')");
        EXPECT_EQ(lua_gettop(worker), 1);
        const std::string refused = "coroutine.resume: a script thread of the machine cannot be resumed";
        EXPECT_EQ(machine.getGlobalString("answers"),
                  refused + "|" + refused + "|6|7|cannot resume dead coroutine");
    }
    EXPECT_EQ(lua_gettop(worker), 0);
    GameLuaMachine::destroyInstance();
}

TEST(GameScriptThreads, ThreadsSurviveScriptsDroppingTheirGlobals) {
    CEGUI::NullRenderer::bootstrapSystem();
    test::writeFile("scripts/main.lua", threadsScript);
    GameLuaMachine::processorCountOverride = 2;
    GameLuaMachine& machine = *GameLuaMachine::getInstance();
    test::startSession(machine);
    machine.doString("_threads = nil ceguiThread = nil guiRan = false collectgarbage('collect') "
                     "for i = 1, 1000 do local t = {i, tostring(i)} end collectgarbage('collect')");
    Farm farm;
    std::vector<int> answers;
    std::thread worker([&] {
        for (int t : {0, 1, 2}) {
            currentWorkerIndex = t;
            answers.push_back(farm.luaCall("produce", 20, t).toInt(-1));
        }
        currentWorkerIndex = -1;
    });
    worker.join();
    EXPECT_EQ(answers, (std::vector<int>{40, 41, 42}));
    auto* module = dynamic_cast<CEGUI::LuaScriptModule*>(CEGUI::System::getSingleton().getScriptingModule());
    ASSERT_NE(module, nullptr);
    module->executeString("guiRan = true");
    lua_State* L = machine.getMainState();
    lua_getglobal(L, "guiRan");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    GameLuaMachine::destroyInstance();
    CEGUI::NullRenderer::destroySystem();
}
