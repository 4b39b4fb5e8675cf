#include "game/world/Earthquake.h"

#include "game/buildings/Building.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/DisasterParams.h"
#include "game/world/GameResourcesGrid.h"
#include "game/world/ResourceRadiusCollector.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float twoPi = 6.2831853f;
// Trees and hay.
constexpr uint32_t knockDownMask = 65;

// Missing: true; otherwise the first character decides (an empty text is false).
bool readDestroyFlag(const pugi::xml_attribute& attribute) {
    if (!attribute)
        return true;
    const char* text = attribute.value();
    return *text == '1' || *text == 't' || *text == 'T' || *text == 'y' || *text == 'Y';
}

} // namespace

uint32_t& earthquakeDamageTime(uint32_t damageTimeout) {
    static uint32_t accumulator = damageTimeout;
    return accumulator;
}

void Earthquake::update(uint64_t gameMsWide, uint64_t otherMsWide) {
    const uint32_t gameMs = static_cast<uint32_t>(gameMsWide);
    const uint32_t otherMs = static_cast<uint32_t>(otherMsWide);
    const GameParams& params = GameConfig::getInstance()->params;

    if (timeLeft == 0 && realTimeLeft == 0) {
        timer += scaledGameTime(gameMs, disasterLandScale());
        const uint32_t period = params.getUint("earthquakTimeout");
        if (period == 0) {
            reportBadDisasterParam("earthquakTimeout", "the earthquake timer does not wrap");
            return;
        }
        timer %= period;
        return;
    }

    if (timeLeft == 0) {
        realTimeLeft = otherMs > realTimeLeft ? 0 : realTimeLeft - otherMs;
    } else {
        timeLeft = gameMs > timeLeft ? 0 : timeLeft - gameMs;
        const uint32_t damageTimeout = params.getUint("earthquakeDamageTimeout");
        if (damageTimeout == 0) {
            reportBadDisasterParam("earthquakeDamageTimeout", "the earthquake does no damage");
        } else {
            uint32_t& accumulator = earthquakeDamageTime(damageTimeout);
            accumulator += gameMs;
            while (accumulator >= damageTimeout) {
                damageStep(damageTimeout);
                accumulator -= damageTimeout;
            }
        }
    }

    if (timeLeft == 0 && realTimeLeft == 0)
        strength = 0.0f;
}

void Earthquake::damageStep(uint32_t damageTimeout) {
    const GameParams& params = GameConfig::getInstance()->params;
    GameMap* map = GameMap::getInstance();
    const D3DXVECTOR2 p = map->getRandomPosInRadius(pos, radius);

    const float plantRadius = params.getFloat("ecosystemPlantRadius");
    const float damageRadius = params.getFloat("earthquakeDamageRadius");
    const float r = std::max(plantRadius, damageRadius);
    map->emitAreaDust(truncateToInt32(p.x - r), truncateToInt32(p.y - r), truncateToInt32(p.x + r),
                  truncateToInt32(p.y + r), 0.2f);
    if (!destroy)
        return;

    const float damage = params.getFloat("earthquakeDamage");
    for (const std::shared_ptr<Building>& building :
         map->getBuildingsInRadius(p, damageRadius * damageRadius)) {
        const D3DXVECTOR2 d = building->getPos() - p;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        const float value =
            static_cast<float>(damageTimeout) * 0.001f * damage * (1.0f - distance / radius) * strength;
        // Beyond the quake's own radius the falloff turns negative: no damage there.
        if (!(value >= 1.0f) || !isDamageable(*building))
            continue;
        map->addBuildingDamage(building->getUID(),
                               value >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(value));
    }

    if (!map->bigResourceGrid)
        return;
    ResourceRadiusCollector collector;
    collector.x = p.x;
    collector.y = p.y;
    collector.radius = plantRadius;
    collector.classMask = knockDownMask;
    GameResourcesGrid::visitInRadius(*map->bigResourceGrid, collector);
    for (GameResourceSource* resource : collector.result) {
        // Only what has grown up falls.
        if (resource->getLifeTime() > resource->getGrowTime())
            map->removeResourceInstance(resource, false, false,
                                        static_cast<float>(randomNumber() & 255) * twoPi / 256.0f);
    }
}

void Earthquake::reset() {
    timeLeft = 0;
    realTimeLeft = 0;
    strength = 0.0f;
    timer = 0;
}

void Earthquake::save(pugi::xml_node& node) const {
    node.append_attribute("earthquake_timeout") = timer;
    if (!isActive())
        return;
    pugi::xml_node quake = node.append_child("earthquake");
    quake.append_attribute("e_lt") = timeLeft;
    quake.append_attribute("e_pos_x") = pos.x;
    quake.append_attribute("e_pos_y") = pos.y;
    quake.append_attribute("e_strength") = strength;
    quake.append_attribute("e_r") = radius;
    quake.append_attribute("e_destr") = destroy ? "true" : "false";
}

void Earthquake::load(const pugi::xml_node& node) {
    timer = node.attribute("earthquake_timeout").as_uint(0);
    const pugi::xml_node quake = node.child("earthquake");
    timeLeft = quake.attribute("e_lt").as_uint(0);
    pos = D3DXVECTOR2(quake.attribute("e_pos_x").as_float(0.0f), quake.attribute("e_pos_y").as_float(0.0f));
    strength = quake.attribute("e_strength").as_float(0.0f);
    radius = quake.attribute("e_r").as_float(0.0f);
    destroy = readDestroyFlag(quake.attribute("e_destr"));
    // The damage falls off over the radius: below 0 it would grow with the distance.
    if (!(radius >= 0.0f) || !std::isfinite(radius)) {
        QLOG(2) << "Earthquake radius " << radius << " is no number or below 0: the earthquake damages nothing";
        radius = 0.0f;
    }
    // The camera shakes by the strength while the quake runs.
    if (!std::isfinite(strength)) {
        if (timeLeft != 0) {
            QLOG(2) << "Earthquake strength " << strength << " is no number: the earthquake is over";
        }
        timeLeft = 0;
        strength = 0.0f;
    }
}

} // namespace QNL
