// The placement checkers: small value objects that the fill routines of the tools and of the
// map's building creation ask, cell by cell, whether a cell of a candidate rectangle may be
// used. Each fixes the path-finder cell types it accepts; the evaluators turn one cell into
// 0 (usable), 3 (forbidden) or 4 (too steep), the road checker into an overlay colour.
//
// Threads: a checker is copied into its fill routine and used by one thread; cellSet and
// cellKinds point into objects that the caller keeps alive for the call.
#pragma once

#include "game/terrain/CellRect.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <set>
#include <vector>

namespace QNL {

struct BuildingConfig;

namespace BuildPlaceChecker {

using CellRect = QNL::CellRect;

// Evaluator results.
constexpr uint32_t placeFree = 0;
constexpr uint32_t placeForbidden = 3;
constexpr uint32_t placeTooSteep = 4;

// Road overlay colours (ARGB, alpha 180).
constexpr uint32_t roadColorGreen = 0xB400FF00u;
constexpr uint32_t roadColorWhite = 0xB4FFFFFFu;

// The key of vertex (x, y) in a vertex set: y * (W + 1) + x, W the land size.
uint32_t vertexIndex(int32_t x, int32_t y);
// The path finder's type of cell (x, y); 1 outside the grid or before a level.
uint8_t cellTypeAt(int32_t x, int32_t y);

class PlaceChecker {
public:
    virtual ~PlaceChecker() = default;
    virtual bool checkPlace(int32_t /*x*/, int32_t /*y*/) const { return true; }
    virtual bool checkCell(int32_t /*x*/, int32_t /*y*/) const { return true; }
    virtual bool isBuildingPlace() const { return false; }
    virtual bool acceptsCellType(uint32_t /*type*/) const { return true; }
};

// The terraforming tool and brush: cell types 1, 2, 4, 8 and 16, and the tool's vertices.
class TerramorphingPlace : public PlaceChecker {
public:
    TerramorphingPlace(const std::set<uint32_t>* cellSet, bool checkCellTypes)
        : cellSet(cellSet), checkCellTypes(checkCellTypes) {}
    // All four corners of the cell are in the set (any cell without a set).
    bool checkPlace(int32_t x, int32_t y) const override;
    // The vertex is in the set (any vertex without a set).
    bool checkCell(int32_t x, int32_t y) const override;
    bool acceptsCellType(uint32_t type) const override;
    // 3 for a refused type or a cell that an existing terraforming area covers; 0 otherwise
    // and whenever checkCellTypes is off. The normals and wet are not read.
    uint32_t evaluateCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3& normalA,
                          const D3DXVECTOR3& normalB, bool wet) const;

    const std::set<uint32_t>* cellSet;
    bool checkCellTypes;
};

// The pavement tool: cell types 1, 2, 4 and 8 inside the rectangle's edge.
class PavementPlace : public PlaceChecker {
public:
    explicit PavementPlace(bool checkCellTypes) : cellSet(nullptr), checkCellTypes(checkCellTypes) {}
    bool checkPlace(int32_t x, int32_t y) const override;
    bool checkCell(int32_t x, int32_t y) const override;
    bool acceptsCellType(uint32_t type) const override;
    // 0 on the rectangle's own edge; else 3 for a refused type.
    uint32_t evaluateCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3& normalA,
                          const D3DXVECTOR3& normalB, bool wet) const;

    const std::set<uint32_t>* cellSet;
    bool checkCellTypes;
};

// The building tool and the script function addBuilding.
class BuildingAreaPlace : public PlaceChecker {
public:
    explicit BuildingAreaPlace(const BuildingConfig& config);
    bool isBuildingPlace() const override { return true; }
    // 1, 2, 4, 8; 64 only when canBePlacedAtPavement.
    bool acceptsCellType(uint32_t type) const override;

    const std::vector<int32_t>* cellKinds;
    int32_t width;
    int32_t length;
    float cosAngleMax;
    bool canBePlacedAtPavement;
};

// The map's building creation: one INDOOR_* kind per footprint cell, row by row.
class BuildingPlace : public PlaceChecker {
public:
    BuildingPlace(const std::vector<int32_t>* cellKinds, int32_t width, int32_t length, float cosAngleMax)
        : cellKinds(cellKinds), width(width), length(length), cosAngleMax(cosAngleMax) {}
    bool isBuildingPlace() const override { return true; }
    // 1, 2, 4, 8 and 64.
    bool acceptsCellType(uint32_t type) const override;
    // 3 for a refused type; then by the cell's kind: normal cells must be dry and not too
    // steep, water cells wet (no slope test), other cells not too steep. A cell outside the
    // kind list counts as neutral.
    uint32_t evaluateCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3& normalA,
                          const D3DXVECTOR3& normalB, bool wet) const;

    const std::vector<int32_t>* cellKinds;
    int32_t width;
    int32_t length;
    float cosAngleMax;
};

// The sizable-building tool, the map's building creation and addSizebleBuilding.
class SizableBuildingPlace : public PlaceChecker {
public:
    SizableBuildingPlace(float cosAngleMax, bool edgeHighlight, bool canBePlacedAtPavement)
        : cosAngleMax(cosAngleMax), edgeHighlight(edgeHighlight),
          canBePlacedAtPavement(canBePlacedAtPavement) {}
    bool isBuildingPlace() const override { return true; }
    bool acceptsCellType(uint32_t type) const override;
    // 3 for a refused type or a wet cell; 4 when too steep; else 0.
    uint32_t evaluateCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3& normalA,
                          const D3DXVECTOR3& normalB, bool wet) const;

    float cosAngleMax;
    bool edgeHighlight;
    bool canBePlacedAtPavement;
};

// The road tool (removeMode off) and the road-removal tool (on).
class RoadPlace : public PlaceChecker {
public:
    RoadPlace(bool removeMode, bool stoneRoad) : removeMode(removeMode), stoneRoad(stoneRoad) {}
    bool acceptsCellType(uint32_t type) const override;
    // The overlay colour of the cell: green where the tool can act, white elsewhere.
    uint32_t cellColor(const CellRect& rect, int32_t x, int32_t y) const;

    bool removeMode;
    bool stoneRoad;
};

class ZonePlace : public PlaceChecker {
public:
    explicit ZonePlace(int32_t zone = 0) : zone(zone) {}
    int32_t zone;
};

// The pavement-removal tool.
class RedPlace : public PlaceChecker {};

// The slope test: too steep when the cosine of the allowed angle is at least the vertical
// component of either triangle normal.
inline bool isTooSteep(float cosAngleMax, const D3DXVECTOR3& normalA, const D3DXVECTOR3& normalB) {
    return cosAngleMax >= normalB.y || cosAngleMax >= normalA.y;
}

} // namespace BuildPlaceChecker
} // namespace QNL
