#include "ShareToScripts.h"

#include "Building.h"
#include "Game.h"
#include "GameMap.h"
#include "GameTime.h"
#include "LanguageManager.h"

#include <engine/FS.h>
#include <engine/Log.h>


#include <cmath>
#include <codecvt>
#include <locale>

namespace QNL {

bool temperatureCelsius = true;

Game* getGame() {
    return &Game::instance();
}

GameMap* getGameMap() {
    return GameMap::getInstance();
}

GameTime* getGameTime() {
    return GameTime::getInstance();
}

void log(std::string& text) {
    QLOG(0) << text;
}

std::string localize(const std::string& text) {
    try {
        std::wstring_convert<std::codecvt_utf8<char16_t>, char16_t> ucs2;
        const std::u16string wide = ucs2.from_bytes(text);
        const std::wstring localized =
            LanguageManager::getInstance()->localize(std::wstring(wide.begin(), wide.end()));
        std::u16string back;
        for (wchar_t c : localized) {
            if (static_cast<uint32_t>(c) > 0xFFFF)
                return text;
            back.push_back(static_cast<char16_t>(c));
        }
        return ucs2.to_bytes(back);
    } catch (...) {
        return text;
    }
}

float Vec2Len(const D3DXVECTOR2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

D3DXVECTOR2 Vec2Normalize(const D3DXVECTOR2& v) {
    const float length = Vec2Len(v);
    return length > 0.f ? D3DXVECTOR2(v.x / length, v.y / length) : D3DXVECTOR2(0.f, 0.f);
}

float Vec3Len(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

D3DXVECTOR3 Vec3Normalize(const D3DXVECTOR3& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared <= 1.1920929e-7f)
        QLOG_STOP << "ERROR! Vec3Normalize use with null vector";
    const float length = std::sqrt(squared);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

namespace {

D3DXVECTOR3 bezierPoint(float t, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                        const D3DXVECTOR3& p3) {
    const float u = 1.f - t;
    const float a = u * u * u, b = 3.f * u * u * t, c = 3.f * u * t * t, d = t * t * t;
    return D3DXVECTOR3(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                       a * p0.z + b * p1.z + c * p2.z + d * p3.z);
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return Vec3Len(D3DXVECTOR3(b.x - a.x, b.y - a.y, b.z - a.z));
}

} // namespace

D3DXVECTOR3 calcBezier(float t, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                       const D3DXVECTOR3& p3, bool byLength) {
    if (!byLength)
        return bezierPoint(t, p0, p1, p2, p3);
    float total = 0.f;
    D3DXVECTOR3 previous = p0;
    for (int i = 1; i < 1000; ++i) {
        const D3DXVECTOR3 point = bezierPoint(static_cast<float>(i) * 0.001f, p0, p1, p2, p3);
        total += distance(previous, point);
        previous = point;
    }
    const float target = total * t;
    float running = 0.f;
    previous = p0;
    for (int i = 1; i < 1000; ++i) {
        const D3DXVECTOR3 point = bezierPoint(static_cast<float>(i) * 0.001f, p0, p1, p2, p3);
        const float chord = distance(previous, point);
        if (running + chord >= target) {
            const float f = chord > 0.f ? (target - running) / chord : 0.f;
            return D3DXVECTOR3(previous.x + (point.x - previous.x) * f, previous.y + (point.y - previous.y) * f,
                               previous.z + (point.z - previous.z) * f);
        }
        running += chord;
        previous = point;
    }
    return p3;
}

std::string getAbsPath(const std::string& name, const std::string& folder) {
    const std::string joined = folder + "/" + name;
    if (FS::fileExists(std::wstring(joined.begin(), joined.end())))
        return joined;
    if (FS::fileExists(std::wstring(name.begin(), name.end())))
        return name;
    QLOG_STOP << "file not found: " << name;
    return name;
}

uint32_t storageClassHash(const std::string& name) {
    return name.empty() ? storageClassDefault : hashStorageClassName(name);
}

uint32_t convertToStorageClass(std::string& name) {
    return storageClassHash(name);
}

bool transportWayAllowed(int type, bool fromHasConfig, uint32_t fromClass, bool toValid, uint32_t toClass,
                         uint32_t resourceClass) {
    const uint32_t defaultClass = storageClassDefault;
    const uint32_t waterClass = storageClassWater;
    const uint32_t marketClass = storageClassMarket;
    const uint32_t resourceStorageClass = storageClassResource;
    if (!fromHasConfig || fromClass == defaultClass || fromClass == waterClass)
        return false;
    if (!toValid)
        return false;
    const bool fromMarket = fromClass == marketClass;
    const bool toMarket = toClass == marketClass;
    if (!fromMarket && !toMarket)
        return fromClass == toClass;
    if (fromMarket && toMarket)
        return true;
    if (toMarket)
        return type == 2 || type == 3 ? fromClass == resourceStorageClass : true;
    switch (type) {
    case 0:
        return resourceClass == toClass;
    case 1:
        return true;
    case 2:
    case 3:
        return toClass == resourceStorageClass;
    default:
        return false;
    }
}

void showPath(std::string&, const D3DXVECTOR3&, const D3DXVECTOR3&) {}

void hidePath(std::string&) {}

int temperatureConversion(float t) {
    const int whole = static_cast<int>(t);
    if (temperatureCelsius)
        return whole;
    return static_cast<int>(static_cast<float>(whole) * 1.8f + 32.f);
}

} // namespace QNL
