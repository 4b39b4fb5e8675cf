// What in-game frames leave behind for the next test: the profiler's stages and the two post
// effects the frame's start made; the frame count, the cached weather, the light direction,
// the birds and undergrowth jobs, the event queue and the render-queue pool; the map script's per-frame callbacks for frames run
// without the shipped scripts.
#pragma once

#include "tests/support/GuiTestSupport.h"

#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/scene/RenderQueuePool.h>
#include <game/app/BloomConfig.h>
#include <game/app/Brackenmoor.h>
#include <game/app/RenderDetails.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameRender.h>
#include <game/frame/FrameTail.h>
#include <game/render/RenderTargets.h>
#include <game/render/ShadowCascades.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/GameTime.h>

#include <lua.hpp>
#include <plat/trove.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

namespace testsupport {

// The script API opened in the game's script state and the map's frame callbacks defined:
// "updateSunParams" counts its calls in the global "sunParamsCalls", "updateGUI" and the stock
// count "updateVillageResources" do nothing.
// The device as the start-up readies it for frames: its state, the frame's event query (ended
// once, as after a presented frame) and the built shader pack mounted.
inline void readyDeviceForFrames() {
    QNL::Graphics::getInstance()->getRenderDevice(0)->init();
    QNL::frameQuery = QNL::Graphics::getInstance()->CreateQuery(D3D11_QUERY_EVENT);
    ASSERT_TRUE(QNL::frameQuery);
    QNL::Graphics::getInstance()->getDevice(0)->endFrameQuery();
    guitest::mountShaders();
}

// Copies of the built packs in the working folder, each mounted as the folder of its name.
inline void mountPackCopies(const std::string& packsDir, std::initializer_list<const char*> packs) {
    for (const char* pack : packs) {
        const std::string file = std::string(pack) + ".pak";
        std::filesystem::copy_file(packsDir + "/" + file, file);
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(std::wstring(file.begin(), file.end()),
                                          std::wstring(pack, pack + std::strlen(pack)), checksum),
                  TROVE_OK);
    }
}

inline void defineMapFrameCallbacks() {
    QNL::GameLuaMachine* machine = QNL::GameLuaMachine::getInstance();
    lua_State* L = machine->getMainState();
    lua_getglobal(L, "getGameMap");
    const bool opened = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!opened) {
        tolua_ENGINE_open(L);
        tolua_BKM_open(L);
    }
    machine->doString("sunParamsCalls = 0\n"
                      "function GameMap:updateSunParams() sunParamsCalls = sunParamsCalls + 1 end\n"
                      "function GameMap:updateGUI(seconds) end\n"
                      "function GameMap:onCreateLevel(isNew) end\n"
                      "function GameMap:updateVillageResources() end");
}

// How often the in-game frames called the map's "updateSunParams" since the definition.
inline int sunParamsCalls() {
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    lua_getglobal(L, "sunParamsCalls");
    const int calls = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return calls;
}

// The map's callbacks of defineMapFrameCallbacks undefined again.
inline void releaseMapFrameCallbacks() {
    if (QNL::GameLuaMachine::hasInstance())
        QNL::GameLuaMachine::getInstance()->doString(
            "if GameMap then GameMap.updateSunParams = nil; GameMap.updateGUI = nil; GameMap.onCreateLevel = nil; "
            "GameMap.updateVillageResources = nil end; sunParamsCalls = nil");
}

inline void releaseInGameFrameLeftovers() {
    // The map's callbacks go with the frames that used them.
    releaseMapFrameCallbacks();
    QNL::deleteProfilerStages();
    delete QNL::g_postEffectHDR;
    QNL::g_postEffectHDR = nullptr;
    delete QNL::g_postEffectBloom;
    QNL::g_postEffectBloom = nullptr;
    // The frames' count, their light and the jobs they left for the next frame.
    QNL::waitBirdsUpdate();
    for (const auto& job : QNL::undergrowthJobs)
        job->wait();
    QNL::undergrowthJobs.clear();
    QNL::frameCounter = 0;
    // The weather the frames asked for stays cached under its game time.
    QNL::GameTime::emptyCaches();
    QNL::lightDirection = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    for (D3DXMATRIX& matrix : QNL::shadowMatrices)
        matrix = D3DXMATRIX();
    // The events the frames posted and the render queues they took.
    QNL::EventSystem::destroyInstance();
    QNL::RenderQueuePool::destroyInstance();
}

} // namespace testsupport
