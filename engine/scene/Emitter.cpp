#include "engine/scene/Emitter.h"

#include <cmath>

namespace QNL {

Emitter::Emitter(const D3DXVECTOR3& position) : position(position) {}

void Emitter::setBornRate(float rate) {
    bornRate = rate > 0.0f ? rate : 0.0f;
}

void Emitter::update(float seconds) {
    if (!enabled || seconds <= 0.0f)
        return;
    bornPending += bornRate * seconds;
    const float whole = std::floor(bornPending);
    bornCount += static_cast<uint64_t>(whole);
    bornPending -= whole;
}

} // namespace QNL
