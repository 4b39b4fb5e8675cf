// The landscape's layer bytes from the splat rules: one cell, the whole map in row jobs, and
// the rectangle after a height edit.
#include "game/render/Landscape.h"
#include "game/render/UndergrowthLayer.h"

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
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace QNL {

namespace {

constexpr float pi = 3.14159265358979f;

// Path-finder cell types whose ground the splatting may repaint.
constexpr uint8_t plainGround = 1;
constexpr uint8_t plainGroundAlt = 32;

// Past the most the exposure's float sums reach.
constexpr float exposureBound = 1.001f;

// The twelve directions of the exposure, a = k pi / 6.
struct Directions {
    std::vector<std::pair<float, float>> list;
    Directions() {
        for (int k = 0; k < 12; ++k) {
            const float a = static_cast<float>(k) * pi / 6.0f;
            list.emplace_back(std::cos(a), std::sin(a));
        }
    }
};

// One cell's octave noise by scale, each made once.
class NoiseCache {
public:
    float at(float scale, float x, float y, float h) {
        for (size_t i = 0; i < used; ++i)
            if (scales[i] == scale)
                return values[i];
        const float value = RemapCurve::octaveNoise(scale, x, y, h);
        if (used < scales.size()) {
            scales[used] = scale;
            values[used++] = value;
        }
        return value;
    }

private:
    std::array<float, 16> scales{};
    std::array<float, 16> values{};
    size_t used = 0;
};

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

    // The exposure, made when a rule needs it: each direction adds its highest angle over 2 pi,
    // -1 to 1, so the exposure lies within exposureBound of 0.
    bool exposureMade = false;
    float e = 0.0f;
    const auto exposure = [&] {
        if (exposureMade)
            return e;
        static const Directions directions;
        float sum = 0.0f;
        for (const auto& [ca, sa] : directions.list) {
            float m = -pi / 2.0f;
            for (int d = 1; d <= 5; ++d) {
                const float fd = static_cast<float>(d);
                m = std::max(m, std::atan2(map.getHeight(fx + fd * ca, fy + fd * sa) - h, fd));
            }
            sum += m * 2.0f / pi;
        }
        e = sum * (-1.0f / 12.0f);
        exposureMade = true;
        return e;
    };
    // Curves of one scale share their noise.
    NoiseCache noise;
    const auto measure = [&](const RemapCurve& curve, float value) {
        if (curve.mult == 0.0f)
            return curve.weight(value + curve.bias);
        return curve.weight(value + curve.offsetFrom(noise.at(curve.scale, fx, fy, h)));
    };

    // The last rule that selects the cell wins. A weight is 0..1, so a rule selects only when
    // each of its three weighs over 0.5; the noiseless curves are weighed first.
    const size_t count = std::min(ruleCount, splatRules.size());
    for (size_t i = count; i-- > 0;) {
        const SplatRule& rule = splatRules[i];
        if (rule.height.mult == 0.0f && !(measure(rule.height, h) > 0.5f))
            continue;
        if (rule.slope.mult == 0.0f && !(measure(rule.slope, s) > 0.5f))
            continue;
        const float wh = measure(rule.height, h);
        if (!(wh > 0.5f))
            continue;
        const float ws = measure(rule.slope, s);
        if (!(ws > 0.5f))
            continue;
        const float we =
            rule.ao.weighsOneOver(-exposureBound, exposureBound) ? 1.0f : measure(rule.ao, exposure());
        if (we * (ws * wh) > 0.5f)
            return rule.texIndex;
    }
    return 0;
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
    // The undergrowth grows again over the new layers.
    requestUndergrowthClean();
}

void Landscape::refreshLayerZone(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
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
