#include <plat/anim.h>

#include <cmath>

namespace ozz::animation {

namespace {

// A number of a key: NaN and infinities are refused, as in the rest pose.
bool readFinite(io::IArchive& in, float& value) {
    return in.read(value) && std::isfinite(value);
}
bool readValue(io::IArchive& in, math::Float3& v) {
    return readFinite(in, v.x) && readFinite(in, v.y) && readFinite(in, v.z);
}
bool readValue(io::IArchive& in, math::Quaternion& q) {
    return readFinite(in, q.x) && readFinite(in, q.y) && readFinite(in, q.z) && readFinite(in, q.w);
}
void writeValue(io::OArchive& out, const math::Float3& v) {
    out.write(v.x), out.write(v.y), out.write(v.z);
}
void writeValue(io::OArchive& out, const math::Quaternion& q) {
    out.write(q.x), out.write(q.y), out.write(q.z), out.write(q.w);
}

// Keys must lie in 0 .. duration in time order; the count is bounded by the bytes left.
template <class Value> bool readKeys(io::IArchive& in, float duration, std::vector<Key<Value>>& keys) {
    uint32_t count = 0;
    if (!in.read(count) || count > in.remaining() / (sizeof(float) + sizeof(Value)))
        return false;
    keys.resize(count);
    float previous = 0;
    for (Key<Value>& key : keys) {
        if (!in.read(key.time) || !readValue(in, key.value))
            return false;
        if (!(key.time >= previous && key.time <= duration))
            return false;
        previous = key.time;
    }
    return true;
}

template <class Value> void writeKeys(io::OArchive& out, const std::vector<Key<Value>>& keys) {
    out.write(static_cast<uint32_t>(keys.size()));
    for (const Key<Value>& key : keys) {
        out.write(key.time);
        writeValue(out, key.value);
    }
}

} // namespace

Animation::Animation(float duration, std::string name, std::vector<Track> tracks)
    : duration_(duration), name_(std::move(name)), tracks_(std::move(tracks)) {
    prepare();
}

void Animation::prepare() {
    constantPose_.assign(static_cast<size_t>(num_soa_tracks()), math::SoaTransform::identity());
    animated_.clear();
    for (size_t index = 0; index < tracks_.size(); ++index) {
        const Track& track = tracks_[index];
        math::Transform value;
        auto split = [&](const auto& keys, auto& constant, Channel::Kind kind) {
            if (keys.size() > 1)
                animated_.push_back({static_cast<uint32_t>(index), kind});
            else if (keys.size() == 1)
                constant = keys.front().value;
        };
        split(track.translations, value.translation, Channel::translation);
        split(track.rotations, value.rotation, Channel::rotation);
        split(track.scales, value.scale, Channel::scale);
        constantPose_[index / 4].set(static_cast<int>(index % 4), value);
    }
}

bool Animation::load(io::IArchive& in, uint32_t) {
    float duration = 0;
    uint32_t count = 0;
    std::string name;
    if (!in.read(duration) || !std::isfinite(duration) || duration < 0 || !in.read(count) ||
        count > static_cast<uint32_t>(Skeleton::maxJoints) || !in.readString(name))
        return false;
    std::vector<Track> tracks(count);
    for (Track& track : tracks)
        if (!readKeys(in, duration, track.translations) || !readKeys(in, duration, track.rotations) ||
            !readKeys(in, duration, track.scales))
            return false;
    duration_ = duration;
    name_ = std::move(name);
    tracks_ = std::move(tracks);
    prepare();
    return true;
}

void Animation::save(io::OArchive& out) const {
    out.write(duration_);
    out.write(static_cast<uint32_t>(tracks_.size()));
    out.writeString(name_);
    for (const Track& track : tracks_) {
        writeKeys(out, track.translations);
        writeKeys(out, track.rotations);
        writeKeys(out, track.scales);
    }
}

} // namespace ozz::animation
