// The shipped sky script fills the fog fields of the sky record by the time of day and the
// rain: a pale haze at noon, a dark and dim fog at night, a grey and darker fog in rain.
#include <game/frame/FrameStart.h>
#include <game/map/GameMap.h>
#include <game/render/RenderTargets.h>
#include <game/script/GameLuaMachine.h>
#include <game/world/GameTime.h>

#include <engine/core/Log.h>

#include <lua.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

namespace {

float brightness(const D3DXVECTOR4& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

class SkyFogScript : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        QNL::GameTime::getInstance()->scriptWeather = true;
        QNL::GameLuaMachine* machine = QNL::GameLuaMachine::getInstance();
        lua_State* L = machine->getMainState();
        tolua_ENGINE_open(L);
        tolua_BKM_open(L);
        std::ifstream in(std::string(BRK_SOURCE_DIR) + "/data/scripts/level/sky.lua");
        machine->doString(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    void TearDown() override {
        QNL::sunParams = QNL::SunParams{};
        QNL::GameMap::destroyInstance();
        QNL::GameLuaMachine::destroyInstance();
        QNL::GameTime::destroyInstance();
    }
    // The record after the sky script ran at a share of the day, with a rainfall.
    QNL::SunParams at(uint64_t dayShareTenths, int32_t rain) {
        QNL::GameTime* clock = QNL::GameTime::getInstance();
        clock->scriptRainFall = rain;
        clock->time = 2 * QNL::GameTime::dayMs + QNL::GameTime::dayMs * dayShareTenths / 10;
        QNL::sunParams = QNL::SunParams{};
        // The sun's colour follows the map's sun of the previous call: run twice.
        QNL::callUpdateSunParams();
        QNL::callUpdateSunParams();
        return QNL::sunParams;
    }
};

} // namespace

TEST_F(SkyFogScript, fillsTheFogByTimeOfDayAndRain) {
    const QNL::SunParams noon = at(2, 0), night = at(7, 0), rain = at(2, 30);
    // Noon: the clear day's haze, about (0.68, 0.74, 0.80), a little lighter towards the sun.
    EXPECT_NEAR(noon.fogColorOppositeSun.x, 0.68f, 0.05f);
    EXPECT_NEAR(noon.fogColorOppositeSun.y, 0.74f, 0.05f);
    EXPECT_NEAR(noon.fogColorOppositeSun.z, 0.80f, 0.05f);
    EXPECT_GE(brightness(noon.fogColorSun), brightness(noon.fogColorOppositeSun));
    EXPECT_NEAR(noon.fogParams.x, 0.0011f, 1e-5f);
    EXPECT_GT(noon.fogParams.y, 0.0f);
    EXPECT_GT(noon.fogParams.z, 0.0f);
    // Night: dark and bluish, still a fog the shader takes (density above zero).
    for (const D3DXVECTOR4& c : {night.fogColorSun, night.fogColorOppositeSun}) {
        EXPECT_LT(brightness(c), 0.1f);
        EXPECT_GT(c.z, c.x);
    }
    EXPECT_GT(night.fogParams.x, 0.0f);
    // Rain: grey, darker than the clear day, and thicker.
    EXPECT_LT(brightness(rain.fogColorOppositeSun), 0.5f * brightness(noon.fogColorOppositeSun));
    EXPECT_NEAR(rain.fogColorOppositeSun.x, rain.fogColorOppositeSun.z, 0.01f);
    EXPECT_GT(rain.fogParams.x, noon.fogParams.x);
}

TEST_F(SkyFogScript, duskFogIsWarmTowardsTheSunAndDarkerThanTheDay) {
    const QNL::SunParams noon = at(2, 0), dusk = at(4, 0);
    // The evening sun stands low, where its light turns warm.
    const float y = QNL::GameMap::getInstance()->getSunDir().y;
    ASSERT_GT(y, 0.2f);
    ASSERT_LT(y, 0.45f);
    EXPECT_GT(dusk.fogColorSun.x, dusk.fogColorSun.z);
    EXPECT_GT(brightness(dusk.fogColorSun), brightness(dusk.fogColorOppositeSun));
    EXPECT_LT(brightness(dusk.fogColorOppositeSun), brightness(noon.fogColorOppositeSun));
}
