// The sampling, blending and local-to-model jobs.
#include <plat/anim.h>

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

// The value of a key list at time t; `cursor` is the key last found, kept for the next call.
template <class Value>
Value sampleKeys(const std::vector<Key<Value>>& keys, float t, uint32_t& cursor, const Value& none) {
    if (keys.empty())
        return none;
    const uint32_t last = static_cast<uint32_t>(keys.size() - 1);
    if (cursor > last || keys[cursor].time > t)
        cursor = 0;
    while (cursor < last && keys[cursor + 1].time <= t)
        ++cursor;
    const Key<Value>& a = keys[cursor];
    if (cursor == last || t <= a.time)
        return a.value;
    const Key<Value>& b = keys[cursor + 1];
    const float span = b.time - a.time;
    return lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 0.0f);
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
    const std::vector<Track>& tracks = animation->tracks();
    const int soaCount = animation->num_soa_tracks();
    for (int entry = 0; entry < soaCount; ++entry) {
        math::SoaTransform& out = output[static_cast<size_t>(entry)];
        for (int lane = 0; lane < 4; ++lane) {
            const size_t index = static_cast<size_t>(entry * 4 + lane);
            math::Transform value;
            if (index < tracks.size()) {
                const Track& track = tracks[index];
                SamplingCache::Cursor& cursor = cache->cursors_[index];
                value.translation = sampleKeys(track.translations, t, cursor.translation, Float3{0, 0, 0});
                value.rotation = sampleKeys(track.rotations, t, cursor.rotation, Quaternion());
                value.scale = sampleKeys(track.scales, t, cursor.scale, Float3{1, 1, 1});
            }
            out.set(lane, value);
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
    for (size_t entry = 0; entry < rest_pose.size(); ++entry) {
        for (int lane = 0; lane < 4; ++lane) {
            Float3 translation, scale{0, 0, 0};
            Quaternion rotation{0, 0, 0, 0};
            Quaternion reference;
            bool haveReference = false;
            float total = 0;
            auto accumulate = [&](const math::Transform& t, float w) {
                if (!(w > 0))
                    return;
                if (!haveReference) {
                    reference = t.rotation;
                    haveReference = true;
                }
                const Quaternion& q = t.rotation;
                const float sign =
                    q.x * reference.x + q.y * reference.y + q.z * reference.z + q.w * reference.w < 0 ? -w : w;
                translation = {translation.x + t.translation.x * w, translation.y + t.translation.y * w,
                               translation.z + t.translation.z * w};
                rotation = {rotation.x + q.x * sign, rotation.y + q.y * sign, rotation.z + q.z * sign,
                            rotation.w + q.w * sign};
                scale = {scale.x + t.scale.x * w, scale.y + t.scale.y * w, scale.z + t.scale.z * w};
                total += w;
            };
            for (const Layer& layer : layers) {
                float w = layer.weight;
                if (!layer.joint_weights.empty())
                    w *= layer.joint_weights[entry * 4 + static_cast<size_t>(lane)];
                accumulate(layer.transform[entry].get(lane), w);
            }
            if (total < threshold)
                accumulate(rest_pose[entry].get(lane), threshold - total);
            math::Transform result;
            result.translation = {translation.x / total, translation.y / total, translation.z / total};
            result.rotation = normalized(rotation);
            result.scale = {scale.x / total, scale.y / total, scale.z / total};
            output[entry].set(lane, result);
        }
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
    for (int j = 0; j < skeleton->num_joints(); ++j) {
        const math::Float4x4 local =
            math::Float4x4::fromTransform(input[static_cast<size_t>(j / 4)].get(j % 4));
        const int parent = parents[static_cast<size_t>(j)];
        if (parent >= 0)
            output[static_cast<size_t>(j)] = output[static_cast<size_t>(parent)] * local;
        else
            output[static_cast<size_t>(j)] = root ? *root * local : local;
    }
    return true;
}

} // namespace ozz::animation
