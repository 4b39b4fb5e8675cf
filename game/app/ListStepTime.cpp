#include "game/app/ListStepTime.h"

#include <plat/win.h>

namespace QNL {

uint32_t listStepTime = timeGetTime();

bool takeListStep(uint32_t now) {
    if (now - listStepTime < 201)
        return false;
    listStepTime = now;
    return true;
}

} // namespace QNL
