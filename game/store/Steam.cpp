#include "game/store/Steam.h"

#include <engine/core/Log.h>

namespace QNL {

Steam::Steam() {
    QLOG(0) << "Start init steam";
    // No store client library in this build: the platform stays uninitialised, so the
    // workshop and statistics report the store as not available.
    initialized_ = false;
}

} // namespace QNL
