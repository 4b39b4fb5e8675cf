// The base of the full-screen post effects, one process-wide instance each. Deleting an
// effect through this base runs the effect's own destructor.
#pragma once

#include <boost/noncopyable.hpp>

namespace QNL {

class PostEffect : private boost::noncopyable {
public:
    virtual ~PostEffect() = default;
    // Drops the GPU resources the effect holds (the renderer's release at shutdown).
    virtual void releaseTextures() = 0;
};

} // namespace QNL
