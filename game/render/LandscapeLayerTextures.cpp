#include "game/render/LandscapeLayerTextures.h"

namespace QNL {

const std::vector<LayerTextureInfo>& getLandscapeLayerTextures() {
    static std::vector<LayerTextureInfo> table;
    if (table.empty()) {
#define LAYER(name, grass) {L"textures/landscape/" name L"-diff.DDS", L"textures/landscape/" name L"-nma.DDS", grass}
        table = {
            LAYER(L"ground_sand_04", false),   LAYER(L"ground_sand_02", false),   LAYER(L"ground_sand_03", false),
            LAYER(L"ground-grass02", true),    LAYER(L"ground-grass01", true),    LAYER(L"ground_grass_01", true),
            LAYER(L"ground_grass_02", true),   LAYER(L"ground_grass_03", true),   LAYER(L"ground_grass_04", true),
            LAYER(L"ground-grass03", true),    LAYER(L"ground-rocks", false),     LAYER(L"ground_pebbles_01", false),
            LAYER(L"ground-rocks2", false),    LAYER(L"ground-forest", false),    LAYER(L"ground-mud", false),
            LAYER(L"ground-dirt", false),      LAYER(L"Road01plan", false),       LAYER(L"Road01", false),
            LAYER(L"stoneroadplan", false),    LAYER(L"stoneroad", false),        LAYER(L"ground_brown_03", false),
        };
#undef LAYER
    }
    return table;
}

} // namespace QNL
