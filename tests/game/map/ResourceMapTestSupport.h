// A fresh map with its two resource grids and a few resource kinds of the tests' own: a tree
// that tips over, a rock that sinks, a stump without animation, a bush and an autumn herb of
// the small classes.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/TestFiles.h"

#include <game/actions/BuildingArea.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/GameResource.h>

namespace QNL::restest {

class ResourceMapTest : public livetest::LiveWorldTest {
protected:
    ResourceMapTest() {
        kind("tree", RES_CLASS_LOGS, RES_SOURCE_DESTROY_FALL_SIDE, false, 2.0f);
        kind("rock", RES_CLASS_STONE, RES_SOURCE_DESTROY_FALL_DOWN, false, 3.0f);
        kind("stump", RES_CLASS_ORE, RES_SOURCE_DESTROY_NONE, false, 1.0f);
        kind("bush", RES_CLASS_PLANTS, RES_SOURCE_DESTROY_FALL_SIDE, false, 0.5f);
        kind("herb", RES_CLASS_HERBS, RES_SOURCE_DESTROY_FALL_DOWN, true, 0.25f);
        GameConfig* config = GameConfig::getInstance();
        config->resourceSourceCfgs = &sources;
        savedGrowTime = config->growingResourceGrowTime;
        config->growingResourceGrowTime = 1000;
    }

    ~ResourceMapTest() override {
        GameConfig* config = GameConfig::getInstance();
        config->resourceSourceCfgs = nullptr;
        config->growingResourceGrowTime = savedGrowTime;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    void kind(const std::string& name, uint32_t resourceClass, RES_SOURCE_DESTROY_ANIMATION animation,
              bool autumn, float scale) {
        ResourceSourceConfig& config = sources[name];
        config.name = name;
        config.resourceClass = resourceClass;
        config.destroyAnimation = animation;
        config.autumnColor = autumn;
        config.prefabs.push_back(
            {scale, scale, L"models/" + std::wstring(name.begin(), name.end()) + L"0.prefab"});
        // The small grid loads the first prefab of a kind it draws.
        testsupport::writeFile("models/" + name + "0.prefab", "<model res=\"models/" + name + ".msh\"/>");
        config.prefabs.push_back(
            {scale, scale, L"models/" + std::wstring(name.begin(), name.end()) + L"1.prefab"});
    }

    // A source of a kind in its grid (a big one gets its own brush there). The pointer is the
    // grid's copy: valid until that grid changes next.
    GameResourceSource* place(const std::string& name, float x, float y) {
        GameResourceSource source(sources.at(name), 0);
        source.setPos(x, y);
        ResourceGridBase& grid = gridOf(name);
        grid.addResource(source);
        return grid.getResourceByUID(source.getUID());
    }

    ResourceGridBase& gridOf(const std::string& name) {
        return isSmallResourceType(sources.at(name).resourceClass) ? *map().smallResourceGrid : *map().bigResourceGrid;
    }

    size_t brushCount() { return testsupport::brushCount(map().getScene()); }

    ResourceSourceCfgs sources;
    uint32_t savedGrowTime = 0;
};

} // namespace QNL::restest
