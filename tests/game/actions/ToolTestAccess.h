// The game's action manager and map as the tool tests reach them, and a new tool made current.
#pragma once

#include <game/actions/Action.h>
#include <game/actions/ActionController.h>
#include <game/actions/ActionManager.h>
#include <game/map/GameMap.h>
#include <game/world/Game.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace tooltest {

struct ToolTestAccess {
    static QNL::ActionManager& manager() { return QNL::Game::instance().getActionManager(); }
    static QNL::GameMap& map() { return *QNL::GameMap::getInstance(); }

    template <class Tool, class... Args> static Tool& current(Args&&... args) {
        auto* tool = new Tool(std::forward<Args>(args)...);
        manager().setAction(std::unique_ptr<QNL::Action>(tool));
        return *tool;
    }

    // The press at cell a, the cursor dragged to cell b (a preview) and b's point added: what
    // the release does is the caller's.
    template <class Tool>
    static void pressAndDrag(Tool& tool, QNL::ActionController& c, int32_t ax, int32_t ay, int32_t bx,
                             int32_t by) {
        c.points.push_back(D3DXVECTOR2(static_cast<float>(ax) + 0.5f, static_cast<float>(ay) + 0.5f));
        c.onPointsChanged();
        tool.cellX = bx;
        tool.cellY = by;
        c.changed = true;
        c.previewUpdate();
        c.points.push_back(D3DXVECTOR2(static_cast<float>(bx) + 0.5f, static_cast<float>(by) + 0.5f));
    }
};

} // namespace tooltest
