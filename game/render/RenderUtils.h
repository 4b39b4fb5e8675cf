// Small operations the world renderer and the landscape share: the constant-buffer update of
// one record and the exchange of two texture references.
//
// Threads: main thread (they drive the render device).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/Texture.h>

#include <utility>

namespace QNL {

// Writes one record into a constant buffer through a discarding map; a refused map logs
// "Update FAILED!" and leaves the buffer as it was. Returns the map's result.
template <class Record>
HRESULT updateConstantBuffer(RenderDevice& device, const RefPtr<DataBuffer>& buffer, const Record& record) {
    return device.updateBuffer(buffer, &record, 1);
}

// The two references change places by moving: no reference count changes.
inline void swapTextures(RefPtr<Texture>& a, RefPtr<Texture>& b) {
    RefPtr<Texture> held(std::move(a));
    a = std::move(b);
    b = std::move(held);
}

} // namespace QNL
