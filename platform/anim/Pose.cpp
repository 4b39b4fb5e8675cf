// Pose types, matrices and the aligned allocator.
#include <plat/anim.h>

#include "anim/Lanes.h"

#include <cstdlib>

namespace ozz {
namespace math {

SoaTransform SoaTransform::identity() {
    SoaTransform result;
    for (int lane = 0; lane < 4; ++lane)
        result.set(lane, Transform());
    return result;
}

Transform SoaTransform::get(int lane) const {
    Transform t;
    t.translation = {translation.x[lane], translation.y[lane], translation.z[lane]};
    t.rotation = {rotation.x[lane], rotation.y[lane], rotation.z[lane], rotation.w[lane]};
    t.scale = {scale.x[lane], scale.y[lane], scale.z[lane]};
    return t;
}

void SoaTransform::set(int lane, const Transform& t) {
    translation.x[lane] = t.translation.x;
    translation.y[lane] = t.translation.y;
    translation.z[lane] = t.translation.z;
    rotation.x[lane] = t.rotation.x;
    rotation.y[lane] = t.rotation.y;
    rotation.z[lane] = t.rotation.z;
    rotation.w[lane] = t.rotation.w;
    scale.x[lane] = t.scale.x;
    scale.y[lane] = t.scale.y;
    scale.z[lane] = t.scale.z;
}

Float4x4 Float4x4::identity() {
    return Float4x4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Float4x4 Float4x4::fromTransform(const Transform& t) {
    const Quaternion& q = t.rotation;
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Float4x4 m;
    m.cols[0][0] = (1 - 2 * (yy + zz)) * t.scale.x;
    m.cols[0][1] = 2 * (xy + wz) * t.scale.x;
    m.cols[0][2] = 2 * (xz - wy) * t.scale.x;
    m.cols[0][3] = 0;
    m.cols[1][0] = 2 * (xy - wz) * t.scale.y;
    m.cols[1][1] = (1 - 2 * (xx + zz)) * t.scale.y;
    m.cols[1][2] = 2 * (yz + wx) * t.scale.y;
    m.cols[1][3] = 0;
    m.cols[2][0] = 2 * (xz + wy) * t.scale.z;
    m.cols[2][1] = 2 * (yz - wx) * t.scale.z;
    m.cols[2][2] = (1 - 2 * (xx + yy)) * t.scale.z;
    m.cols[2][3] = 0;
    m.cols[3][0] = t.translation.x;
    m.cols[3][1] = t.translation.y;
    m.cols[3][2] = t.translation.z;
    m.cols[3][3] = 1;
    return m;
}

Float4x4 operator*(const Float4x4& a, const Float4x4& b) {
    Float4x4 r;
    plat::anim::multiply(a, b, r);
    return r;
}

} // namespace math

namespace memory {
namespace {

class AlignedAllocator final : public Allocator {
public:
    void* Allocate(size_t size, size_t alignment) override {
        if (alignment < sizeof(void*))
            alignment = sizeof(void*);
        void* block = nullptr;
        return posix_memalign(&block, alignment, size == 0 ? 1 : size) == 0 ? block : nullptr;
    }
    void Deallocate(void* block) override { std::free(block); }
};

} // namespace

Allocator* default_allocator() {
    static AlignedAllocator allocator;
    return &allocator;
}

} // namespace memory
} // namespace ozz
