// The skeletal-animation kit: skeletons (joint names, parents, rest pose), clips of keyed
// tracks, the sampling, blending and local-to-model jobs over poses of four joints per entry,
// an aligned allocator, and the archive that stores skeletons and clips.
//
// Archive: byte 0 is the endianness (1 little, anything else big and swapped on read), then
// the object's NUL-terminated tag and a u32 version, then its payload:
// - skeleton: u32 joint count; per joint its name (u16 length, bytes); per joint its parent
//   (i16, -1 for a root, always below the joint's own index); per joint the rest pose
//   (translation 3 floats, rotation quaternion x y z w, scale 3 floats);
// - clip: f32 duration, u32 track count, name (u16 length, bytes), then per track three key
//   lists (translation, rotation, scale), each a u32 count and (f32 time, 3 or 4 floats) keys.
// Jobs check their inputs and return false rather than touch memory they were not given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ozz {

namespace io {
class IArchive;
class OArchive;
} // namespace io

// A view of contiguous elements; the owner keeps them alive.
template <class T> class span {
public:
    span() = default;
    span(T* data, size_t size) : data_(data), size_(size) {}
    template <class U> span(std::vector<U>& v) : data_(v.data()), size_(v.size()) {}
    template <class U> span(const std::vector<U>& v) : data_(v.data()), size_(v.size()) {}
    T* data() const { return data_; }
    T* begin() const { return data_; }
    T* end() const { return data_ + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
};

template <class T> span<T> make_span(T* data, size_t size) {
    return span<T>(data, size);
}

namespace math {

struct Float3 {
    float x = 0, y = 0, z = 0;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

// One joint's local transform.
struct Transform {
    Float3 translation;
    Quaternion rotation;
    Float3 scale{1, 1, 1};
};

struct alignas(16) SoaFloat3 {
    float x[4], y[4], z[4];
};

struct alignas(16) SoaQuaternion {
    float x[4], y[4], z[4], w[4];
};

// Four joints' local transforms, one lane each.
struct alignas(16) SoaTransform {
    SoaFloat3 translation;
    SoaQuaternion rotation;
    SoaFloat3 scale;

    static SoaTransform identity();
    Transform get(int lane) const;
    void set(int lane, const Transform& transform);
};
static_assert(sizeof(SoaTransform) == 160, "one entry holds four joints");

// Column-major: cols[c][r]; a point p maps to M p, the translation is column 3.
struct alignas(16) Float4x4 {
    float cols[4][4];

    static Float4x4 identity();
    // The matrix of translation, rotation and scale, applied scale first.
    static Float4x4 fromTransform(const Transform& transform);
};

Float4x4 operator*(const Float4x4& a, const Float4x4& b);

} // namespace math

namespace memory {

class Allocator {
public:
    virtual ~Allocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;
};

// The process's allocator; stateless, safe from any thread.
Allocator* default_allocator();

} // namespace memory

namespace animation {

class Skeleton {
public:
    static constexpr const char* tag = "ozz-skeleton";
    static constexpr uint32_t version = 1;
    static constexpr int maxJoints = 1024;

    Skeleton() = default;
    // Joints in order with no parents and the identity rest pose.
    explicit Skeleton(std::vector<std::string> jointNames);
    // Parents must come before their children (-1 for a root); false in `valid` otherwise.
    Skeleton(std::vector<std::string> jointNames, std::vector<int16_t> parents,
             const std::vector<math::Transform>& restPose);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    int num_joints() const { return static_cast<int>(names_.size()); }
    int num_soa_joints() const { return (num_joints() + 3) / 4; }
    // num_joints() names, as C strings, in joint order; valid while the skeleton lives.
    const char* const* joint_names() const { return pointers_.data(); }
    span<const int16_t> joint_parents() const { return span<const int16_t>(parents_); }
    span<const math::SoaTransform> joint_rest_poses() const { return span<const math::SoaTransform>(restPose_); }

    // The payload of an archive; false leaves the skeleton empty.
    bool load(io::IArchive& in, uint32_t version);
    void save(io::OArchive& out) const;

private:
    void assign(std::vector<std::string> names, std::vector<int16_t> parents,
                const std::vector<math::Transform>& restPose);

    std::vector<std::string> names_;
    std::vector<const char*> pointers_;
    std::vector<int16_t> parents_;
    std::vector<math::SoaTransform> restPose_;
};

template <class Value> struct Key {
    float time = 0;
    Value value;
};

// The keys of one joint, each list sorted by time; an empty list holds the identity value.
struct Track {
    std::vector<Key<math::Float3>> translations;
    std::vector<Key<math::Quaternion>> rotations;
    std::vector<Key<math::Float3>> scales;
};

class Animation {
public:
    static constexpr const char* tag = "ozz-animation";
    static constexpr uint32_t version = 1;

    Animation() = default;
    Animation(float duration, std::string name, std::vector<Track> tracks);
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    float duration() const { return duration_; }
    int num_tracks() const { return static_cast<int>(tracks_.size()); }
    int num_soa_tracks() const { return (num_tracks() + 3) / 4; }
    const std::string& name() const { return name_; }
    const std::vector<Track>& tracks() const { return tracks_; }

    bool load(io::IArchive& in, uint32_t version);
    void save(io::OArchive& out) const;

private:
    friend struct SamplingJob;
    // A key list of two keys or more, which sampling must interpolate.
    struct Channel {
        enum Kind : uint8_t { translation, rotation, scale };
        uint32_t track = 0;
        Kind kind = translation;
    };
    // Splits the tracks into the pose of the lists that never change and those that do.
    void prepare();

    float duration_ = 0;
    std::string name_;
    std::vector<Track> tracks_;
    // Every track's value where its list holds one key or none (identity beyond the last).
    std::vector<math::SoaTransform> constantPose_;
    std::vector<Channel> animated_;
};

// The key positions last used per track, so that forward playback resumes where it was.
class SamplingCache {
public:
    SamplingCache() = default;
    explicit SamplingCache(int maxTracks) { Resize(maxTracks); }
    void Resize(int maxTracks);
    void Invalidate();
    int max_tracks() const { return static_cast<int>(cursors_.size()); }

private:
    friend struct SamplingJob;
    struct Cursor {
        uint32_t translation = 0, rotation = 0, scale = 0;
    };
    const Animation* animation_ = nullptr;
    std::vector<Cursor> cursors_;
};

// Samples a clip at a time in seconds (clamped into 0 .. duration) into the local transforms
// of its tracks; lanes beyond the last track become the identity.
struct SamplingJob {
    const Animation* animation = nullptr;
    SamplingCache* cache = nullptr;
    float time = 0;
    span<math::SoaTransform> output;

    bool Validate() const;
    bool Run() const;
};

// The weighted sum of layers, normalised by the total weight; below the threshold the rest
// pose makes up the missing weight. Additive layers are not supported.
struct BlendingJob {
    struct Layer {
        float weight = 0;
        span<const math::SoaTransform> transform;
        span<const float> joint_weights;
    };
    float threshold = 0.1f;
    span<const Layer> layers;
    span<const Layer> additive_layers;
    span<const math::SoaTransform> rest_pose;
    span<math::SoaTransform> output;

    bool Validate() const;
    bool Run() const;
};

// Parent-first walk from local transforms to model-space matrices; roots are placed by
// `root` when given (the same as multiplying every result by it afterwards).
struct LocalToModelJob {
    const Skeleton* skeleton = nullptr;
    const math::Float4x4* root = nullptr;
    span<const math::SoaTransform> input;
    span<math::Float4x4> output;

    bool Validate() const;
    bool Run() const;
};

} // namespace animation

namespace io {

// A growable byte buffer with a read and write position.
class MemoryStream {
public:
    enum Origin { kSet, kCurrent, kEnd };
    size_t Write(const void* data, size_t size);
    size_t Read(void* data, size_t size);
    bool Seek(long offset, Origin origin);
    size_t Tell() const { return position_; }
    size_t Size() const { return bytes_.size(); }
    const std::vector<char>& bytes() const { return bytes_; }

private:
    std::vector<char> bytes_;
    size_t position_ = 0;
};

class IArchive {
public:
    // Reads the endianness byte at the stream's position.
    explicit IArchive(MemoryStream* stream);

    // Whether the next object is of type T, without reading it.
    template <class T> bool TestTag() { return testTag(T::tag); }
    // Reads an object; `failed` tells whether it was refused (the object is then empty).
    template <class T> IArchive& operator>>(T& object) {
        uint32_t version = 0;
        ok_ = readTag(T::tag) && read(version) && version == T::version;
        if (ok_)
            ok_ = object.load(*this, version);
        return *this;
    }
    bool failed() const { return !ok_; }

    bool read(uint8_t& value);
    bool read(uint16_t& value);
    bool read(int16_t& value);
    bool read(uint32_t& value);
    bool read(float& value);
    bool readString(std::string& value);
    // Bytes left to read.
    size_t remaining() const;

private:
    bool testTag(const char* tag);
    bool readTag(const char* tag);
    bool readRaw(void* data, size_t size);

    MemoryStream* stream_;
    bool swap_ = false;
    bool ok_ = true;
};

class OArchive {
public:
    // Writes the endianness byte; big-endian archives hold every number byte-swapped.
    explicit OArchive(MemoryStream* stream, bool bigEndian = false);

    template <class T> OArchive& operator<<(const T& object) {
        writeTag(T::tag);
        write(T::version);
        object.save(*this);
        return *this;
    }

    void write(uint8_t value);
    void write(uint16_t value);
    void write(int16_t value);
    void write(uint32_t value);
    void write(float value);
    void writeString(const std::string& value);

private:
    void writeTag(const char* tag);
    void writeRaw(const void* data, size_t size);

    MemoryStream* stream_;
    bool swap_ = false;
};

} // namespace io
} // namespace ozz
