#include "game/world/GameTime.h"

#include "game/config/GameConfig.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"

#include <engine/core/Log.h>

#include <plat/win.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace QNL {

namespace {

constexpr uint64_t autosaveDelayMs = 60000;
constexpr float dayFraction = 1.6666667e-6f;
constexpr float yearFraction = 8.333333e-5f;

// One game time's value; the key and the value are read and written together.
class OneEntryCache {
public:
    bool get(uint64_t key, float& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (key_ != GameTime::now && key_ == key) {
            value = value_;
            return true;
        }
        return false;
    }
    void put(uint64_t key, float value) {
        std::lock_guard<std::mutex> lock(mutex_);
        key_ = key;
        value_ = value;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        key_ = GameTime::now;
    }

private:
    std::mutex mutex_;
    uint64_t key_ = GameTime::now;
    float value_ = 0.0f;
};

OneEntryCache temperatureCache;
OneEntryCache rainFallCache;

float secondsOf(uint64_t ms) {
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

// The last millisecond of the last day whose number a signed 32-bit day holds (the new-day
// event and the production statistics count days so).
constexpr uint64_t lastCalendarTime = GameTime::dayMs * (static_cast<uint64_t>(INT32_MAX) + 1) - 1;

// A decimal count of milliseconds within the calendar; a missing time, an unreadable one or
// one beyond the calendar (which the clock's next steps would wrap) is a new level's time.
uint64_t readTime(const char* text) {
    if (!*text)
        return GameTime::newLevelTime;
    uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        // Within the calendar a further digit cannot overflow.
        value = *c < '0' || *c > '9' ? ~0ull : value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > lastCalendarTime) {
            QLOG(2) << "WARNING! saved game time [" << text << "] unreadable or beyond the calendar, "
                    << GameTime::newLevelTime << " taken";
            return GameTime::newLevelTime;
        }
    }
    return value;
}

} // namespace

GameTime::GameTime() {
    emptyTemperatureCache();
}

void GameTime::emptyCaches() {
    temperatureCache.clear();
    rainFallCache.clear();
}

void GameTime::emptyTemperatureCache() {
    temperatureCache.clear();
}

void GameTime::resetForNewLevel() {
    scriptWeather = false;
    pause = false;
    time = newLevelTime;
    autosaveStamp = newLevelTime;
    speedStage = 1;
    frameStep = 0;
    emptyTemperatureCache();
}

void GameTime::resetFrameStamp() {
    realStamp = timeGetTime();
}

uint32_t GameTime::speedMultiplier(int32_t stage) {
    static const uint32_t multipliers[] = {0, 1, 2, 5, 10};
    return stage >= 0 && stage <= 4 ? multipliers[stage] : 1;
}

void GameTime::advanceGameTime(uint64_t ms) {
    frameStep = 0;
    if (pause || speedStage == 0)
        return;
    frameStep = static_cast<uint64_t>(static_cast<int64_t>(speedMultiplier(speedStage)) * static_cast<int64_t>(ms));
    const uint64_t oldDay = time / dayMs;
    time += frameStep;
    const uint64_t newDay = time / dayMs;
    if (oldDay != newDay)
        addEvent(37, std::to_string(static_cast<int32_t>(static_cast<uint32_t>(newDay))));
    if ((time - autosaveDelayMs) / seasonMs != (autosaveStamp - autosaveDelayMs) / seasonMs) {
        autosaveStamp = time;
        if (GameMap::hasInstance())
            GameMap::getInstance()->saveLevel("", true);
    }
}

void GameTime::setPause(bool value) {
    pause = value;
    addEvent(29, value ? "true" : "false");
}

uint32_t GameTime::getSeasonIndex(uint64_t t) const {
    return static_cast<uint32_t>((resolve(t) / seasonMs) & 3);
}

uint32_t GameTime::getYear(uint64_t t) const {
    return static_cast<uint32_t>(resolve(t) / 1000 / yearSecs);
}

uint32_t GameTime::getDayInSeason(uint64_t t) const {
    return static_cast<uint32_t>((resolve(t) / dayMs) % 5);
}

std::string GameTime::getSeasonName(uint64_t t) const {
    static const char* const names[4][3] = {
        {"@earlyspring@", "@spring@", "@latespring@"},
        {"@earlysummer@", "@summer@", "@latesummer@"},
        {"@earlyfall@", "@fall@", "@latefall@"},
        {"@earlywinter@", "@winter@", "@latewinter@"},
    };
    const uint32_t day = getDayInSeason(t);
    return names[getSeasonIndex(t)][day == 0 ? 0 : day == 4 ? 2 : 1];
}

float GameTime::getDayTime() const {
    return static_cast<float>(time % dayMs) * dayFraction;
}

float GameTime::getYearTime() const {
    return static_cast<float>((time / 1000) % yearSecs) * yearFraction;
}

float GameTime::getTemperature() const {
    if (scriptWeather)
        return scriptTemperature;
    const uint64_t t = time;
    float value = 0.0f;
    if (temperatureCache.get(t, value))
        return value;
    value = GameMap::getInstance()->calculateTemperature(secondsOf(t));
    temperatureCache.put(t, value);
    return value;
}

float GameTime::getRainFall(uint64_t t) const {
    if (scriptWeather)
        return static_cast<float>(scriptRainFall);
    t = resolve(t);
    float value = 0.0f;
    if (rainFallCache.get(t, value))
        return value;
    value = GameMap::getInstance()->calculateRainFall(secondsOf(t));
    rainFallCache.put(t, value);
    return value;
}

int32_t GameTime::getRainFallPositive(uint64_t t) const {
    const float rain = getRainFall(t);
    // NaN and values beyond the integer range are treated as dry or as the largest value.
    if (!(rain > 0.0f))
        return 0;
    if (rain >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(rain);
}

int32_t GameTime::getTemperatureOffset() const {
    const GameParams& params = GameConfig::getInstance()->params;
    return params.getInt(climatType == 1 ? "climatColdOffset" : "climatSoftOffset");
}

std::array<float, 4> GameTime::getSunColor(float sunHeight) const {
    const float e = sunHeight - 0.2f;
    const float yearSec = static_cast<float>((time / 1000) % yearSecs);
    const float phase = yearSec * 0.0002617994f * 2.0f;
    const float u = 0.8f - std::cos(phase) * 0.2f;
    const float s1 = std::min(std::max(4.0f * e, 0.0f), 1.0f);
    const float s2 = std::min(std::max(4.0f * e - 1.0f, 0.0f), 1.0f);
    static const float low[4] = {1.0f, 0.49274895f, 0.13879277f, 1.0f};
    static const float high[4] = {1.3886719f, 1.2949219f, 1.2363281f, 0.0f};
    std::array<float, 4> color{};
    for (size_t i = 0; i < 4; ++i)
        color[i] = 2.0f * u * ((1.0f - s2) * s1 * low[i] + s2 * high[i]);
    return color;
}

std::array<float, 4> GameTime::getSunColorRain(float sunHeight) const {
    const float x = std::min(std::max(getRainFall(now) * 0.033333335f, 0.0f), 1.0f);
    const float k = std::min(x * x, 0.85f);
    std::array<float, 4> color = getSunColor(sunHeight);
    for (float& c : color)
        c *= 1.0f - k;
    return color;
}

namespace {

float mapSunHeight() {
    return GameMap::getInstance()->getSunDir().y;
}

} // namespace

std::array<float, 4> GameTime::getSunColor() const {
    return getSunColor(mapSunHeight());
}

std::array<float, 4> GameTime::getSunColorRain() const {
    return getSunColorRain(mapSunHeight());
}

float GameTime::getGlobalWet() const {
    constexpr uint64_t window = 150000;
    constexpr uint64_t step = 2343;
    const uint64_t t = time;
    float sum = 0.0f;
    for (uint64_t offset = 0; offset < window; offset += step) {
        const uint64_t sample = offset < t ? t - offset : 0;
        const int32_t r = std::min(getRainFallPositive(sample), 10);
        sum += static_cast<float>(window - offset) * static_cast<float>(r);
    }
    return std::min(sum * 0.1f * 2.0f / 65.0f * 0.0000066666666f, 1.0f);
}

void GameTime::save(pugi::xml_node main, pugi::xml_node info) const {
    if (main) {
        main.append_attribute("speed_stage") = speedStage;
        main.append_attribute("pause") = pause;
        main.append_attribute("temp_scale") = tempScale;
        main.append_attribute("temp_offset") = tempOffset;
    }
    if (info)
        info.append_attribute("time") = static_cast<unsigned long long>(time);
}

void GameTime::load(pugi::xml_node main, pugi::xml_node info) {
    speedStage = main.attribute("speed_stage").as_int(0);
    setPause(main.attribute("pause").as_bool(false));
    tempScale = main.attribute("temp_scale").as_float(0.0f);
    tempOffset = main.attribute("temp_offset").as_float(0.0f);
    emptyCaches();
    time = readTime(info.attribute("time").as_string());
    autosaveStamp = time;
}

void GameTime::speedUp() {
    // A stage read from a save may lie outside 0..4.
    speedStage = speedStage >= 4 ? 4 : speedStage + 1;
}

void GameTime::speedDown() {
    speedStage = speedStage <= 1 ? 1 : speedStage - 1;
}

void GameTime::setSpeedStage(float stage) {
    if (std::isnan(stage))
        return;
    speedStage = static_cast<int32_t>(std::min(std::max(std::trunc(stage), 0.0f), 4.0f));
}

} // namespace QNL
