// The resource selection popup ("GUI/layouts/ResGathering.layout", layer "city_hud") that the
// resource-collection tool sizes, fills through the item operations of its child "inventory",
// places over the marked area and shows. It has nothing of its own. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

namespace QNL {

class WindowResSelect : public WindowGame {
public:
    WindowResSelect();
};

} // namespace QNL
