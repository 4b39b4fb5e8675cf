// The gulls' flock, one per process; made empty on first use, deleted by the map release.
#pragma once

#include "game/render/BirdRender.h"

#include <engine/core/TheSingleton.h>

namespace QNL {

class GullRender : public BirdRender, public TheSingleton<GullRender> {
public:
    using TheSingleton<GullRender>::getInstance;
    GullRender();
    ~GullRender() override;
    // Birds of "anim/gull.xml".
    void init(uint32_t count) override;
    using BirdRender::init;

    // Flocks alive in the process.
    static int liveCount();
};

} // namespace QNL
