#include "game/frame/InterframeUpdate.h"

#include "game/store/StorePlatform.h"
#include "game/ui/WindowConfirmation.h"

#include <engine/core/Guarded.h>

namespace QNL {

void interframeUpdate() {
    guardedStep(QNL_HERE, [] {
        // No coroutines run before the workshop windows exist.
        guardedStep(QNL_HERE, "interframeUpdate(Coroutines update)", [] {});
        guardedStep(QNL_HERE, "interframeUpdate(StorePlatform interframeUpdate)",
                    [] { StorePlatform::getInstance()->interframeUpdate(); });
        guardedStep(QNL_HERE, "interframeUpdate(WindowConfirmation checkResult)",
                    [] { WindowConfirmation::checkResult(); });
    });
}

} // namespace QNL
