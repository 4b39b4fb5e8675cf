#include "Navigation/NeighboursBuffer.h"

#include <engine/core/Guarded.h>

namespace QNL {

void NeighboursBuffer::addNeighbour(PathAgent* agent, float distanceSq) {
    guardedStep(QNL_HERE, "NeighboursBuffer.addNeighbour", [&] {
        // The run of entries at least as far as the new one starts at at.
        uint32_t at = count;
        while (at > 0 && entries[at - 1].distanceSq >= distanceSq)
            --at;
        if (at == count) {
            if (count < capacity)
                entries[count++] = Entry{agent, distanceSq};
            return;
        }
        const uint32_t last = count < capacity ? count : capacity - 1;
        for (uint32_t i = last; i > at; --i)
            entries[i] = entries[i - 1];
        entries[at] = Entry{agent, distanceSq};
        if (count < capacity)
            ++count;
    });
}

} // namespace QNL
