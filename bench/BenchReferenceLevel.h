// The save and load benchmarks' reference level: a 1024-cell land made by a level creation
// from a height file with the shipped scripts and configuration, then 2,000 houses, 1,000
// citizens, 1,000 sheep, 30,000 pines and the three deposit user maps. Made once per process
// in a temporary working folder of its own, with the save writer beside it.
#pragma once

#include "bench/BenchWorkFolder.h"
#include "tests/support/LandscapeTestSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/GameConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceSourceConfig.h>
#include <game/config/StartGameInfo.h>
#include <game/map/GameMap.h>
#include <game/terrain/ResourceGridBase.h>
#include <game/world/Animal.h>
#include <game/world/Game.h>
#include <game/world/GameResource.h>

#include <engine/core/Log.h>
#include <plat/trove.h>
#include <plat/win.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace benchlevel {

constexpr uint32_t landSide = 1024;
constexpr int buildingCount = 2000;
constexpr int citizenCount = 1000;
constexpr int animalCount = 1000;
constexpr int sourceCount = 30000;

// Rolling hills, high in the middle, sinking under the sea towards the edges.
inline void writeLand(const std::string& path) {
    std::vector<float> heights(static_cast<size_t>(landSide) * landSide);
    const float centre = static_cast<float>(landSide) * 0.5f;
    for (uint32_t y = 0; y < landSide; ++y)
        for (uint32_t x = 0; x < landSide; ++x) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            const float edge = std::hypot(fx - centre, fy - centre) / centre;
            heights[static_cast<size_t>(y) * landSide + x] =
                10.0f * std::sin(fx * 0.021f) * std::cos(fy * 0.017f) + 8.0f - 30.0f * edge * edge;
        }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(heights.data()), static_cast<std::streamsize>(heights.size() * 4));
}

// A point of a square of the given side in the middle of the land, spread by index.
inline D3DXVECTOR2 spread(int index, int perRow, float step) {
    const float first = static_cast<float>(landSide) * 0.5f - static_cast<float>(perRow) * step * 0.5f;
    return D3DXVECTOR2(first + step * static_cast<float>(index % perRow), first + step * static_cast<float>(index / perRow));
}

// The objects of the reference level on the created map; the counts placed are logged. False
// when the map has no resource grid to fill.
inline bool populate() {
    using namespace QNL;
    GameMap* map = GameMap::getInstance();
    if (!map->bigResourceGrid) {
        QLOG(0) << "reference level: the created map has no resource grid";
        return false;
    }
    GameConfig* config = GameConfig::getInstance();
    int buildings = 0, citizens = 0, animals = 0;
    for (int i = 0; i < buildingCount; ++i)
        if (const std::shared_ptr<Building> house = map->createBuilding("House", spread(i, 50, 7.0f), 0.0f, 1, 1)) {
            house->instantlyBuild();
            ++buildings;
        }
    const HumanConfig& peasant = config->getHumanCfg("Peasant");
    for (int i = 0; i < citizenCount; ++i) {
        const D3DXVECTOR2 at = spread(i, 40, 8.0f) + D3DXVECTOR2(3.5f, 3.5f);
        auto citizen = std::make_shared<Human>(i % 2 == 0, static_cast<uint8_t>(18 + i % 30), &peasant, "");
        if (citizen->initFromConfig(D3DXVECTOR3(at.x, 0.0f, at.y))) {
            map->insertHuman(citizen);
            ++citizens;
        }
    }
    for (int i = 0; i < animalCount; ++i) {
        const D3DXVECTOR2 at = spread(i, 40, 8.0f) + D3DXVECTOR2(5.5f, 1.5f);
        if (auto sheep = map->createAnimal("sheep", i % 2 == 0, 3, D3DXVECTOR3(at.x, 0.0f, at.y), "")) {
            map->insertAnimal(sheep);
            ++animals;
        }
    }
    const ResourceSourceConfig& pine = config->getResourceSourceCfg("pine");
    for (int i = 0; i < sourceCount; ++i) {
        GameResourceSource source(pine, pine.growTime);
        const D3DXVECTOR2 at = spread(i, 200, 3.3f) + D3DXVECTOR2(0.4f, 0.6f);
        source.setPos(at.x, at.y);
        map->bigResourceGrid->addResource(source);
    }
    for (const char* name : {"ore_deposits", "clay_deposits", "stone_deposits"})
        map->createUserMap(name);
    QLOG(0) << "reference level: " << buildings << " buildings, " << citizens << " citizens, " << animals
            << " animals, " << map->bigResourceGrid->getResources().size() << " big sources";
    return buildings == buildingCount && citizens == citizenCount && animals == animalCount;
}

// Works in a new temporary folder (removed at exit) with the writer, the shipped cfg and
// scripts and the built characters, and makes the level there; false when the creation failed.
inline bool makeLevel(const std::string& folderName) {
    namespace fs = std::filesystem;
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    if (benchfolder::enter(folderName).empty())
        return false;
    fs::create_directories("save");
    // The save channel's names of this process only: a game or another benchmark running at
    // the same time has channels of the same names.
    setenv("BRK_IPC_NAMESPACE", ("bench" + std::to_string(GetCurrentProcessId())).c_str(), 1);
    fs::create_symlink(bin / "BrackenmoorSaver", "BrackenmoorSaver");
    fs::create_directory_symlink(fs::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg");
    // A copy: the creation's set-up appends to "scripts/main.lua".
    fs::copy(fs::path(BRK_SOURCE_DIR) / "data" / "scripts", "scripts", fs::copy_options::recursive);
    // The buildings' prefab files; their models are made in code.
    fs::create_directories("models");
    fs::create_directory_symlink(fs::path(BRK_SOURCE_DIR) / "data" / "models" / "buildings", "models/buildings");
    QNL::openLogFile();
    // The citizens' and animals' skeletons and animations ("anim/man.xml" and the others).
    fs::create_symlink(fs::path(BRK_PACKS_DIR) / "anim.pak", "anim.pak");
    int checksum = 0;
    if (Trove::get()->AddFolder(L"anim.pak", L"anim", checksum) != TROVE_OK) {
        QLOG(0) << "reference level: the built pack anim.pak does not mount";
        return false;
    }
    writeLand("bench_land.raw");
    QNL::StartGameInfo start;
    start.customMapPath = "bench_land.raw";
    start.hasInitialBuildings = true;
    QNL::Game::instance().getGameInfo().setStartGameInfo(start);
    return testsupport::createLevelServed() && populate();
}

} // namespace benchlevel
