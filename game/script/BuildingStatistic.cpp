#include "game/script/BuildingStatistic.h"

#include "game/map/GameMap.h"
#include "game/script/CheckedCalls.h"
#include "game/script/GameLuaObject.h"
#include "game/ui/ChartsTexture.h"
#include "game/world/GameStatistics.h"
#include "game/world/GameTime.h"

#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace QNL {

namespace {

std::string zoneName(GameLuaObject* building) {
    return std::to_string(building->getUID());
}

// The longest period a chart shows in full; a longer one covers the days since the start of
// the game, or this many days while the game is younger.
constexpr int64_t longestChartPeriod = 100000;

} // namespace

D3DXVECTOR3 hsvToRgb(float h, float s, float v) {
    // A hue that is no number or beyond the int range has no sector either.
    if (std::isnan(h) || std::fabs(h) >= 2147483648.f)
        throw std::runtime_error("HSV input is not correct");
    const int sector = static_cast<int>(h * (1.f / 60.f)) % 6;
    if (sector < 0 || sector > 5)
        throw std::runtime_error("HSV input is not correct");
    const float vmin = (100.f - s) * v / 100.f;
    const float a = (v - vmin) * static_cast<float>(static_cast<int>(h) % 60) / 60.f;
    const float vinc = vmin + a;
    const float vdec = v - a;
    D3DXVECTOR3 rgb;
    switch (sector) {
    case 0: rgb = D3DXVECTOR3(v, vinc, vmin); break;
    case 1: rgb = D3DXVECTOR3(vdec, v, vmin); break;
    case 2: rgb = D3DXVECTOR3(vmin, v, vinc); break;
    case 3: rgb = D3DXVECTOR3(vmin, vdec, v); break;
    case 4: rgb = D3DXVECTOR3(vinc, vmin, v); break;
    default: rgb = D3DXVECTOR3(v, vmin, vdec); break;
    }
    return D3DXVECTOR3(rgb.x / 100.f, rgb.y / 100.f, rgb.z / 100.f);
}

D3DXVECTOR3 getChartColor(unsigned index, unsigned count) {
    // Of no series at all (a script's count of 0) an index is in none: white, as a series
    // outside the filter sequence is drawn.
    if (count == 0)
        return D3DXVECTOR3(1.f, 1.f, 1.f);
    const unsigned m = (count + 11) / 12;
    unsigned rows = 1, columns = 1;
    bool addColumn = true;
    while (rows * columns < m) {
        if (addColumn)
            ++columns;
        else
            ++rows;
        addColumn = !addColumn;
    }
    const float hue = static_cast<float>(index % 12) / static_cast<float>(std::min(count, 12u)) * 360.f;
    const float saturation = 100.f * (1.f - static_cast<float>((index / 12) % columns) / static_cast<float>(columns));
    const float value = 100.f * (1.f - static_cast<float>((index / 12) / columns) / static_cast<float>(rows));
    return hsvToRgb(hue, saturation, value);
}

float chartGridSpacing(float range) {
    float g = range * 0.2f < 1.f ? 1.f : std::ceil(range * 0.2f);
    float candidate = g;
    float multiplier = 5.f;
    bool timesTwo = true;
    for (;;) {
        candidate = multiplier * std::ceil(candidate / multiplier);
        if (std::ceil(range / candidate) < 4.f)
            return g;
        g = candidate;
        multiplier *= timesTwo ? 2.f : 5.f;
        timesTwo = !timesTwo;
    }
}

namespace {

// A zone named after a building that the map no longer has: it went other than by
// demolition while its chart was open, or with a session that ended with the chart open.
bool isZoneOfGoneBuilding(const std::string& name) {
    if (name.empty() || name.size() > 10 || name.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long uid = std::stoull(name);
    return uid <= UINT32_MAX && !GameMap::getInstance()->findBuildingLocked(static_cast<uint32_t>(uid));
}

} // namespace

// A nil building (a script's stale or missing object) has no chart to make or free. A full
// atlas first gives back the zones of the buildings gone: the scripts open charts on the GUI
// thread, the one that draws their images, while the map's thread takes buildings out. A
// zone is freed by its name, so that two script threads sweeping or closing at once free it
// once, and never a zone that another chart took since.
void initBuildingStatistic(GameLuaObject* building) {
    if (!building)
        return;
    ChartsTexture* atlas = ChartsTexture::getInstance();
    const std::string name = zoneName(building);
    if (atlas->findZone(name) < 0 && GameMap::hasInstance()) {
        const std::map<int, std::string> zones = atlas->getZoneNames();
        if (zones.size() >= static_cast<size_t>(ChartsTexture::zoneCount))
            for (const auto& entry : zones)
                if (isZoneOfGoneBuilding(entry.second))
                    atlas->freeZoneNamed(entry.second);
    }
    atlas->createZone(name);
}

void deinitBuildingStatistic(GameLuaObject* building) {
    if (!building)
        return;
    ChartsTexture::getInstance()->freeZoneNamed(zoneName(building));
}

// The statistics run the building's consumption script while they are held, and a thread that
// holds the state lock may wait for them (a script that reads or records them): a reader takes
// the state lock first, so that it never holds them while it waits for that lock.
std::vector<std::string> getSignificantResStats(GameLuaObject* building, bool flow) {
    LuaMutexGuard lock(*building);
    return GameStatistics::getInstance()->getSignificantResStats(building->getUID(), flow, "resources", building);
}

std::vector<float> drawBuildingStatistic(GameLuaObject* building, int period, const std::string& category,
                                         const std::string& name, bool flow) {
    std::vector<std::string> sequence;
    {
        LuaStackValue result = building->luaCall("getFilterSequence");
        sequence = result.toStringArray();
    }
    int step = 1, labelStep = 1;
    if (period > 100)
        step = labelStep = 20;
    if (period > 400) {
        step = 20;
        labelStep = 200;
    }
    const int64_t today = static_cast<int64_t>(GameTime::getInstance()->time / GameTime::dayMs);
    const int64_t days = std::min<int64_t>(period, std::max(today, longestChartPeriod));
    const int64_t start = today - days;
    const int64_t from = start - start % step;
    const int64_t count = today / step - from / step;
    // A negative period starts after today: no day to ask for, also where from passes the int range.
    std::map<std::string, std::vector<float>> series;
    if (from <= today) {
        // The state lock before the statistics, as for getSignificantResStats.
        LuaMutexGuard lock(*building);
        series = GameStatistics::getInstance()->getResStats(building->getUID(), flow, static_cast<int32_t>(from),
                                                            static_cast<int32_t>(today), category, name, building);
    }
    if (step >= 2) {
        for (auto& [seriesName, values] : series) {
            std::vector<float> grouped;
            int64_t sum = 0, n = 0, day = from;
            for (float v : values) {
                sum += static_cast<int64_t>(v);
                ++n;
                if ((day + 1) % step == 0) {
                    grouped.push_back(static_cast<float>(flow ? sum : sum / n));
                    sum = n = 0;
                }
                ++day;
            }
            if (n)
                grouped.push_back(static_cast<float>(flow ? sum : sum / n));
            values = grouped;
        }
    }
    ChartsTexture* atlas = ChartsTexture::getInstance();
    // The canvas is this chart's from its clear to its upload.
    std::unique_lock<std::mutex> canvas = atlas->lockCanvas();
    atlas->clear();
    float low = 0.f, high = 2.f;
    for (const auto& entry : series)
        for (float v : entry.second) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    const float margin = (high - low) * 0.05f;
    const float bottom = low - margin;
    const float top = high + margin;
    const float range = top - bottom;
    const float g = chartGridSpacing(range);
    std::vector<float> result{bottom};
    const int kFirst = static_cast<int>(std::ceil(bottom * (1.f / g)));
    const int kLast = static_cast<int>(std::floor(top * (1.f / g)));
    for (int k = kFirst; k <= kLast; ++k) {
        const float v = g * static_cast<float>(k);
        if (bottom < v && v < top) {
            result.push_back(v);
            const int y = static_cast<int>((v - bottom) / range * ChartsTexture::height);
            for (int x = 1; x <= 315; x += 2)
                atlas->blendPixel(x, y, 128, 128, 128, 128);
        }
    }
    result.push_back(top);
    if (count > 1) {
        for (int64_t k = 1; k < count; ++k) {
            const int64_t t = from + k * step;
            if (t % labelStep == 0) {
                const int x = static_cast<int>(ChartsTexture::width * k / count);
                for (int y = 1; y <= 107; y += 2)
                    atlas->blendPixel(x, y, 128, 128, 128, 64);
            }
        }
    }
    for (const auto& [seriesName, values] : series) {
        D3DXVECTOR3 colour(1.f, 1.f, 1.f);
        const auto it = std::find(sequence.begin(), sequence.end(), seriesName);
        if (it != sequence.end())
            colour = getChartColor(static_cast<unsigned>(it - sequence.begin()), static_cast<unsigned>(sequence.size()));
        const uint32_t packed = static_cast<uint32_t>(static_cast<uint8_t>(colour.x * 255)) |
                                static_cast<uint32_t>(static_cast<uint8_t>(colour.y * 255)) << 8 |
                                static_cast<uint32_t>(static_cast<uint8_t>(colour.z * 255)) << 16;
        atlas->drawGraph(values, packed, bottom, top);
    }
    atlas->updateZone(zoneName(building));
    return result;
}

int luaSignificantResStats(GameLuaObject* building, bool flow, lua_State* L) {
    checkSignificantResStats(building, flow, L);
    pushStringArray(L, getSignificantResStats(building, flow));
    return lua_gettop(L);
}

int luaDrawBuildingStatistic(GameLuaObject* building, int period, const std::string& category,
                             const std::string& name, bool flow, lua_State* L) {
    checkDrawBuildingStatistic(building, flow, L);
    // A script that draws a chart it never opened gets an error rather than the stop; one
    // closed (perhaps by another script thread meanwhile) or refused a zone is skipped.
    if (!ChartsTexture::getInstance()->isKnownChart(zoneName(building)))
        luaL_error(L, "No zone! Update failed!");
    const std::vector<float> values = drawBuildingStatistic(building, period, category, name, flow);
    lua_newtable(L);
    for (size_t i = 0; i < values.size(); ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua_gettop(L);
}

} // namespace QNL
