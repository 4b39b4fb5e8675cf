#include "game/world/Game.h"

#include "game/map/GameMap.h"
#include "game/terrain/HeightMap.h"
#include "game/world/Earthquake.h"
#include "game/world/GameTime.h"
#include "game/world/Lightning.h"
#include "game/world/Tornado.h"
#include "game/world/VikingRaid.h"

#include <engine/core/Log.h>
#include <engine/scene/Sky.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QNL {

float Game::getGlobalWet() const {
    return GameTime::getInstance()->getGlobalWet();
}

uint32_t Game::getSecsInDay() const {
    return static_cast<uint32_t>(GameTime::dayMs / 1000);
}

uint32_t Game::getSecsInSeason() const {
    return static_cast<uint32_t>(GameTime::seasonMs / 1000);
}

uint32_t Game::getSeason() const {
    return GameTime::getInstance()->getSeasonIndex();
}

uint32_t Game::getSeasonDay() const {
    return GameTime::getInstance()->getDayInSeason();
}

float Game::getDayTime() const {
    return GameTime::getInstance()->getDayTime();
}

float Game::getYearTime() const {
    return GameTime::getInstance()->getYearTime();
}

std::string Game::getSeasonName() const {
    return GameTime::getInstance()->getSeasonName();
}

float Game::getTemperature() const {
    return GameTime::getInstance()->getTemperature();
}

int32_t Game::getRainFall() const {
    return GameTime::getInstance()->getRainFallPositive();
}

std::array<float, 4> Game::getSunColor() const {
    return GameTime::getInstance()->getSunColorRain();
}

namespace {

// The sky is made before the first in-game frame (by the level thread, or by the frame's first
// use); until then both colours are 0.
std::array<float, 4> skyColour(const D3DXVECTOR4 Sky::*colour) {
    if (!Sky::hasInstance())
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const D3DXVECTOR4& c = Sky::getInstance()->*colour;
    return {c.x, c.y, c.z, c.w};
}

} // namespace

std::array<float, 4> Game::getSkyAmbientColor() const {
    return skyColour(&Sky::m_ambientColor);
}

std::array<float, 4> Game::getSkyFogColor() const {
    return skyColour(&Sky::m_fogColor);
}

float Game::getLightningFlash() const {
    return Lightning::getLightningFlash();
}

void Game::setWeatherScript(bool on) {
    GameTime::getInstance()->scriptWeather = on;
}

void Game::setScriptTemperature(float value) {
    // Every comparison with a temperature of no number fails: the forced value stays.
    if (std::isnan(value)) {
        QLOG(2) << "Script temperature is no number: kept at " << GameTime::getInstance()->scriptTemperature;
        return;
    }
    GameTime::getInstance()->scriptTemperature = value;
}

void Game::setScriptRainFall(float value) {
    // Truncated toward zero; values outside the 32-bit range are held at its ends.
    if (std::isnan(value))
        value = 0.0f;
    const float clamped = std::fmax(std::fmin(value, 2147483520.0f), -2147483648.0f);
    GameTime::getInstance()->scriptRainFall = static_cast<int32_t>(clamped);
}

void Game::startLightning(const D3DXVECTOR3& position) {
    // A bolt grows down from its top in short steps: one from far up would pass the mesh's
    // limit, which stops the program.
    constexpr float highestTop = 1000.0f;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        QLOG(2) << "Lightning at (" << position.x << ", " << position.y << ", " << position.z
                << ") is no number: no bolt";
        return;
    }
    D3DXVECTOR3 top = position;
    if (top.y > highestTop) {
        QLOG(2) << "Lightning top " << top.y << " lies too high: the bolt starts at " << highestTop;
        top.y = highestTop;
    }
    GameMap::getInstance()->getLightning().start(top);
}

void Game::startTornado(const D3DXVECTOR2& start, const D3DXVECTOR2& end, uint32_t lifeTime) {
    GameMap::getInstance()->tornado.start(start, end, lifeTime);
}

void Game::startVikingRaid(uint32_t count) {
    GameMap::getInstance()->vikingRaid.createVikingShip(count);
}

void Game::startEarthquake(const D3DXVECTOR2& position, uint32_t time, uint32_t realTime, float strength, float radius,
                           bool destroy) {
    // The camera shakes by the strength: one of no number, or infinite, would take the view
    // with it.
    if (!std::isfinite(strength)) {
        QLOG(2) << "Earthquake strength " << strength << " is no number: no earthquake";
        return;
    }
    // The damage falls off over the radius: below 0 it would grow with the distance.
    if (!(radius >= 0.0f) || !std::isfinite(radius)) {
        QLOG(2) << "Earthquake radius " << radius << " is no number or below 0: no earthquake";
        return;
    }
    Earthquake& quake = GameMap::getInstance()->earthquake;
    quake.pos = position;
    quake.timeLeft = time;
    quake.realTimeLeft = realTime;
    quake.strength = strength;
    quake.radius = radius;
    quake.destroy = destroy;
    quake.timer = 0;
}

void Game::damageUnderwaterBuildings(uint32_t amount) {
    GameMap::getInstance()->damageUnderwaterBuildings(amount);
}

void Game::extrudeLand(int x, int y, int width, int length, float delta, float min, float max) {
    GameMap* map = GameMap::getInstance();
    // A script's rectangle, kept within a cell of the map: no end overflows, and cells outside
    // are not walked.
    const int64_t n = map->getLandSize();
    const auto clip = [n](int64_t v) { return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, -1), n)); };
    const int x1 = clip(int64_t(x) + width - 1), y1 = clip(int64_t(y) + length - 1);
    x = clip(x);
    y = clip(y);
    map->changeLandscapeHeight(x, y, x1, y1, delta, min, max);
    if (map->getLandscape())
        map->getHeightMap().restartDistanceField = true;
    for (int cy = y; cy <= y1; ++cy)
        for (int cx = x; cx <= x1; ++cx)
            map->refreshCellPassability(cx, cy);
    map->onTerrainChanged();
}

} // namespace QNL
