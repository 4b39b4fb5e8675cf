// The placement tests' level: a real script session and map with a landscape of 16 x 16 height
// samples (15 x 15 path-grid cells), all at height 1, and helpers over its heights and cells.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <Navigation/PathfindingA.h>
#include <game/render/Landscape.h>
#include <game/terrain/HeightMap.h>

namespace QNL::placetest {

class TerrainPlaceTest : public livetest::LiveWorldTest {
protected:
    static constexpr int32_t land = 16;

    TerrainPlaceTest() {
        map().createLandscape(land, 0, 0);
        heights().assign(static_cast<size_t>(land) * land, 1.0f);
    }

    GameMap& map() { return *GameMap::getInstance(); }
    std::vector<float>& heights() { return map().getLandscape()->getHeightMap().getHeights(); }
    void setHeight(int32_t x, int32_t y, float h) { heights()[static_cast<size_t>(x + y * land)] = h; }
    float height(int32_t x, int32_t y) const {
        return GameMap::getInstance()->getLandscape()->getHeightMap().getSample(x, y);
    }
    PathfindingA& pathfinder() { return *map().getPathfinder(); }
    void setCell(int32_t x, int32_t y, uint8_t type) { pathfinder().setCellType(x, y, type); }

    // A global number of the script state; -1 when it is not a number.
    double scriptNumber(const char* name) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        lua_getglobal(L, name);
        const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
        lua_pop(L, 1);
        return value;
    }
};

inline CellRect placeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    CellRect r;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    return r;
}

} // namespace QNL::placetest

// The statement stops the program after writing a log line that holds the message.
#define PLACE_EXPECT_STOP(statement, message)                                                                \
    do {                                                                                                     \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                ::QNL::openLogFile();                                                                        \
                statement;                                                                                   \
            },                                                                                               \
            ::testing::KilledBySignal(SIGABRT), "");                                                         \
        EXPECT_TRUE(::testsupport::logHas(message)) << (message);                                            \
    } while (0)
