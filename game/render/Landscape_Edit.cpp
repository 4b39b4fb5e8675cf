// The landscape's queries, height edits, layer painting, road cells and block height ranges.
#include "game/render/Landscape.h"

#include "game/terrain/HeightMap.h"

#include <engine/core/Guarded.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace QNL {

namespace {

constexpr float outsideHeight = -10.0f;

} // namespace

// --- queries ---

float Landscape::getCellHeight(int x, int y) const {
    const int width = heightMap->getSize();
    if (x < 0 || y < 0 || x >= width || y >= width)
        return outsideHeight;
    return heightMap->getHeights()[static_cast<size_t>(x) + static_cast<size_t>(y) * width];
}

float Landscape::getHeight(float x, float y) const {
    return heightMap->getHeight(x, y);
}

const float* Landscape::getHeights() const {
    const std::vector<float>& heights = heightMap->getHeights();
    return heights.empty() ? nullptr : heights.data();
}

bool Landscape::cellAt(float x, float y, size_t& index) const {
    // Tested before the truncation: a point that is no number, or beyond what an integer
    // holds, is off the map.
    const float n = static_cast<float>(size);
    if (!(x > -1.0f && y > -1.0f && x < n && y < n))
        return false;
    const int cx = static_cast<int>(x), cy = static_cast<int>(y);
    index = static_cast<size_t>(cx) + static_cast<size_t>(cy) * size;
    return true;
}

uint8_t Landscape::getSlope(float x, float y) const {
    size_t i = 0;
    if (!cellAt(x, y, i) || i >= slopeMap.size())
        return 0;
    return slopeMap[i];
}

uint8_t Landscape::getAO(float x, float y) const {
    size_t i = 0;
    if (!cellAt(x, y, i) || i >= aoMap.size())
        return 0;
    return static_cast<uint8_t>(aoMap[i]);
}

uint8_t Landscape::getLayer(int x, int y) const {
    return inside(x, y) ? layerMap[static_cast<size_t>(x) + static_cast<size_t>(y) * size] : 0;
}

// --- height edits ---

void Landscape::setCellHeight(int x, int y, float height) {
    {
        std::lock_guard<std::mutex> lock(editMutex);
        // A height that is no finite number is not stored: every height stays a number.
        if (x >= 0 && y >= 0 && x < heightMap->getSize() && y < heightMap->getSize() && std::isfinite(height)) {
            heightMap->getHeights()[static_cast<size_t>(x) + static_cast<size_t>(y) * heightMap->getSize()] = height;
            noteEditedHeights(x, y, x, y);
        }
        heightMap->heightsChanged = true;
        // The grass pass reads and works out the ranges under this lock.
        markBlockRangesStale();
    }
    // A cell far off the map refreshes nothing; bounded, its neighbours' coordinates do not
    // overflow.
    const int32_t n = size;
    x = std::max(-2, std::min(x, n + 1));
    y = std::max(-2, std::min(y, n + 1));
    updateSlopeRect(x - 1, y - 1, x + 1, y + 1);
    updateQuadOrientation(x - 1, y - 1, x + 1, y + 1);
}

void Landscape::extrudeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float delta, float low, float high) {
    // Clipped to a cell beyond each edge: the cells outside are skipped anyway, and the derived
    // maps' rectangle reaches one cell further without overflowing.
    const int32_t n = size;
    x0 = std::max(x0, -1);
    y0 = std::max(y0, -1);
    x1 = std::min(x1, n);
    y1 = std::min(y1, n);
    {
        std::lock_guard<std::mutex> lock(editMutex);
        std::vector<float>& heights = heightMap->getHeights();
        const int width = heightMap->getSize();
        for (int32_t y = std::max(y0, 0); y <= std::min(y1, width - 1); ++y)
            for (int32_t x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) {
                float& h = heights[static_cast<size_t>(x) + static_cast<size_t>(y) * width];
                // A change that gives no finite number (a delta or bounds that are none) keeps
                // the height.
                const float changed = std::min(std::max(h + delta, low), high);
                if (std::isfinite(changed))
                    h = changed;
                heightMap->heightsChanged = true;
            }
        noteEditedHeights(std::max(x0, 0), std::max(y0, 0), std::min(x1, width - 1), std::min(y1, width - 1));
        heightMap->restartDistanceField = true;
        markBlockRangesStale();
    }
    updateSlopeRect(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    updateQuadOrientation(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    refreshLayerZone(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

void Landscape::setHeightRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::vector<float>& values) {
    {
        std::lock_guard<std::mutex> lock(editMutex);
        std::vector<float>& heights = heightMap->getHeights();
        const int width = heightMap->getSize();
        // Only the cells inside the map are visited; a cell's value is at its place in the
        // rectangle, row by row, counted in 64 bits (the rectangle may span the integers).
        const int64_t columns = int64_t{x1} - x0 + 1;
        for (int32_t y = std::max(y0, 0); y <= std::min(y1, width - 1); ++y)
            for (int32_t x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x) {
                const int64_t next = (int64_t{y} - y0) * columns + (int64_t{x} - x0);
                // A value that is no finite number leaves its cell.
                if (next >= static_cast<int64_t>(values.size()) || !std::isfinite(values[static_cast<size_t>(next)]))
                    continue;
                heights[static_cast<size_t>(x) + static_cast<size_t>(y) * width] = values[static_cast<size_t>(next)];
                heightMap->heightsChanged = true;
            }
        noteEditedHeights(std::max(x0, 0), std::max(y0, 0), std::min(x1, width - 1), std::min(y1, width - 1));
        markBlockRangesStale();
    }
    // The derived maps' rectangle reaches one cell beyond the map at most, without overflowing.
    const int32_t n = size;
    x0 = std::max(x0, -1);
    y0 = std::max(y0, -1);
    x1 = std::min(x1, n);
    y1 = std::min(y1, n);
    updateSlopeRect(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    updateQuadOrientation(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
    refreshLayerZone(x0 - 1, y0 - 1, x1 + 1, y1 + 1);
}

void Landscape::updateSlopeRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t n = size;
    for (int32_t y = std::max(y0, 1); y < std::min(y1, n - 1); ++y)
        for (int32_t x = std::max(x0, 1); x < std::min(x1, n - 1); ++x) {
            const float h = getCellHeight(x, y);
            const float dx = getCellHeight(x + 1, y) - h;
            const float dz = getCellHeight(x, y + 1) - h;
            const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
            const float ny = -1.0f / length;
            const float degrees = std::asin(std::fabs(ny)) * 180.0f;
            slopeMap[static_cast<size_t>(x) + static_cast<size_t>(y) * n] = slopeByte(degrees * 0.3183098861837907);
        }
}

void Landscape::noteEditedHeights(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 > x1 || y0 > y1)
        return;
    const int32_t perRow = (static_cast<int32_t>(size) + 63) / 64;
    editedPatches.resize(static_cast<size_t>(perRow) * perRow, 0);
    // A corner on a patch's far edge lies in that patch's box too.
    const auto first = [](int32_t v) { return std::max(0, (v - 1) / 64); };
    for (int32_t row = first(y0); row <= std::min(perRow - 1, y1 / 64); ++row)
        for (int32_t column = first(x0); column <= std::min(perRow - 1, x1 / 64); ++column)
            editedPatches[static_cast<size_t>(row) * perRow + column] = 1;
    patchesEdited = true;
}

// --- layers and roads ---

void Landscape::setLayerRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t layer) {
    // Clipped to the map: a rectangle reaching past an edge paints only its cells inside.
    const int32_t n = size;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, n - 1);
    y1 = std::min(y1, n - 1);
    std::lock_guard<std::mutex> lock(editMutex);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            uint8_t& cell = layerMap[static_cast<size_t>(x) + static_cast<size_t>(y) * n];
            if (cell != layer)
                layerMapChanged = true;
            cell = layer;
        }
}

void Landscape::setRoadType(int x, int y, uint8_t kind) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!markRoadCell(x, y, kind))
        return;
    updateRoadLayer(x, y);
    updateRoadLayer(x + 1, y);
    updateRoadLayer(x, y + 1);
    updateRoadLayer(x + 1, y + 1);
}

bool Landscape::markRoadBits(int x, int y, uint8_t kind) {
    const int n = size;
    if (!(x > 0 && x < n - 1 && y > 0 && y < n - 1))
        return false;
    const size_t v = static_cast<size_t>(x) + static_cast<size_t>(y) * n;
    for (CellBits* bits : {&roadCells, &stoneRoadCells, &plannedRoadCells, &plannedStoneRoadCells})
        (*bits)[v >> 5] &= ~(1u << (v & 31));
    CellBits* set = kind == 1   ? &roadCells
                    : kind == 2 ? &stoneRoadCells
                    : kind == 3 ? &plannedRoadCells
                    : kind == 4 ? &plannedStoneRoadCells
                                : nullptr;
    if (set)
        for (size_t corner : {v, v + 1, v + n, v + n + 1})
            setBit(*set, corner);
    roadKinds[v] = set ? kind : 0;
    return true;
}

bool Landscape::markRoadCell(int x, int y, uint8_t kind) {
    const size_t v = static_cast<size_t>(x) + static_cast<size_t>(y) * size;
    const uint8_t last = x >= 0 && y >= 0 && v < roadKinds.size() ? roadKinds[v] : 0;
    if (!markRoadBits(x, y, kind))
        return false;
    if (last != 0) {
        std::vector<uint32_t>& from = roadLists[last - 1];
        from.erase(std::remove(from.begin(), from.end(), static_cast<uint32_t>(v)), from.end());
    }
    if (roadKinds[v] != 0)
        roadLists[kind - 1].push_back(static_cast<uint32_t>(v));
    return true;
}

void Landscape::markRoadCells(const std::vector<std::pair<uint32_t, uint8_t>>& marks) {
    // The order of each cell's last mark; 0 for a cell not marked here.
    std::vector<uint32_t> lastMark(roadKinds.size(), 0);
    uint32_t order = 0;
    const uint32_t side = static_cast<uint32_t>(size);
    for (const auto& [cell, kind] : marks)
        if (markRoadBits(static_cast<int>(cell % side), static_cast<int>(cell / side), kind))
            lastMark[cell] = ++order;
    // A list keeps its entries of cells not marked here, then takes the marked cells of its
    // kind in the order of their last marks, as one mark after the other appends them.
    std::vector<uint32_t> marked;
    for (size_t v = 0; v < lastMark.size(); ++v)
        if (lastMark[v] != 0)
            marked.push_back(static_cast<uint32_t>(v));
    std::sort(marked.begin(), marked.end(),
              [&lastMark](uint32_t a, uint32_t b) { return lastMark[a] < lastMark[b]; });
    for (uint8_t kind = 1; kind <= 4; ++kind) {
        std::vector<uint32_t>& list = roadLists[kind - 1];
        const auto markedHere = [&lastMark](uint32_t v) { return lastMark[v] != 0; };
        list.erase(std::remove_if(list.begin(), list.end(), markedHere), list.end());
        for (uint32_t v : marked)
            if (roadKinds[v] == kind)
                list.push_back(v);
    }
}

void Landscape::clearRoadTypes() {
    // Under the road lock: a road mark made meanwhile on another thread is never half cleared.
    std::lock_guard<std::mutex> lock(mutex);
    for (CellBits* bits : {&roadCells, &stoneRoadCells, &plannedRoadCells, &plannedStoneRoadCells})
        std::fill(bits->begin(), bits->end(), 0u);
    std::fill(roadKinds.begin(), roadKinds.end(), 0);
    for (std::vector<uint32_t>& list : roadLists)
        list.clear();
}

void Landscape::updateRoadLayer(int x, int y) {
    const uint8_t k = roadLayerAt(x, y);
    if (k == 0)
        return;
    std::lock_guard<std::mutex> lock(editMutex);
    uint8_t& cell = layerMap[static_cast<size_t>(x) + static_cast<size_t>(y) * size];
    if (cell != k)
        layerMapChanged = true;
    cell = k;
}

uint8_t Landscape::getRoadType(int x, int y) const {
    if (!inside(x, y))
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    return roadKinds[static_cast<size_t>(x) + static_cast<size_t>(y) * size];
}

std::vector<uint32_t> Landscape::getRoadCells(uint8_t kind) const {
    if (kind < 1 || kind > 4)
        return {};
    std::lock_guard<std::mutex> lock(mutex);
    return roadLists[kind - 1];
}

uint8_t Landscape::roadLayerAt(int32_t x, int32_t y) const {
    const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * size;
    if (testBit(plannedRoadCells, i))
        return 16;
    if (testBit(roadCells, i))
        return 17;
    if (testBit(plannedStoneRoadCells, i))
        return 18;
    if (testBit(stoneRoadCells, i))
        return 19;
    return 0;
}

// --- block height ranges ---

void Landscape::updateBlockHeightRange(int bx, int by) {
    try {
        float lowest = Landscape::largestFloat, highest = -Landscape::largestFloat;
        for (int y = 16 * by; y < 16 * by + 16; ++y)
            for (int x = 16 * bx; x < 16 * bx + 16; ++x) {
                const float h = getCellHeight(x, y);
                if (lowest > h)
                    lowest = h;
                if (h > highest)
                    highest = h;
            }
        HeightRange& range = blockHeightRanges.at(static_cast<size_t>(by) * blockCount + bx);
        range.minHeight = lowest;
        range.maxHeight = highest;
    } catch (...) {
        failCurrentStep(QNL_HERE, std::string());
    }
}

} // namespace QNL
