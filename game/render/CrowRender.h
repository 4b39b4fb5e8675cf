// The crows' renderer, one per process. (Stand-in for the birds of the landscape: only the
// singleton that the map release deletes; the flocks and their drawing come with them.)
#pragma once

#include <engine/core/TheSingleton.h>

namespace QNL {

class CrowRender : public TheSingleton<CrowRender> {
public:
    CrowRender();
    virtual ~CrowRender();

    // Renderers alive in the process.
    static int liveCount();
};

} // namespace QNL
