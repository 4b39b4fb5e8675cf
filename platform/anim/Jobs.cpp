// The sampling, blending and local-to-model jobs.
#include <plat/anim.h>

#include "anim/Lanes.h"

#include <algorithm>
#include <cmath>

namespace ozz::animation {

namespace {

using math::Float3;
using math::Quaternion;

Float3 lerp(const Float3& a, const Float3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Quaternion normalized(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0))
        return Quaternion();
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// Normalised lerp along the shorter arc.
Quaternion lerp(const Quaternion& a, const Quaternion& b, float t) {
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    return normalized({a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t,
                       a.z + (b.z * sign - a.z) * t, a.w + (b.w * sign - a.w) * t});
}

// The value of a list of two keys or more at time t; `cursor` is the key last found, kept for
// the next call and written back only when it moves.
template <class Value> Value sampleKeys(const std::vector<Key<Value>>& keys, float t, uint32_t& cursor) {
    const uint32_t last = static_cast<uint32_t>(keys.size() - 1);
    uint32_t at = cursor;
    if (at > last || keys[at].time > t) {
        // Going back (a loop's wrap): the last key at or before t, else the first.
        const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                            [](float time, const Key<Value>& key) { return time < key.time; });
        at = after == keys.begin() ? 0 : static_cast<uint32_t>(after - keys.begin() - 1);
    }
    while (at < last && keys[at + 1].time <= t)
        ++at;
    if (at != cursor)
        cursor = at;
    const Key<Value>& a = keys[at];
    if (at == last || t <= a.time)
        return a.value;
    const Key<Value>& b = keys[at + 1];
    const float span = b.time - a.time;
    return lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 0.0f);
}

void setLane(math::SoaFloat3& out, int lane, const Float3& v) {
    out.x[lane] = v.x;
    out.y[lane] = v.y;
    out.z[lane] = v.z;
}

void setLane(math::SoaQuaternion& out, int lane, const Quaternion& q) {
    out.x[lane] = q.x;
    out.y[lane] = q.y;
    out.z[lane] = q.z;
    out.w[lane] = q.w;
}

using plat::anim::Lanes;
using plat::anim::LaneMask;
using plat::anim::load;
using plat::anim::splat;
using plat::anim::store;

// Four lanes of three or four components.
struct Lanes3 {
    Lanes x, y, z;
};
struct Lanes4 {
    Lanes x, y, z, w;
};

Lanes3 load(const math::SoaFloat3& v) {
    return {load(v.x), load(v.y), load(v.z)};
}
Lanes4 load(const math::SoaQuaternion& q) {
    return {load(q.x), load(q.y), load(q.z), load(q.w)};
}
void store(math::SoaFloat3& out, const Lanes3& v, Lanes divisor) {
    store(out.x, v.x / divisor), store(out.y, v.y / divisor), store(out.z, v.z / divisor);
}
void store(math::SoaQuaternion& out, const Lanes4& q) {
    store(out.x, q.x), store(out.y, q.y), store(out.z, q.z), store(out.w, q.w);
}
Lanes dot(const Lanes4& a, const Lanes4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Per lane, the quaternion over its length; the identity where the length is not above 0.
Lanes4 normalized(const Lanes4& q) {
    const Lanes length = plat::anim::sqrt(dot(q, q));
    const LaneMask some = length > splat(0.0f);
    using plat::anim::select;
    return {select(some, q.x / length, splat(0)), select(some, q.y / length, splat(0)),
            select(some, q.z / length, splat(0)), select(some, q.w / length, splat(1))};
}

// The running weighted sums of one entry's four joints; lanes whose weight is not above 0
// are left as they are.
struct BlendSums {
    Lanes3 translation{splat(0), splat(0), splat(0)}, scale{splat(0), splat(0), splat(0)};
    Lanes4 rotation{splat(0), splat(0), splat(0), splat(0)};
    // The rotation each lane's later ones are turned towards: that of its first layer.
    Lanes4 reference{splat(0), splat(0), splat(0), splat(1)};
    LaneMask haveReference{0, 0, 0, 0};
    Lanes total = splat(0);

    // A weight per lane.
    void add(const math::SoaTransform& t, Lanes w) {
        using plat::anim::select;
        const LaneMask on = w > splat(0.0f);
        const Lanes4 q = load(t.rotation);
        const LaneMask first = on & ~haveReference;
        reference = {select(first, q.x, reference.x), select(first, q.y, reference.y),
                     select(first, q.z, reference.z), select(first, q.w, reference.w)};
        haveReference |= on;
        const Lanes sign = select(dot(q, reference) < splat(0.0f), -w, w);
        const Lanes3 tr = load(t.translation), sc = load(t.scale);
        translation = {select(on, translation.x + tr.x * w, translation.x),
                       select(on, translation.y + tr.y * w, translation.y),
                       select(on, translation.z + tr.z * w, translation.z)};
        rotation = {select(on, rotation.x + q.x * sign, rotation.x), select(on, rotation.y + q.y * sign, rotation.y),
                    select(on, rotation.z + q.z * sign, rotation.z), select(on, rotation.w + q.w * sign, rotation.w)};
        scale = {select(on, scale.x + sc.x * w, scale.x), select(on, scale.y + sc.y * w, scale.y),
                 select(on, scale.z + sc.z * w, scale.z)};
        total = select(on, total + w, total);
    }

    // One weight above 0 for all four lanes: the same sums without the lane masks.
    void add(const math::SoaTransform& t, float weight) {
        const Lanes w = splat(weight);
        const Lanes4 q = load(t.rotation);
        if (!haveReference[0]) {
            reference = q;
            haveReference = ~LaneMask{0, 0, 0, 0};
        }
        const Lanes sign = plat::anim::select(dot(q, reference) < splat(0.0f), -w, w);
        const Lanes3 tr = load(t.translation), sc = load(t.scale);
        translation = {translation.x + tr.x * w, translation.y + tr.y * w, translation.z + tr.z * w};
        rotation = {rotation.x + q.x * sign, rotation.y + q.y * sign, rotation.z + q.z * sign,
                    rotation.w + q.w * sign};
        scale = {scale.x + sc.x * w, scale.y + sc.y * w, scale.z + sc.z * w};
        total += w;
    }

    // The sums over the total weight, the rotation renormalised.
    void finish(math::SoaTransform& out) const {
        store(out.translation, translation, total);
        store(out.rotation, normalized(rotation));
        store(out.scale, scale, total);
    }
};

// The matrices of an entry's four joints, as Float4x4::fromTransform makes them one by one:
// each element is computed for the four joints at once, then each column is transposed out.
void localMatrices(const math::SoaTransform& t, math::Float4x4 (&out)[4]) {
    const Lanes4 q = load(t.rotation);
    const Lanes3 s = load(t.scale), tr = load(t.translation);
    const Lanes xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const Lanes xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const Lanes wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const Lanes one = splat(1), two = splat(2), zero = splat(0);
    const Lanes columns[4][4] = {
        {(one - two * (yy + zz)) * s.x, two * (xy + wz) * s.x, two * (xz - wy) * s.x, zero},
        {two * (xy - wz) * s.y, (one - two * (xx + zz)) * s.y, two * (yz + wx) * s.y, zero},
        {two * (xz + wy) * s.z, two * (yz - wx) * s.z, (one - two * (xx + yy)) * s.z, zero},
        {tr.x, tr.y, tr.z, one},
    };
    for (int c = 0; c < 4; ++c) {
        const Lanes* rows = columns[c];
        const Lanes lo01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
        const Lanes lo23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
        const Lanes hi01 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
        const Lanes hi23 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
        store(out[0].cols[c], __builtin_shufflevector(lo01, lo23, 0, 1, 4, 5));
        store(out[1].cols[c], __builtin_shufflevector(lo01, lo23, 2, 3, 6, 7));
        store(out[2].cols[c], __builtin_shufflevector(hi01, hi23, 0, 1, 4, 5));
        store(out[3].cols[c], __builtin_shufflevector(hi01, hi23, 2, 3, 6, 7));
    }
}

} // namespace

void SamplingCache::Resize(int maxTracks) {
    cursors_.assign(static_cast<size_t>(maxTracks > 0 ? maxTracks : 0), Cursor());
    animation_ = nullptr;
}

void SamplingCache::Invalidate() {
    for (Cursor& cursor : cursors_)
        cursor = Cursor();
    animation_ = nullptr;
}

bool SamplingJob::Validate() const {
    return animation && cache && cache->max_tracks() >= animation->num_tracks() &&
           output.size() >= static_cast<size_t>(animation->num_soa_tracks());
}

bool SamplingJob::Run() const {
    if (!Validate())
        return false;
    if (cache->animation_ != animation) {
        cache->Invalidate();
        cache->animation_ = animation;
    }
    float t = time;
    if (!(t >= 0))
        t = 0;
    if (t > animation->duration())
        t = animation->duration();
    // Lists of one key or none give the same value at every time; the rest are interpolated.
    const std::vector<math::SoaTransform>& constant = animation->constantPose_;
    std::copy(constant.begin(), constant.end(), output.begin());
    const std::vector<Track>& tracks = animation->tracks();
    for (const Animation::Channel& channel : animation->animated_) {
        const Track& track = tracks[channel.track];
        math::SoaTransform& out = output[channel.track / 4];
        const int lane = static_cast<int>(channel.track % 4);
        SamplingCache::Cursor& cursor = cache->cursors_[channel.track];
        switch (channel.kind) {
        case Animation::Channel::translation:
            setLane(out.translation, lane, sampleKeys(track.translations, t, cursor.translation));
            break;
        case Animation::Channel::rotation:
            setLane(out.rotation, lane, sampleKeys(track.rotations, t, cursor.rotation));
            break;
        case Animation::Channel::scale:
            setLane(out.scale, lane, sampleKeys(track.scales, t, cursor.scale));
            break;
        }
    }
    return true;
}

bool BlendingJob::Validate() const {
    if (!(threshold > 0) || !additive_layers.empty() || output.size() < rest_pose.size())
        return false;
    for (const Layer& layer : layers)
        if (layer.transform.size() < rest_pose.size() ||
            (!layer.joint_weights.empty() && layer.joint_weights.size() < rest_pose.size() * 4))
            return false;
    return true;
}

bool BlendingJob::Run() const {
    if (!Validate())
        return false;
    const bool perJoint = std::any_of(layers.begin(), layers.end(),
                                      [](const Layer& layer) { return !layer.joint_weights.empty(); });
    // Without per-joint weights every joint has the same total and so the same rest share.
    float total = 0;
    for (const Layer& layer : layers)
        if (layer.weight > 0)
            total += layer.weight;
    const float restWeight = total < threshold ? threshold - total : 0.0f;
    for (size_t entry = 0; entry < rest_pose.size(); ++entry) {
        BlendSums sums;
        if (perJoint) {
            for (const Layer& layer : layers) {
                Lanes w = splat(layer.weight);
                if (!layer.joint_weights.empty())
                    w *= load(&layer.joint_weights[entry * 4]);
                sums.add(layer.transform[entry], w);
            }
            // Below the threshold the rest pose makes up the missing weight.
            const LaneMask below = sums.total < splat(threshold);
            sums.add(rest_pose[entry], plat::anim::select(below, splat(threshold) - sums.total, splat(0)));
        } else {
            for (const Layer& layer : layers)
                if (layer.weight > 0)
                    sums.add(layer.transform[entry], layer.weight);
            if (restWeight > 0)
                sums.add(rest_pose[entry], restWeight);
        }
        sums.finish(output[entry]);
    }
    return true;
}

bool LocalToModelJob::Validate() const {
    return skeleton && input.size() >= static_cast<size_t>(skeleton->num_soa_joints()) &&
           output.size() >= static_cast<size_t>(skeleton->num_joints());
}

bool LocalToModelJob::Run() const {
    if (!Validate())
        return false;
    const span<const int16_t> parents = skeleton->joint_parents();
    const size_t joints = static_cast<size_t>(skeleton->num_joints());
    math::Float4x4 locals[4];
    for (size_t entry = 0; entry * 4 < joints; ++entry) {
        localMatrices(input[entry], locals);
        for (size_t lane = 0; lane < 4 && entry * 4 + lane < joints; ++lane) {
            const size_t j = entry * 4 + lane;
            const int parent = parents[j];
            if (parent >= 0)
                plat::anim::multiply(output[static_cast<size_t>(parent)], locals[lane], output[j]);
            else if (root)
                plat::anim::multiply(*root, locals[lane], output[j]);
            else
                output[j] = locals[lane];
        }
    }
    return true;
}

} // namespace ozz::animation
