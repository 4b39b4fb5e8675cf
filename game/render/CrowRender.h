// The crows' flock, one per process; made empty on first use, deleted by the map release.
#pragma once

#include "game/render/BirdRender.h"

#include <engine/core/TheSingleton.h>

namespace QNL {

class CrowRender : public BirdRender, public TheSingleton<CrowRender> {
public:
    using TheSingleton<CrowRender>::getInstance;
    CrowRender();
    ~CrowRender() override;
    // Birds of "anim/crow.xml".
    void init(uint32_t count) override;
    using BirdRender::init;

    // Flocks alive in the process.
    static int liveCount();
};

} // namespace QNL
