// The gulls' renderer, one per process. (Stand-in for the birds of the landscape: only the
// singleton that the map release deletes; the flocks and their drawing come with them.)
#pragma once

#include <engine/core/TheSingleton.h>

namespace QNL {

class GullRender : public TheSingleton<GullRender> {
public:
    GullRender();
    virtual ~GullRender();

    // Renderers alive in the process.
    static int liveCount();
};

} // namespace QNL
