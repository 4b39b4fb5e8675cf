// A list of draw items filled during a frame. Stand-in: only the item count.
#pragma once

#include <cstddef>

namespace QNL {

class alignas(16) RenderQueue {
public:
    // Forgets the items; their storage is reused by later additions.
    void clear() { itemCount = 0; }

    size_t itemCount = 0;
};

} // namespace QNL
