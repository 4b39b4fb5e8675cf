// The grid of big resource sources, "Trees": every kind but the small ones (classes 8 and
// 32). Each source has a scene brush of its own, made when it enters the grid and removed
// when it leaves.
#pragma once

#include "game/terrain/ResourceGridBase.h"

namespace QNL {

class ResourceGrid : public ResourceGridBase {
public:
    using ResourceGridBase::ResourceGridBase;

    // Refuses the small kinds: "WARNING! Cant add <name> to grid with big resources".
    bool acceptResource(const GameResourceSource& source) override;
    // Removes the source's brush when it has one.
    void onRemoveResource(GameResourceSource& source) override;
    // Places the source's brush.
    void onAddResource(GameResourceSource& source) override;
};

} // namespace QNL
