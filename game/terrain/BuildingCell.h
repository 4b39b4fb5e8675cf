// A cell of the building place grid: the buildings whose footprint box overlaps its square.
#pragma once

#include "game/terrain/BuildingBaseCell.h"

#include <plat/d3dx.h>

#include <memory>
#include <vector>

namespace QNL {

class Building;

class BuildingCell : public BuildingBaseCell {
public:
    using BuildingBaseCell::BuildingBaseCell;
    ~BuildingCell() override;

    void clear() override;
    // Lists again every building of the map whose footprint box overlaps the square
    // [min, max] (edges included).
    void refill(const D3DXVECTOR2& min, const D3DXVECTOR2& max);

    std::vector<std::weak_ptr<Building>> buildings;
};

} // namespace QNL
