#include "game/render/RenderTargets.h"

#include <engine/core/Log.h>

namespace QNL {

namespace {
int created = 0;
}

void createRenderTargets() {
    ++created;
    QLOG(0) << "Resolution not changed, using previously created render targets";
}

std::wstring lastLutFile;

void loadLUT(std::wstring fileName) {
    lastLutFile = fileName;
}

int renderTargetsCreated() {
    return created;
}

} // namespace QNL
