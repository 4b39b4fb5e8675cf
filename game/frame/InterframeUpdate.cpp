#include "game/frame/InterframeUpdate.h"

#include "game/frame/Coroutines.h"
#include "game/store/StorePlatform.h"
#include "game/ui/WindowConfirmation.h"

#include <engine/core/Guarded.h>

namespace QNL {

void interframeUpdate() {
    guardedStep(QNL_HERE, [] {
        guardedStep(QNL_HERE, "interframeUpdate(Coroutines update)", [] { updateCoroutines(); });
        guardedStep(QNL_HERE, "interframeUpdate(StorePlatform interframeUpdate)",
                    [] { StorePlatform::getInstance()->interframeUpdate(); });
        guardedStep(QNL_HERE, "interframeUpdate(WindowConfirmation checkResult)",
                    [] { WindowConfirmation::checkResult(); });
    });
}

} // namespace QNL
