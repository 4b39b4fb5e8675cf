// A pipeline state as an engine resource: the description it was asked for (kept byte for
// byte, padding included, so equal requests find it) and the Direct3D state made from it,
// null when the device refused the description. The holder owns one reference to the state.
#pragma once

#include "engine/render/Resource.h"

#include <cstring>

namespace QNL {

template <class I, class D> class HWHolder : public Resource {
public:
    explicit HWHolder(const D& description) { std::memcpy(&description_, &description, sizeof(D)); }
    ~HWHolder() override {
        if (object_)
            object_->Release();
    }

    const D& getDescription() const { return description_; }
    // Whether the description is byte-for-byte the stored one.
    bool describes(const D& description) const { return std::memcmp(&description_, &description, sizeof(D)) == 0; }

    // The Direct3D state to bind, or null.
    I* get() const { return object_; }

    // Takes over the caller's reference to the state, releasing the one held before.
    void setObject(I* object) {
        if (object_)
            object_->Release();
        object_ = object;
    }

private:
    D description_;
    I* object_ = nullptr;
};

} // namespace QNL
