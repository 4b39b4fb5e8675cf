// The placement rules of buildings. (Stand-in: the rule of a fixed-size building with its
// cell check; the rules of other kinds come with the terrain grids.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

class BuildPlaceChecker {
public:
    // A cell rectangle: first and last column and row, inclusive.
    struct CellRect {
        int32_t x0 = 0;
        int32_t y0 = 0;
        int32_t x1 = 0;
        int32_t y1 = 0;
    };

    // The rule of a fixed-size building: its cell mask (row by row, maskWidth wide; 1 the
    // cell must be wet, 0 dry, other values either) and the slope threshold compared with the
    // up component of the cell's triangle normals.
    class BuildingPlace {
    public:
        virtual ~BuildingPlace() = default;
        // 3: the cell type is refused, or the water state does not match the mask; 0 at once
        // for a wet cell that must be wet; 4: the threshold is at least the up component of
        // either normal; else 0.
        virtual uint32_t checkCell(const CellRect& rect, int32_t x, int32_t y, const D3DXVECTOR3& n1,
                                   const D3DXVECTOR3& n2, bool wet) const;
        // The path-grid cell type (1 outside the grid). Stand-in: the path agents' cell type at
        // the cell's centre, 128 (blocked) where nothing is walkable.
        virtual uint8_t cellType(int32_t x, int32_t y) const;
        // Blocked cells (128) are refused.
        virtual bool acceptsCellType(uint8_t type) const { return type != 128; }
        // The mask byte of a map cell of the rectangle; "either" outside the mask.
        int32_t maskAt(const CellRect& rect, int32_t x, int32_t y) const;

        std::vector<int32_t> mask;
        uint32_t maskWidth = 0;
        float slopeThreshold = 0.0f;
    };
};

} // namespace QNL
