#include "Workshop.h"

#include "StorePlatform.h"

#include <engine/Log.h>
#include <engine/StringUtils.h>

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
