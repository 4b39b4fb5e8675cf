#include "game/actions/BuildingPlaceCheck.h"

#include "game/actions/BuildingArea.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeighTransform.h"

#include <algorithm>
#include <cmath>

namespace QNL {

namespace buildingplace {

struct CoveredCell {
    int32_t x, z, value;
};

// The landscape and the footprint's covered cells with their indoor values, the buildings
// near by; one per check.
class PlaceScan {
public:
    PlaceScan(const Landscape& land, const BuildingConfig& config, const BuildingArea& footprint, float angle,
              float x, float z, HeighTransform* transform, const BuildPlaceChecker::BuildingAreaPlace& checker)
        : config_(config), footprint_(footprint), transform_(transform), checker_(checker),
          n_(static_cast<int32_t>(land.size)), heights_(land.getHeights()) {
        collectNearby();
        coverCells(angle, x, z);
    }

    bool usable(int32_t x, int32_t z) const { return x >= 0 && z >= 0 && x <= n_ - 2 && z <= n_ - 2; }
    bool outsideMet() const { return outsideMet_; }
    const std::vector<CoveredCell>& cells() const { return cells_; }

    // The judgement of one covered cell: the verdict of each failing test in order (the first
    // decides a check, the last an overlay) and its corner heights.
    struct CellVerdict {
        int32_t first = placeOk;
        int32_t last = placeOk;
        bool interior = false;
        float h00 = 0, h10 = 0, h11 = 0, h01 = 0;
    };

    CellVerdict judge(const CoveredCell& cell) const {
        CellVerdict verdict;
        const auto fail = [&verdict](int32_t code) {
            if (verdict.first == placeOk)
                verdict.first = code;
            verdict.last = code;
        };
        verdict.interior = neighbourCount(cell) == 4;
        verdict.h00 = height(cell.x, cell.z);
        verdict.h10 = height(cell.x + 1, cell.z);
        verdict.h11 = height(cell.x + 1, cell.z + 1);
        verdict.h01 = height(cell.x, cell.z + 1);
        const bool wet = verdict.h00 <= 0.0f || verdict.h10 <= 0.0f || verdict.h11 <= 0.0f || verdict.h01 <= 0.0f;
        const float d1 = verdict.h00 - verdict.h10, d2 = verdict.h10 - verdict.h11;
        const float d3 = verdict.h11 - verdict.h01, d4 = verdict.h00 - verdict.h01;
        const float n1 = 1.0f / std::sqrt(1.0f + d1 * d1 + d2 * d2);
        const float n2 = 1.0f / std::sqrt(1.0f + d3 * d3 + d4 * d4);
        const uint8_t type = BuildPlaceChecker::cellTypeAt(cell.x, cell.z);
        if (!checker_.acceptsCellType(type)) {
            fail(refused);
        } else {
            bool slopeTest = true;
            if (cell.value == INDOOR_NORMAL && wet) {
                fail(refused);
                slopeTest = false;
            } else if (cell.value == INDOOR_WATER) {
                if (!wet)
                    fail(refused);
                slopeTest = false;
            }
            if (slopeTest && (checker_.cosAngleMax >= n2 || checker_.cosAngleMax >= n1))
                fail(tooSteep);
        }
        if (!verdict.interior && touchesNearby(cell))
            fail(refused);
        if (config_.type == pavementBuildingType && type == 64)
            fail(refused);
        return verdict;
    }

private:
    float height(int32_t x, int32_t z) const {
        const float stored = heights_[static_cast<size_t>(z) * static_cast<size_t>(n_) + static_cast<size_t>(x)];
        return transform_ ? transform_->apply(x, z, stored) : stored;
    }

    void collectNearby() {
        if (!GameMap::hasInstance())
            return;
        const int32_t x0 = footprint_.x0 - 1, z0 = footprint_.y0 - 1, x1 = footprint_.x1 + 1, z1 = footprint_.y1 + 1;
        for (const auto& building : GameMap::getInstance()->getBuildings()) {
            if (!building || (!transform_ && !building->isTerramorhingBuilding()))
                continue;
            const BuildingArea& area = building->area;
            if (area.x1 < x0 || area.x0 > x1 || area.y1 < z0 || area.y0 > z1)
                continue;
            nearby_.push_back(&area);
        }
    }

    void coverCells(float angle, float x, float z) {
        const int32_t w = static_cast<int32_t>(config_.width), l = static_cast<int32_t>(config_.length);
        const float hw = static_cast<float>(w) * 0.5f, hl = static_cast<float>(l) * 0.5f;
        const float c = std::cos(angle), s = std::sin(angle);
        const auto turn = [&](float lx, float lz) { return D3DXVECTOR2(x + lx * c + lz * s, z - lx * s + lz * c); };
        for (int32_t r = 0; r < l; ++r) {
            for (int32_t col = 0; col < w; ++col) {
                const float ax = static_cast<float>(col) - hw, az = static_cast<float>(r) - hl;
                const D3DXVECTOR2 p[4] = {turn(ax + 0.1f, az + 0.1f), turn(ax + 0.9f, az + 0.1f),
                                          turn(ax + 0.9f, az + 0.9f), turn(ax + 0.1f, az + 0.9f)};
                float minX = p[0].x, maxX = p[0].x, minZ = p[0].y, maxZ = p[0].y;
                for (const D3DXVECTOR2& q : p) {
                    minX = std::min(minX, q.x);
                    maxX = std::max(maxX, q.x);
                    minZ = std::min(minZ, q.y);
                    maxZ = std::max(maxZ, q.y);
                }
                const size_t index = static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(col);
                const int32_t value =
                    index < config_.indoorCells.size() ? config_.indoorCells[index] : static_cast<int32_t>(INDOOR_NORMAL);
                for (int32_t cz = static_cast<int32_t>(minZ); cz <= static_cast<int32_t>(maxZ); ++cz)
                    for (int32_t cx = static_cast<int32_t>(minX); cx <= static_cast<int32_t>(maxX); ++cx)
                        cover(cx, cz, value);
            }
        }
    }

    void cover(int32_t cx, int32_t cz, int32_t value) {
        if (!usable(cx, cz)) {
            outsideMet_ = true;
            return;
        }
        if (!footprint_.containCell(cx, cz))
            return;
        CoveredCell* known = find(cx, cz);
        if (!known)
            cells_.push_back({cx, cz, value});
        else if (known->value == INDOOR_NORMAL && value != INDOOR_NORMAL)
            known->value = value;
    }

    CoveredCell* find(int32_t x, int32_t z) {
        for (CoveredCell& cell : cells_)
            if (cell.x == x && cell.z == z)
                return &cell;
        return nullptr;
    }

    bool listed(int32_t x, int32_t z) const {
        return std::any_of(cells_.begin(), cells_.end(),
                           [&](const CoveredCell& cell) { return cell.x == x && cell.z == z; });
    }

    int neighbourCount(const CoveredCell& cell) const {
        return (listed(cell.x - 1, cell.z) ? 1 : 0) + (listed(cell.x + 1, cell.z) ? 1 : 0) +
               (listed(cell.x, cell.z - 1) ? 1 : 0) + (listed(cell.x, cell.z + 1) ? 1 : 0);
    }

    bool touchesNearby(const CoveredCell& cell) const {
        if (nearby_.empty())
            return false;
        const int32_t diagonals[4][2] = {{cell.x - 1, cell.z - 1}, {cell.x + 1, cell.z - 1},
                                         {cell.x - 1, cell.z + 1}, {cell.x + 1, cell.z + 1}};
        for (const auto& d : diagonals) {
            if (!usable(d[0], d[1]))
                continue;
            for (const BuildingArea* area : nearby_)
                if (area->containCell(d[0], d[1]))
                    return true;
        }
        return false;
    }

    const BuildingConfig& config_;
    const BuildingArea& footprint_;
    HeighTransform* transform_;
    const BuildPlaceChecker::BuildingAreaPlace& checker_;
    int32_t n_;
    const float* heights_;
    std::vector<const BuildingArea*> nearby_;
    std::vector<CoveredCell> cells_;
    bool outsideMet_ = false;
};

const Landscape* currentLandscape() {
    return GameMap::hasInstance() ? GameMap::getInstance()->getLandscape() : nullptr;
}

void appendCellQuad(std::vector<OverlayVertex>& out, int32_t x, int32_t z, const PlaceScan::CellVerdict& v,
                    uint32_t colour) {
    const float fx = static_cast<float>(x), fz = static_cast<float>(z);
    const float tile = 0.125f;
    out.push_back({fx, v.h00, fz, colour, 0.0f, 0.0f});
    out.push_back({fx + 1.0f, v.h10, fz, colour, tile, 0.0f});
    out.push_back({fx + 1.0f, v.h11, fz + 1.0f, colour, tile, tile});
    out.push_back({fx, v.h00, fz, colour, 0.0f, 0.0f});
    out.push_back({fx + 1.0f, v.h11, fz + 1.0f, colour, tile, tile});
    out.push_back({fx, v.h01, fz + 1.0f, colour, 0.0f, tile});
}

} // namespace buildingplace

int32_t checkBuildingAreaPlace(const BuildingConfig& config, const BuildingArea& footprint, float angle, float x,
                               float z, HeighTransform* transform, BuildPlaceChecker::BuildingAreaPlace checker) {
    using namespace buildingplace;
    const Landscape* land = currentLandscape();
    if (!land)
        return noLandscape;
    const PlaceScan scan(*land, config, footprint, angle, x, z, transform, checker);
    if (scan.outsideMet())
        return refused;
    for (const CoveredCell& cell : scan.cells()) {
        const int32_t verdict = scan.judge(cell).first;
        if (verdict != placeOk)
            return verdict;
    }
    return placeOk;
}

int32_t fillBuildingAreaOverlay(std::vector<OverlayVertex>& vertices, const BuildingConfig& config,
                                const BuildingArea& footprint, float x, float z, float angle,
                                BuildPlaceChecker::BuildingAreaPlace checker, HeighTransform* transform) {
    using namespace buildingplace;
    const Landscape* land = currentLandscape();
    if (!land)
        return noLandscape;
    const PlaceScan scan(*land, config, footprint, angle, x, z, transform, checker);
    int32_t result = scan.outsideMet() ? refused : placeOk;
    for (const CoveredCell& cell : scan.cells()) {
        const PlaceScan::CellVerdict verdict = scan.judge(cell);
        uint32_t colour = verdict.interior ? 0u : edgeColour;
        if (cell.value == INDOOR_WATER)
            colour = waterColour;
        if (verdict.last != placeOk) {
            colour = refusedColour;
            result = verdict.last;
        }
        if (colour != 0u)
            appendCellQuad(vertices, cell.x, cell.z, verdict, colour);
    }
    return result;
}

} // namespace QNL
