// The landscape's derived maps: quad orientation, slopes, ambient occlusion and deposits.
#include "game/render/Landscape.h"

#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/script/SimplexNoise.h"
#include "game/terrain/HeightMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace QNL {

namespace {

// Computes the ambient-occlusion bytes of the rows firstRow <= y < endRow.
class JobCalcAO : public AsyncJob {
public:
    JobCalcAO(int32_t width, int32_t firstRow, int32_t endRow, const std::vector<float>& heights,
              std::vector<int8_t>& output)
        : AsyncJob("CalcAO"), width(width), firstRow(firstRow), endRow(endRow), heights(heights), output(output) {}

    void Run() override {
        const float* h = heights.data();
        int8_t* out = output.data();
        for (int32_t y = firstRow; y < endRow; ++y)
            for (int32_t x = 0; x < width; ++x)
                out[static_cast<size_t>(y) * width + x] = cellOcclusion(h, x, y);
    }

private:
    // The directions' cosines and sines, theta stepped as a float from 0 below 2 pi.
    struct Directions {
        std::vector<std::pair<float, float>> list;
        Directions() {
            for (float theta = 0.0f; theta < 6.2831855f; theta += 0.3926991f)
                list.emplace_back(std::cos(theta), std::sin(theta));
        }
    };

    int8_t cellOcclusion(const float* h, int32_t x, int32_t y) const {
        static const Directions directions;
        const float h0 = h[static_cast<size_t>(y) * width + x];
        float sum = 0.0f;
        for (const auto& [c, s] : directions.list) {
            // The arc tangent rises with its argument: the highest rise over distance gives the
            // horizon.
            float rise = -std::numeric_limits<float>::infinity();
            for (float d = 1.5f; d < 10.0f; d += 1.0f) {
                const int32_t sx = static_cast<int32_t>(d * c + static_cast<float>(x));
                const int32_t sy = static_cast<int32_t>(d * s + static_cast<float>(y));
                if (sx >= 0 && sx < width && sy >= 0 && sy < width)
                    rise = std::max(rise, (h[static_cast<size_t>(sy) * width + sx] - h0) / d);
            }
            const float horizon = std::max(-1.5707964f, std::atan(rise));
            sum += horizon * 0.0625f;
        }
        float value = std::min(-1.5f * sum, 1.0f);
        value = std::max(value, -1.0f);
        return static_cast<int8_t>(static_cast<int>(value * 127.0f));
    }

    int32_t width;
    int32_t firstRow;
    int32_t endRow;
    const std::vector<float>& heights;
    std::vector<int8_t>& output;
};

// Rows per job of the derived maps' batches: enough jobs that the workers end a batch
// together; each row is a function of the heights alone, so any split gives the same bytes.
constexpr int32_t rowsPerJob = 8;

// One band of rows, firstRow <= y < endRow.
class JobRowBand : public AsyncJob {
public:
    JobRowBand(const char* name, const std::function<void(int32_t, int32_t)>& rows, int32_t firstRow, int32_t endRow)
        : AsyncJob(name), rows(rows), firstRow(firstRow), endRow(endRow) {}
    void Run() override { rows(firstRow, endRow); }

private:
    const std::function<void(int32_t, int32_t)>& rows;
    int32_t firstRow;
    int32_t endRow;
};

// Runs rows over 0 <= y < n in bands of rowsPerJob on the workers and waits for all of them.
void runRowBands(const char* name, int32_t n, const std::function<void(int32_t, int32_t)>& rows) {
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    jobs.reserve(static_cast<size_t>(n / rowsPerJob + 1));
    for (int32_t first = 0; first < n; first += rowsPerJob)
        jobs.push_back(std::make_shared<JobRowBand>(name, rows, first, std::min(first + rowsPerJob, n)));
    TaskManager::getInstance()->addTasks(jobs);
    waitJobsReverse(jobs);
}

uint8_t depositByte(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint8_t>(value);
}

} // namespace

void Landscape::initQuadsOrintation() {
    guardedStep(QNL_HERE, "Landscape.initQuadsOrintation", [&] {
        const int32_t n = size;
        // A band owns whole words of bits only when a row is a whole number of words.
        if (n % 32 != 0) {
            updateQuadOrientation(0, 0, n, n);
            return;
        }
        runRowBands("initQuadsOrintation", n,
                    [&](int32_t firstRow, int32_t endRow) { updateQuadOrientation(0, firstRow, n, endRow); });
    });
}

void Landscape::updateQuadOrientation(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t n = size;
    for (int32_t y = std::max(y0, 1); y < std::min(y1, n - 1); ++y)
        for (int32_t x = std::max(x0, 1); x < std::min(x1, n - 1); ++x) {
            const float a = getCellHeight(x, y), b = getCellHeight(x + 1, y + 1);
            const float c = getCellHeight(x + 1, y), d = getCellHeight(x, y + 1);
            const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
            if (std::fabs(c - d) > std::fabs(a - b))
                setBit(quadOrientation, i);
            else
                quadOrientation[i >> 5] &= ~(1u << (i & 31));
        }
}

uint8_t Landscape::slopeByte(double degrees) {
    const double slope = 90.0 - degrees;
    return slope >= 0.0 && slope < 256.0 ? static_cast<uint8_t>(slope) : 0;
}

bool Landscape::getQuadOrientation(int32_t x, int32_t y) const {
    return inside(x, y) && testBit(quadOrientation, static_cast<size_t>(x) + static_cast<size_t>(y) * size);
}

void Landscape::calculateNormals() {
    guardedStep(QNL_HERE, "Landscape.calculateNormals", [&] {
        const int32_t n = size;
        runRowBands("calculateNormals", n, [&](int32_t firstRow, int32_t endRow) {
            for (int32_t y = std::max(firstRow, 1); y < std::min(endRow, n - 1); ++y)
                for (int32_t x = 1; x <= n - 2; ++x) {
                    const float dx = getCellHeight(x + 1, y) - getCellHeight(x - 1, y);
                    const float dz = getCellHeight(x, y + 1) - getCellHeight(x, y - 1);
                    const float vx = 2.0f * dx, vy = -4.0f, vz = 2.0f * dz;
                    const float ny = vy / std::sqrt(vx * vx + vy * vy + vz * vz);
                    const float degrees = std::asin(std::fabs(ny)) * 180.0f;
                    slopeMap[static_cast<size_t>(x) + static_cast<size_t>(y) * n] =
                        slopeByte(degrees * (1.0 / 3.141592653589793));
                }
        });
    });
}

std::vector<std::shared_ptr<AsyncJob>> Landscape::calculateAO() {
    QLOG(0) << "Start AO Calculation";
    const int32_t n = size;
    checkedResize(aoMap, static_cast<size_t>(n) * n, "Landscape::calculateAO");
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    jobs.reserve(static_cast<size_t>(n / rowsPerJob + 1));
    for (int32_t first = 0; first < n; first += rowsPerJob)
        jobs.push_back(
            std::make_shared<JobCalcAO>(n, first, std::min(first + rowsPerJob, n), heightMap->getHeights(), aoMap));
    TaskManager::getInstance()->addTasks(jobs);
    return jobs;
}

Landscape::DepositParams::DepositParams() = default;

Landscape::DepositParams Landscape::DepositParams::fromGameConfig() {
    const GameParams& game = GameConfig::getInstance()->params;
    DepositParams params;
    params.oreZoom = game.getFloat("depositOreZoom");
    params.oreScale = game.getFloat("depositOreScale");
    params.oreOffset = game.getFloat("depositOreOffset");
    params.stoneZoom = game.getFloat("depositStoneZoom");
    params.stoneScale = game.getFloat("depositStoneScale");
    params.stoneOffset = game.getFloat("depositStoneOffset");
    params.clayZoom = game.getFloat("depositClayZoom");
    params.clayScale = game.getFloat("depositClayScale");
    params.clayOffset = game.getFloat("depositClayOffset");
    return params;
}

void Landscape::calcDeposits() {
    // Land made without the game's configuration takes the shipped values.
    calcDeposits(GameConfig::hasInstance() ? DepositParams::fromGameConfig() : DepositParams());
}

void Landscape::calcDeposits(const DepositParams& params) {
    guardedStep(QNL_HERE, "Landscape.calcDeposits", [&] {
        QLOG(0) << "generate stone, ore, clay map";
        GameMap* map = GameMap::getInstance();
        oreDeposits = map->createUserMap("ore_deposits");
        stoneDeposits = map->createUserMap("stone_deposits");
        clayDeposits = map->createUserMap("clay_deposits");
        const uint32_t n = size;
        const uint32_t seed = heightMap->getGenerationCode();
        const uint32_t ox = seed % n, oy = (seed ^ 0xF0F0F0F0u) % n;
        const float fn = static_cast<float>(n);
        // Each cell is a function of its position only: bands of rows on the workers give
        // what one thread gives.
        const std::function<void(int32_t, int32_t)> rows = [&, n, ox, oy, fn](int32_t firstRow, int32_t endRow) {
            for (uint32_t y = static_cast<uint32_t>(firstRow); y < static_cast<uint32_t>(endRow); ++y)
                for (uint32_t x = 0; x < n; ++x) {
                    const float X = static_cast<float>(ox + x), Y = static_cast<float>(oy + y);
                    const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
                    const float ore = octaveNoise2d(5, 0.75f, params.oreZoom * 0.01f, X, Y) * params.oreScale -
                                      params.oreOffset;
                    const float stone =
                        octaveNoise2d(5, 0.75f, params.stoneZoom * 0.015f, X + fn, Y + fn) * params.stoneScale -
                        params.stoneOffset;
                    const float clay =
                        octaveNoise2d(5, 0.75f, params.clayZoom * 0.015f, X + 2 * fn, Y + 2 * fn) * params.clayScale -
                        params.clayOffset;
                    if (oreDeposits && i < oreDeposits->size())
                        (*oreDeposits)[i] = depositByte(ore);
                    if (stoneDeposits && i < stoneDeposits->size())
                        (*stoneDeposits)[i] = depositByte(stone);
                    if (clayDeposits && i < clayDeposits->size())
                        (*clayDeposits)[i] = depositByte(clay);
                }
        };
        runRowBands("calcDeposits", static_cast<int32_t>(n), rows);
        QLOG(0) << "ore/stone/clay map generation finished";
    });
}

namespace {

uint8_t readDeposit(const std::vector<uint8_t>* grid, uint32_t x, uint32_t y, uint32_t n) {
    if (!grid || x >= n || y >= n)
        return 0;
    const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
    return i < grid->size() ? (*grid)[i] : 0;
}

bool extractDeposit(std::vector<uint8_t>* grid, uint32_t x, uint32_t y, uint32_t n) {
    if (readDeposit(grid, x, y, n) == 0)
        return false;
    --(*grid)[static_cast<size_t>(x) + static_cast<size_t>(y) * n];
    return true;
}

} // namespace

uint8_t Landscape::getOreDeposit(uint32_t x, uint32_t y) const { return readDeposit(oreDeposits, x, y, size); }
uint8_t Landscape::getStoneDeposit(uint32_t x, uint32_t y) const { return readDeposit(stoneDeposits, x, y, size); }
uint8_t Landscape::getClayDeposit(uint32_t x, uint32_t y) const { return readDeposit(clayDeposits, x, y, size); }
bool Landscape::extractOreDeposit(uint32_t x, uint32_t y) { return extractDeposit(oreDeposits, x, y, size); }
bool Landscape::extractStoneDeposit(uint32_t x, uint32_t y) { return extractDeposit(stoneDeposits, x, y, size); }
bool Landscape::extractClayDeposit(uint32_t x, uint32_t y) { return extractDeposit(clayDeposits, x, y, size); }

} // namespace QNL
