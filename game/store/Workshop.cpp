#include "game/store/Workshop.h"

#include "game/store/StorePlatform.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

namespace QNL {

Workshop::Workshop() {
    for (const char* folder : {"mods", "scenarios", "maps", "colorcorrection"})
        createDirectories(folder);
}

void Workshop::syncMods() {
    if (!StorePlatform::getInstance()->isInitialized())
        return;
    QLOG(0) << "Start sync mods";
    ++syncs_;
    QLOG(0) << "Sync mods ended";
}

} // namespace QNL
