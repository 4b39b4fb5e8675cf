// A dynamic point light of the world, held by the map's light list through a shared pointer.
// The world renderer moves an attached light to its brush, advances its time and culls it,
// all under the map's light mutex.
#pragma once

#include "game/world/BaseObject.h"

#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>

namespace QNL {

// The brush a light follows and the light's point in the brush's model space.
struct LightAttachment {
    BrushHandle brush;
    D3DXVECTOR3 offset{0.0f, 0.0f, 0.0f};
};

class LightObject {
public:
    explicit LightObject(ObjectUID uid = 0) : uid(uid) {}
    LightObject(ObjectUID uid, const D3DXVECTOR3& position, float radius, const D3DXVECTOR3& colour,
                int32_t parameter)
        : position(position), radius(radius), colour(colour), parameter(parameter), uid(uid) {}

    ObjectUID getUID() const { return uid; }
    ObjectUID getId() const { return uid; }

    // Replaces the attachment (the previous one is freed).
    void attach(const D3DXVECTOR3& offset, const BrushHandle& brush);
    const LightAttachment* getAttachment() const { return attachment.get(); }
    // An attached light takes the offset carried through its brush's world matrix; false (and
    // nothing changed) without an attachment or when its brush is gone.
    bool followAttachment();

    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    // Reach of the light, also its culling distance.
    float radius = 0.0f;
    D3DXVECTOR3 colour{1.0f, 1.0f, 1.0f};
    // Stored for the renderer, unchanged.
    int32_t parameter = 0;
    // Milliseconds the renderer has advanced the light's flicker.
    uint64_t time = 0;

private:
    std::unique_ptr<LightAttachment> attachment;
    ObjectUID uid;
};

} // namespace QNL
