// The level document's building section: one "b" element per building and road, written by
// the building itself, and the two passes of the load that rebuild them.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace QNL {

namespace {

const char* const buildingSectionKey = "buildings";
// Degrees to radians as the older rotation index is converted.
constexpr float savedRotationRadiansPerDegree = 0.017453292f;

struct SavedBuildingPlacement {
    D3DXVECTOR2 position;
    float angle = 0.0f;
    int32_t width = 0;
    int32_t length = 0;
};

// Size and angle from "wd", "ld" and "ang", or from the older "w", "l" and the rotation index
// "an" (a quarter turn per step; a kind without a fixed size swaps its sides on odd steps).
SavedBuildingPlacement readSavedBuildingPlacement(const pugi::xml_node& b, const BuildingConfig* config) {
    SavedBuildingPlacement placement;
    if (b.attribute("wd") && b.attribute("ld")) {
        placement.width = b.attribute("wd").as_int(0);
        placement.length = b.attribute("ld").as_int(0);
        placement.angle = b.attribute("ang").as_float(0.0f);
    } else {
        placement.width = b.attribute("w").as_int(0);
        placement.length = b.attribute("l").as_int(0);
        const int32_t turns = ((b.attribute("an").as_int(0) % 4) + 4) % 4;
        placement.angle = static_cast<float>(90 * turns) * savedRotationRadiansPerDegree;
        if (config && (config->width == 0 || config->length == 0) && turns % 2 == 1)
            std::swap(placement.width, placement.length);
    }
    const pugi::xml_node object = b.child("gO");
    placement.position =
        D3DXVECTOR2(object.attribute("x").as_float(0.0f), object.attribute("y").as_float(0.0f));
    return placement;
}

} // namespace

void GameMap::saveBuildings(pugi::xml_node& level) const {
    pugi::xml_node section = level.append_child(buildingSectionKey);
    for (const auto* list : {&buildings_, &roads_})
        for (const std::shared_ptr<Building>& building : *list) {
            pugi::xml_node b = section.append_child("b");
            building->save(b);
        }
}

void GameMap::loadBuildings(const pugi::xml_node& level, int version) {
    const pugi::xml_node section = level.child(buildingSectionKey);
    if (!section)
        return;
    GameConfig* gameConfig = GameConfig::getInstance();
    std::vector<pugi::xml_node> roads;
    auto create = [&](const pugi::xml_node& b) {
        const std::string name = b.attribute("n").as_string("");
        const BuildingConfig* config = nullptr;
        if (!name.empty()) {
            if (!gameConfig->hasBuildingCfg(name)) {
                QLOG(2) << "Building of unknown kind [" << name << "] in save: skipped";
                return;
            }
            config = &gameConfig->getBuildingCfg(name);
        }
        const SavedBuildingPlacement placement = readSavedBuildingPlacement(b, config);
        if (placement.width <= 0 || placement.length <= 0) {
            QLOG(3) << "Error! Building [" << name << "] " << b.child("gO").attribute("u").as_string()
                    << " in save has the size " << placement.width << " x " << placement.length
                    << ": skipped";
            return;
        }
        ObjectUID uid = 0;
        try {
            uid = readObjectUID(b.child("gO"), "u");
        } catch (const std::out_of_range&) {
            QLOG(3) << "Error! Building [" << name << "] in save has a bad id ["
                    << b.child("gO").attribute("u").as_string() << "]: skipped";
            return;
        }
        const std::shared_ptr<Building> building =
            createBuilding(name, placement.position, placement.angle, placement.width, placement.length, uid,
                           nullptr, &b, static_cast<uint32_t>(version));
        // A saved building shows the prefab its state gives without a model rebuild.
        if (building) {
            building->callAnimationFunc();
            building->callOnTimeout(0);
            building->refreshPrefab();
        }
    };
    guardedStep(QNL_HERE, "GameMap::loadLevel(buildings)", [&] {
        for (const pugi::xml_node b : section.children("b")) {
            const std::string name = b.attribute("n").as_string("");
            if (!name.empty() && gameConfig->hasBuildingCfg(name) &&
                gameConfig->getBuildingCfg(name).type == Road)
                roads.push_back(b);
            else
                create(b);
        }
        for (const pugi::xml_node& b : roads)
            create(b);
    });
}

void GameMap::finishLoadedBuildings(const pugi::xml_node& level) {
    guardedStep(QNL_HERE, "GameMap::loadLevel(buildings loaded)", [&] {
        for (const pugi::xml_node b : level.child(buildingSectionKey).children("b")) {
            ObjectUID uid = 0;
            try {
                uid = readObjectUID(b.child("gO"), "u");
            } catch (const std::out_of_range&) {
                continue;
            }
            const std::shared_ptr<Building> building = findBuilding(uid);
            if (!building)
                continue;
            building->updateDoorPoint();
            building->updatePivots();
            building->loadInsideUIDs(b);
            building->updateEmitters();
            building->onLoaded();
        }
    });
}

} // namespace QNL
