// The Steam implementation of the store platform. (The least that the start-up needs: the
// construction with its log lines; without the store's client library the platform stays
// uninitialised, as when the store is not running.)
#pragma once

#include "game/store/StorePlatform.h"

#include <engine/core/TheSingleton.h>

namespace QNL {

class Steam : public StorePlatform, public TheSingleton<Steam> {
public:
    Steam();
    using TheSingleton<Steam>::getInstance;
};

} // namespace QNL
