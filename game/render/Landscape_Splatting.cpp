// The landscape's layer bytes from the splat rules: one cell, the whole map in row jobs, and
// the rectangle after a height edit.
#include "game/render/Landscape.h"

#include "game/map/GameMap.h"
#include "game/render/SplatRule.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/Guarded.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

#include <Navigation/PathfindingA.h>

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

constexpr float pi = 3.14159265358979f;

// Path-finder cell types whose ground the splatting may repaint.
constexpr uint8_t plainGround = 1;
constexpr uint8_t plainGroundAlt = 32;

} // namespace

uint8_t Landscape::computeLayer(int32_t x, int32_t y) const {
    return computeLayer(x, y, splatRules.size());
}

uint8_t Landscape::computeLayer(int32_t x, int32_t y, size_t ruleCount) const {
    const uint8_t road = roadLayerAt(x, y);
    if (road != 0)
        return road;
    const HeightMap& map = *heightMap;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float h = map.getHeight(fx, fy);

    const float c = map.getHeight(fx + 0.5f, fy + 0.5f);
    const float dx = map.getHeight(fx + 0.8f, fy + 0.5f) - c;
    const float dy = map.getHeight(fx + 0.5f, fy + 0.8f) - c;
    const float s = 0.09f / std::sqrt((0.3f * dx) * (0.3f * dx) + 0.0081f + (0.3f * dy) * (0.3f * dy));

    float sum = 0.0f;
    for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * pi / 6.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        float m = -pi / 2.0f;
        for (int d = 1; d <= 5; ++d) {
            const float fd = static_cast<float>(d);
            m = std::max(m, std::atan2(map.getHeight(fx + fd * ca, fy + fd * sa) - h, fd));
        }
        sum += m * 2.0f / pi;
    }
    const float e = sum * (-1.0f / 12.0f);

    uint8_t layer = 0;
    const size_t count = std::min(ruleCount, splatRules.size());
    for (size_t i = 0; i < count; ++i) {
        const SplatRule& rule = splatRules[i];
        const float wh = rule.height.weight(h + rule.height.noiseOffset(fx, fy, h));
        if (wh <= 0.0f)
            continue;
        const float ws = rule.slope.weight(s + rule.slope.noiseOffset(fx, fy, h));
        const float we = rule.ao.weight(e + rule.ao.noiseOffset(fx, fy, h));
        if (we * (ws * wh) > 0.5f)
            layer = rule.texIndex;
    }
    return layer;
}

void Landscape::generateSplatting() {
    const size_t ruleCount = splatRules.size();
    const int32_t n = size;
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    jobs.reserve(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) {
        jobs.push_back(std::make_shared<AsynJobRunFunc<int>>(
            "generateSplatting",
            [this, r, n, ruleCount](int) {
                uint8_t* row = layerMap.data() + static_cast<size_t>(r) * n;
                for (int32_t x = 0; x < n; ++x)
                    row[x] = computeLayer(x, r, ruleCount);
            },
            0));
    }
    TaskManager::getInstance()->addTasks(jobs);
    waitJobsReverse(jobs);
    if (Graphics::hasInstance() && Graphics::getInstance()->hasDevice())
        getLayerTexture();
    layerMapChanged = true;
    pigmentMapDirty = true;
    heightMap->restartDistanceField = true;
    guardedStep(QNL_HERE, "update patches AABB", [&] {
        for (const std::shared_ptr<Patch>& patch : patches)
            patch->updateBounds();
    });
}

void Landscape::updateSplatting(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t n = size;
    GameMap* map = GameMap::hasInstance() ? GameMap::getInstance() : nullptr;
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, n - 1); ++y)
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, n - 1); ++x) {
            const uint8_t type = map ? map->getCellType(x, y) : plainGround;
            if ((type != plainGround && type != plainGroundAlt) || roadLayerAt(x, y) != 0)
                continue;
            const uint8_t k = computeLayer(x, y);
            std::lock_guard<std::mutex> lock(editMutex);
            uint8_t& cell = layerMap[static_cast<size_t>(x) + static_cast<size_t>(y) * n];
            if (cell != k)
                layerMapChanged = true;
            cell = k;
        }
}

} // namespace QNL
