#include "game/world/Tornado.h"

#include "game/app/Brackenmoor.h"
#include "game/app/SoundEngine.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/frame/EventSystem.h"
#include "game/map/GameMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/WindowLogs.h"
#include "game/world/DisasterParams.h"
#include "game/world/Game.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/GameTime.h"
#include "game/world/ResourceRadiusCollector.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <plat/sound.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_int_distribution.hpp>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float twoPi = 6.2831853f;
// Class masks of the knocked-down resources: trees and hay in the big grid, both small classes.
constexpr uint32_t bigResourceMask = 65;
constexpr uint32_t smallResourceMask = 40;
// Far more than a path across the largest land needs.
constexpr uint32_t maxPathPoints = 65536;
// Far more than the largest land's side.
constexpr float maxPathOffset = 65536.0f;

void postTornadoLog(ObjectUID uid) {
    WindowLogs* logs = WindowLogs::getInstance();
    if (!logs)
        return;
    const std::wstring text = LanguageManager::getInstance()->localize(L"@log_tornado@");
    logs->addLog(std::u16string(text.begin(), text.end()), LOG_DISASTER, LOG_COLOR_WARNING, nullptr, uid);
}

bool isFinitePoint(const D3DXVECTOR2& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// An end beyond the land (a script's or a damaged save's) is moved to the land's edge.
void boundToLand(D3DXVECTOR2& point) {
    if (!GameMap::hasInstance())
        return;
    const float land = static_cast<float>(GameMap::getInstance()->getLandSize());
    if (land <= 0.0f)
        return;
    const D3DXVECTOR2 bounded(std::clamp(point.x, 0.0f, land), std::clamp(point.y, 0.0f, land));
    if (bounded == point)
        return;
    QLOG(2) << "Tornado path end (" << point.x << ", " << point.y << ") lies beyond the land: moved to ("
            << bounded.x << ", " << bounded.y << ")";
    point = bounded;
}

} // namespace

uint32_t& tornadoDamageTime() {
    static uint32_t accumulator = Tornado::damageStepMs;
    return accumulator;
}

Tornado::Tornado() {
    stop();
}

void Tornado::update(uint64_t sliceMs) {
    const uint32_t ms = static_cast<uint32_t>(sliceMs);
    if (timeLeft == 0)
        updateIdle(ms);
    else
        updateRunning(ms);
}

void Tornado::updateIdle(uint32_t ms) {
    const float scale = disasterLandScale();
    const uint32_t d = scaledGameTime(ms, scale);
    timeout = d > timeout ? 0 : timeout - d;
    if (timeout > 0)
        return;

    GameConfig* config = GameConfig::getInstance();
    const TornadoCfgs* table = config->tornadoCfgs;
    if (!table || table->empty())
        return;
    const uint64_t year = GameTime::getInstance()->getYear();
    const TornadoConfig& entry = (*table)[static_cast<size_t>(std::min<uint64_t>(year, table->size() - 1))];
    timeout = static_cast<uint32_t>(entry.timeout);

    if (!Game::instance().getGameInfo().startGameInfo.disastersModeActive)
        return;
    if (GameTime::getInstance()->getTemperature() <
        static_cast<float>(config->params.getInt("tornadoTemperatureMin")))
        return;
    const int r = randomNumber() % 10001;
    if (entry.chance < static_cast<float>(r) * 0.01f)
        return;

    const uint32_t life = scaledGameTime(config->params.getUint("tornadoLifeTime"), scale);
    const int L = GameMap::getInstance()->getLandSize();
    if (L == 0)
        return;
    const int m = randomNumber() % (4 * L);
    const int side = m / L;
    const float a = static_cast<float>(m % L);
    const float b = static_cast<float>(std::clamp(randomNumber() % L + m % L - L / 2, 0, L));
    const float land = static_cast<float>(L);
    switch (side) {
    case 0:
        start(D3DXVECTOR2(0.0f, a), D3DXVECTOR2(land, b), life);
        break;
    case 1:
        start(D3DXVECTOR2(land, a), D3DXVECTOR2(0.0f, b), life);
        break;
    case 2:
        start(D3DXVECTOR2(a, 0.0f), D3DXVECTOR2(b, land), life);
        break;
    default:
        start(D3DXVECTOR2(a, land), D3DXVECTOR2(b, 0.0f), life);
        break;
    }
}

void Tornado::updateRunning(uint32_t ms) {
    GameMap* map = GameMap::getInstance();
    if (path.empty()) {
        stop();
        return;
    }
    if (!brush.isValid())
        brush = map->loadPrefab(prefabName, D3DXVECTOR3(0.0f, 0.0f, 0.0f), false, 0.0f, 1.0f);

    const D3DXVECTOR3 p = samplePath(path, lifeTime - timeLeft, false);
    pos = D3DXVECTOR2(p.x, p.z);
    // Over water the tornado runs on the surface.
    const float h = std::max(map->getTerrainHeight(pos.x, pos.y), 0.0f);

    if (!sound) {
        SoundEngine* engine = SoundEngine::getInstance();
        if (engine->hasDevice())
            sound = engine->play3D(soundName, irrklang::vec3df(pos.x, h, pos.y), true, false);
    }
    if (sound) {
        sound->setPosition(irrklang::vec3df(pos.x, h, pos.y));
        sound->setVolume(soundVolume);
        if (sound->getIsPaused())
            sound->setIsPaused(false);
    }

    setModelPosition(pos.x, h, pos.y);

    const float x = pos.x, y = pos.y;
    map->emitAreaDust(truncateToInt32(x - 3.0f), truncateToInt32(y - 6.0f), truncateToInt32(x + 3.0f),
                      truncateToInt32(y + 6.0f), 0.02f);
    map->emitAreaDust(truncateToInt32(x - 6.0f), truncateToInt32(y - 3.0f), truncateToInt32(x + 6.0f),
                      truncateToInt32(y + 3.0f), 0.02f);
    map->emitAreaDust(truncateToInt32(x - 4.5f), truncateToInt32(y - 4.5f), truncateToInt32(x + 4.5f),
                      truncateToInt32(y + 4.5f), 0.01f);

    if (ms > 0) {
        uint32_t& accumulator = tornadoDamageTime();
        accumulator += ms;
        while (accumulator >= damageStepMs) {
            damageStep();
            accumulator -= damageStepMs;
        }
        timeLeft = ms > timeLeft ? 0 : timeLeft - ms;
    }
    if (timeLeft == 0)
        stop();
}

void Tornado::damageStep() {
    const GameParams& params = GameConfig::getInstance()->params;
    const float resourceRadius = params.getFloat("tornadoResourceRadius");
    knockDownResources(false, resourceRadius);
    knockDownResources(true, resourceRadius);

    const float radius = params.getFloat("tornadoBuildingRadius");
    if (!(radius > 0.0f))
        return;
    const float damage = static_cast<float>(params.getUint("tornadoDamage"));
    GameMap* map = GameMap::getInstance();
    for (const std::shared_ptr<Building>& building : map->getBuildingsInRadius(pos, radius * radius)) {
        const D3DXVECTOR2 d = building->getPos() - pos;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        const uint32_t amount = static_cast<uint32_t>(damage * 0.05f * (1.0f - distance / radius));
        if (isDamageable(*building) && amount != 0)
            map->addBuildingDamage(building->getUID(), amount);
    }
}

void Tornado::knockDownResources(bool small, float radius) {
    GameMap* map = GameMap::getInstance();
    const ResourceGridBase* grid = small ? map->smallResourceGrid.get() : map->bigResourceGrid.get();
    if (!grid)
        return;
    ResourceRadiusCollector collector;
    collector.x = pos.x;
    collector.y = pos.y;
    collector.radius = radius;
    collector.classMask = small ? smallResourceMask : bigResourceMask;
    GameResourcesGrid::visitInRadius(*grid, collector);
    for (GameResourceSource* resource : collector.result) {
        float angle = static_cast<float>(randomNumber() & 255) * twoPi / 256.0f;
        const D3DXVECTOR2 v = pos - resource->getPos();
        const float lengthSq = v.x * v.x + v.y * v.y;
        if (lengthSq > 0.0f) {
            const float length = std::sqrt(lengthSq);
            angle = vectorAngle(v.x / length, -v.y / length);
        }
        map->removeResourceInstance(resource, false, true, angle);
    }
}

void Tornado::start(const D3DXVECTOR2& startPoint, const D3DXVECTOR2& endPoint, uint32_t life) {
    timeLeft = lifeTime = life;
    startPos = startPoint;
    endPos = endPoint;
    pos = startPoint;
    seed = static_cast<uint32_t>(GameTime::getInstance()->time);
    buildPath();
    if (path.empty()) {
        stop();
        return;
    }
    uid = newObjectUID();
    addEvent(5, "");
    postTornadoLog(uid);
}

void Tornado::buildPath() {
    path.clear();
    const GameParams& params = GameConfig::getInstance()->params;
    const float partLen = params.getFloat("tornadoPartLen");
    float offsetLen = params.getFloat("tornadoOffsetLen");
    // An offset that is no number, or one beyond the land, would carry the path off the map.
    if (!std::isfinite(offsetLen) || std::fabs(offsetLen) > maxPathOffset) {
        QLOG(2) << "config: [tornadoOffsetLen] " << offsetLen << " is no number or too large: the path is straight";
        offsetLen = 0.0f;
    }
    if (!(partLen > 0.0f)) {
        reportBadDisasterParam("tornadoPartLen", "the tornado has no path");
        return;
    }
    if (!isFinitePoint(startPos) || !isFinitePoint(endPos)) {
        QLOG(2) << "Tornado path from (" << startPos.x << ", " << startPos.y << ") to (" << endPos.x << ", "
                << endPos.y << ") is no number: the tornado has no path";
        return;
    }
    boundToLand(startPos);
    boundToLand(endPos);
    const D3DXVECTOR2 D = endPos - startPos;
    const float len = std::sqrt(D.x * D.x + D.y * D.y);
    if (!(len > 0.0f))
        return;
    if ((len + partLen) / partLen > static_cast<float>(maxPathPoints)) {
        QLOG(2) << "Tornado path of length " << len << " in parts of " << partLen
                << " has too many points: the tornado has no path";
        return;
    }
    const D3DXVECTOR2 u = D / len;
    const D3DXVECTOR2 n(-u.y, u.x);
    const int o = 2 * std::max(static_cast<int>(offsetLen), 0);

    boost::random::mt19937 generator(seed);
    boost::random::uniform_int_distribution<int> offsets(0, o);
    for (uint32_t i = 0;; ++i) {
        const float s = static_cast<float>(i) * partLen;
        if (!(s < len + partLen))
            break;
        const float off = static_cast<float>(offsets(generator)) - offsetLen;
        const D3DXVECTOR2 point = startPos + u * s + n * off;
        if (!path.empty()) {
            PathPoint& last = path.back();
            const D3DXVECTOR3 c((point.x - last.position.x) * 0.5f, 0.0f, (point.y - last.position.z) * 0.5f);
            last.inControl = last.position - c;
            last.outControl = last.position + c;
        }
        PathPoint next;
        // The points beyond the end may pass the largest time.
        const float time = static_cast<float>(lifeTime) * s / len;
        next.time = time >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(time);
        next.position = next.inControl = next.outControl = D3DXVECTOR3(point.x, 0.0f, point.y);
        path.push_back(next);
    }
}

void Tornado::setModelPosition(float x, float height, float y) {
    if (!brush.isValid())
        return;
    brush.setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, height, y, 1));
}

void Tornado::stop() {
    path.clear();
    timeLeft = 0;
    // The model waits under the map for the next tornado.
    setModelPosition(pos.x, -1000.0f, pos.y);
    if (sound && !sound->getIsPaused())
        sound->setIsPaused(true);
}

void Tornado::reset() {
    stop();
    timeout = 0;
}

void Tornado::release() {
    if (sound) {
        sound->stop();
        sound->drop();
        sound = nullptr;
    }
    if (brush.isValid() && GameMap::hasInstance())
        GameMap::getInstance()->removeBrush(brush);
    brush = BrushHandle();
    std::vector<PathPoint>().swap(path);
}

void Tornado::save(pugi::xml_node& node) const {
    node.append_attribute("tornado_timeout") = timeout;
    if (timeLeft == 0)
        return;
    pugi::xml_node tor = node.append_child("tor");
    tor.append_attribute("ltm") = lifeTime;
    tor.append_attribute("lt") = timeLeft;
    tor.append_attribute("x") = pos.x;
    tor.append_attribute("y") = pos.y;
    tor.append_attribute("sx") = startPos.x;
    tor.append_attribute("sy") = startPos.y;
    tor.append_attribute("ex") = endPos.x;
    tor.append_attribute("ey") = endPos.y;
    tor.append_attribute("u") = uid;
    tor.append_attribute("rs") = seed;
}

void Tornado::load(const pugi::xml_node& node) {
    timeout = node.attribute("tornado_timeout").as_uint(0);
    if (const pugi::xml_node tor = node.child("tor")) {
        lifeTime = tor.attribute("ltm").as_uint(0);
        timeLeft = tor.attribute("lt").as_uint(0);
        // More time left than the whole life would park the tornado at its path's end.
        if (timeLeft > lifeTime) {
            QLOG(2) << "Tornado time left " << timeLeft << " above its life time " << lifeTime
                    << ": it starts again from its start";
            timeLeft = lifeTime;
        }
        pos = D3DXVECTOR2(tor.attribute("x").as_float(0.0f), tor.attribute("y").as_float(0.0f));
        startPos = D3DXVECTOR2(tor.attribute("sx").as_float(0.0f), tor.attribute("sy").as_float(0.0f));
        endPos = D3DXVECTOR2(tor.attribute("ex").as_float(0.0f), tor.attribute("ey").as_float(0.0f));
        if (const ObjectUID saved = readObjectUID(tor, "u"))
            uid = saved;
        const char* rs = tor.attribute("rs").as_string("");
        if (*rs) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(rs, &end, 10);
            seed = (*end == '\0' && *rs != '-') ? static_cast<uint32_t>(value) : 0;
        }
        buildPath();
    }
    update(0);
}

} // namespace QNL
