#include "game/app/ListStepTime.h"

namespace QNL {

uint32_t listStepTime = 0;

bool takeListStep(uint32_t now) {
    if (now - listStepTime < 201)
        return false;
    listStepTime = now;
    return true;
}

} // namespace QNL
