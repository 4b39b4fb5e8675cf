#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"
#include "game/script/LuaGlobalFuncs.h"

namespace QNL {

void Building::showWindow(bool changed) {
    ++showWindowCalls;
    lastShowWindowChanged = changed;
}

void Building::playSelectSound() {
    if (state == 4 && config_ && !config_->sound.empty())
        playSound2D(config_->sound);
}

} // namespace QNL
