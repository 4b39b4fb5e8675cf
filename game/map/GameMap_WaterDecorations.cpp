// Reeds on shallow and water lilies on deeper water where the shore shelters it, placed once
// for a new level (saved and restored with the level under "staticsWater").
#include "game/map/GameMap.h"

#include "game/render/Landscape.h"

#include <engine/core/Guarded.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace waterdeco {

constexpr int firstRow = 16;
constexpr int firstColumn = 10;
constexpr int borderEnd = 16;
constexpr int directions = 12;
constexpr int reach = 15;
// More than this many directions must reach land within the reach.
constexpr int shelteredDirections = 7;
const char* const reedPrefab = "/models/tree/Sedge_01.prefab";
const char* const lilyPrefab = "/models/tree/Lilies_0";

// An offset within a cell, in [-0.5, 0.4921875].
float drawOffset() {
    return static_cast<float>((randomNumber() & 127) - 64) / 128.0f;
}

float drawAngle() {
    return static_cast<float>(randomNumber() % 360) * 0.017453292f;
}

} // namespace waterdeco

void GameMap::createWaterDecorations() {
    guardedStep(QNL_HERE, "GameMap.createWaterDecorations", [this] {
        if (!landscape_)
            return;
        const Landscape& land = *landscape_;
        const int n = static_cast<int>(land.getLandSize());
        float cosines[waterdeco::directions];
        float sines[waterdeco::directions];
        for (int d = 0; d < waterdeco::directions; ++d) {
            const double angle = d * 3.14159265358979323846 / 6.0;
            cosines[d] = static_cast<float>(std::cos(angle));
            sines[d] = static_cast<float>(std::sin(angle));
        }
        for (int r = waterdeco::firstRow; r < n - waterdeco::borderEnd; ++r)
            for (int c = waterdeco::firstColumn; c < n - waterdeco::borderEnd; ++c) {
                const float h = land.getCellHeight(c, r);
                if (!(h > -2.0f && h < -0.1f))
                    continue;
                int sheltered = 0;
                for (int d = 0; d < waterdeco::directions; ++d)
                    for (int k = 1; k <= waterdeco::reach; ++k) {
                        const int x = static_cast<int>(static_cast<float>(c) + static_cast<float>(k) * cosines[d]);
                        const int y = static_cast<int>(static_cast<float>(r) + static_cast<float>(k) * sines[d]);
                        if (land.getCellHeight(x, y) > 0.0f) {
                            ++sheltered;
                            break;
                        }
                    }
                if (sheltered <= waterdeco::shelteredDirections)
                    continue;
                const float dx = waterdeco::drawOffset();
                const float dz = waterdeco::drawOffset();
                std::string name;
                D3DXVECTOR3 position;
                if (h > -1.0f) {
                    name = waterdeco::reedPrefab;
                    position = D3DXVECTOR3(static_cast<float>(c) + dx, h, static_cast<float>(r) + dz);
                } else {
                    name = waterdeco::lilyPrefab + std::to_string(randomNumber() % 4 + 1) + ".prefab";
                    // Neighbouring pads float at different heights, never in one plane.
                    const float lift = static_cast<float>((r & 1) * 2 + (c & 1)) * 0.05f;
                    position = D3DXVECTOR3(static_cast<float>(c) + dx, lift, static_cast<float>(r) + dz);
                }
                const float angle = waterdeco::drawAngle();
                const BrushHandle brush = loadPrefab(name, position, false, angle, 1.0f);
                waterDecorations[name].push_back(StaticObject{position.x, position.y, position.z, angle, brush});
            }
    });
}

} // namespace QNL
