// The settings with which a level is started.
#pragma once

#include "game/save/MapInfo.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

namespace QNL {

enum GameType : int32_t { GAMETYPE_DEFAULT = 0, GAMETYPE_TUTORIAL = 1 };
enum Difficult : int32_t { DIFFICULT_EASY = 0, DIFFICULT_NORMAL = 1, DIFFICULT_HARD = 2 };
enum ClimatType : int32_t { CLIMAT_SOFT = 0, CLIMAT_COLD = 1 };
enum MountainsType : int32_t { MOUNTAINS_SMALL = 0, MOUNTAINS_MEDIUM = 1, MOUNTAINS_LARGE = 2 };

struct StartGameInfo {
    StartGameInfo();

    int32_t gameType = GAMETYPE_DEFAULT;
    std::string cityName;
    int32_t difficult = DIFFICULT_NORMAL;
    int32_t climatType = CLIMAT_SOFT;
    bool hasInitialBuildings = true;
    bool disastersModeActive = true;
    std::string scenarioName;
    uint32_t generationCode = 0;
    uint32_t landSize = 1024;
    int32_t mountainsType = MOUNTAINS_MEDIUM;
    D3DXVECTOR2 userLanding;
    std::string customMapPath;
    MapInfo customMapInfo;
};

} // namespace QNL
