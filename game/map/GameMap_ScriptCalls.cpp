// The map's calls of its own script methods: the first-person view, the camera animation,
// the player's actions, the interface's frame and the start of a level.
#include "game/map/GameMap.h"

#include "game/ui/WindowGame.h"
#include "game/world/LiveObject.h"

#include <engine/core/Guarded.h>

#include <tolua++.h>

namespace QNL {

void GameMap::initFirstPersonWindow(LiveObject* liveObject, WindowGame* window) {
    guardedStep(QNL_HERE, "GameMap.initFirstPersonWindow", [&] {
        LuaMutexGuard lock(*this);
        lua_State* L = getLuaState();
        prepareMethodCall(L, "initFirstPersonWindow");
        luaPush(L, static_cast<const ILuaClass*>(liveObject));
        tolua_pushusertype(L, window, "WindowGame");
        doLuaCall(L, "initFirstPersonWindow", 3);
        lua_pop(L, 1);
    });
}

void GameMap::cameraAnimationTransform(const D3DXVECTOR3& position, uint32_t count) {
    guardedStep(QNL_HERE, "GameMap.cameraAnimationTransform",
                [&] { luaCall("cameraAnimationTransform", position, static_cast<unsigned>(count)); });
}

void GameMap::onActionProcess(uint32_t actionType) {
    guardedStep(QNL_HERE, "GameMap.onActionProcess",
                [&] { luaCall("onActionProcess", static_cast<unsigned>(actionType)); });
}

void GameMap::updateGUI(uint64_t frameMs) {
    guardedStep(QNL_HERE, "GameMap.updateGUI",
                [&] { luaCall("updateGUI", static_cast<float>(frameMs) * 0.001f); });
}

void GameMap::onCreateLevel(bool created) {
    guardedStep(QNL_HERE, "GameMap.onCreateLevel", [&] { luaCall("onCreateLevel", created); });
}

} // namespace QNL
