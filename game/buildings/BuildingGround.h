// The ground patch drawn under a building.
#pragma once

namespace QNL {

class BuildingGround {
public:
    virtual ~BuildingGround() = default;
};

} // namespace QNL
