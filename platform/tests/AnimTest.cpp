// The animation kit: archives written by brk-animpack, sampling, blending and model space,
// and the jobs against plain per-joint answers.
#include <plat/anim.h>
#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace ozz;

namespace {

// A three-joint chain: root at the origin, arm one unit up, hand one unit along the arm.
// The clip moves the root along x and turns the arm a quarter about z by its middle.
const char* description = R"(# test rig
skeleton rig.skel
joint root -
joint arm root 0 1 0
joint hand arm 1 0 0
animation walk.anim walk 2.0
track root
t 0 0 0 0
t 1 2 0 0
t 2 4 0 0
track arm
r 0 0 0 0 1
r 1 0 0 0.7071068 0.7071068
animation pose.anim pose 1.0
track root
t 0 0 0 1
)";

std::vector<char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Reads an object of type T from archive bytes; null when the archive refuses it.
template <class T> std::unique_ptr<T> load(const std::vector<char>& bytes) {
    io::MemoryStream stream;
    stream.Write(bytes.data(), bytes.size());
    stream.Seek(0, io::MemoryStream::kSet);
    io::IArchive archive(&stream);
    if (!archive.TestTag<T>())
        return nullptr;
    auto object = std::make_unique<T>();
    archive >> *object;
    return archive.failed() ? nullptr : std::move(object);
}

class AnimKit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string tool = plat::testing::executableFolder() + "/brk-animpack";
        std::ofstream("rig.txt") << description;
        ASSERT_EQ(std::system((tool + " rig.txt little").c_str()), 0);
        ASSERT_EQ(std::system((tool + " --big-endian rig.txt big").c_str()), 0);
        for (const char* folder : {"little", "big"})
            for (const char* file : {"rig.skel", "walk.anim", "pose.anim"})
                files()[std::string(folder) + "/" + file] = readBytes(fs::path(folder) / file);
    }
    static void TearDownTestSuite() { files().clear(); }
    static std::map<std::string, std::vector<char>>& files() {
        static std::map<std::string, std::vector<char>> bytes;
        return bytes;
    }

    void SetUp() override {
        skeleton = load<animation::Skeleton>(files()["little/rig.skel"]);
        walk = load<animation::Animation>(files()["little/walk.anim"]);
        pose = load<animation::Animation>(files()["little/pose.anim"]);
        ASSERT_TRUE(skeleton && walk && pose);
    }

    // The local transform of one joint after sampling `clip` at t.
    math::Transform sample(const animation::Animation& clip, animation::SamplingCache& cache, float t, int joint) {
        std::vector<math::SoaTransform> locals(1);
        animation::SamplingJob job;
        job.animation = &clip;
        job.cache = &cache;
        job.time = t;
        job.output = locals;
        EXPECT_TRUE(job.Run());
        return locals[0].get(joint);
    }

    std::unique_ptr<animation::Skeleton> skeleton;
    std::unique_ptr<animation::Animation> walk, pose;
};

TEST_F(AnimKit, readsTheSkeletonAndClipsTheToolWrote) {
    ASSERT_EQ(skeleton->num_joints(), 3);
    EXPECT_STREQ(skeleton->joint_names()[2], "hand");
    EXPECT_EQ(std::vector<int16_t>(skeleton->joint_parents().begin(), skeleton->joint_parents().end()),
              (std::vector<int16_t>{-1, 0, 1}));
    EXPECT_FLOAT_EQ(skeleton->joint_rest_poses()[0].get(1).translation.y, 1.0f);
    EXPECT_FLOAT_EQ(walk->duration(), 2.0f);
    EXPECT_EQ(walk->num_tracks(), 3);
    EXPECT_EQ(walk->name(), "walk");
    // A joint without keys holds its rest value.
    animation::SamplingCache cache(3);
    EXPECT_FLOAT_EQ(sample(*walk, cache, 1.5f, 2).translation.x, 1.0f);
}

TEST_F(AnimKit, samplesAtAndBetweenKeysAndClampsTheTime) {
    struct Case {
        float time, rootX, armAngleDegrees;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},  {0.5f, 1.0f, 45.0f}, {1.0f, 2.0f, 90.0f}, {1.5f, 3.0f, 90.0f},
        {2.0f, 4.0f, 90.0f}, {7.0f, 4.0f, 90.0f}, {-1.0f, 0.0f, 0.0f}, {0.25f, 0.5f, 22.5f},
    };
    animation::SamplingCache cache(walk->num_tracks());
    for (const Case& c : cases) {
        EXPECT_NEAR(sample(*walk, cache, c.time, 0).translation.x, c.rootX, 1e-5f) << c.time;
        const math::Quaternion q = sample(*walk, cache, c.time, 1).rotation;
        // Normalised lerp stays within a degree of the true angle over a quarter turn.
        EXPECT_NEAR(2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f, c.armAngleDegrees, 1.0f) << c.time;
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
}

TEST_F(AnimKit, aCacheServesAnotherClipAndBackwardPlay) {
    animation::SamplingCache cache(3);
    EXPECT_NEAR(sample(*walk, cache, 1.9f, 0).translation.x, 3.8f, 1e-5f);
    EXPECT_NEAR(sample(*walk, cache, 0.1f, 0).translation.x, 0.2f, 1e-5f);
    EXPECT_NEAR(sample(*pose, cache, 0.5f, 0).translation.z, 1.0f, 1e-5f);
    EXPECT_NEAR(sample(*walk, cache, 1.2f, 0).translation.x, 2.4f, 1e-5f);
}

TEST_F(AnimKit, aBigEndianArchiveReadsTheSame) {
    auto bigSkeleton = load<animation::Skeleton>(files()["big/rig.skel"]);
    auto bigWalk = load<animation::Animation>(files()["big/walk.anim"]);
    ASSERT_TRUE(bigSkeleton && bigWalk);
    EXPECT_NE(files()["big/walk.anim"], files()["little/walk.anim"]);
    EXPECT_STREQ(bigSkeleton->joint_names()[1], "arm");
    EXPECT_EQ(bigSkeleton->joint_parents()[2], 1);
    EXPECT_EQ(std::memcmp(bigSkeleton->joint_rest_poses().data(), skeleton->joint_rest_poses().data(),
                          sizeof(math::SoaTransform)),
              0);
    animation::SamplingCache a(3), b(3);
    for (float t : {0.0f, 0.7f, 1.3f}) {
        const math::Transform little = sample(*walk, a, t, 1), big = sample(*bigWalk, b, t, 1);
        EXPECT_EQ(std::memcmp(&little, &big, sizeof little), 0) << t;
    }
}

TEST_F(AnimKit, refusesWrongTagsVersionsAndDamagedArchives) {
    const std::vector<char>& skel = files()["little/rig.skel"];
    const std::vector<char>& clip = files()["little/walk.anim"];
    EXPECT_FALSE(load<animation::Animation>(skel)) << "a skeleton is no clip";
    EXPECT_FALSE(load<animation::Skeleton>(clip)) << "a clip is no skeleton";

    const size_t versionAt = 1 + std::strlen(animation::Skeleton::tag) + 1;
    const size_t parentsAt = versionAt + 4 + 4 + (2 + 4) + (2 + 3) + (2 + 4);
    struct Damage {
        const char* what;
        size_t at;
        char value;
        size_t keep;
    } damages[] = {
        {"unknown version", versionAt, 2, skel.size()},
        {"parent after its child", parentsAt + 2, 2, skel.size()},
        {"parent out of range", parentsAt + 4, 9, skel.size()},
        {"cut short", 0, 1, skel.size() - 3},
        {"no payload", 0, 1, versionAt + 4},
    };
    for (const Damage& d : damages) {
        std::vector<char> bytes(skel.begin(), skel.begin() + static_cast<long>(d.keep));
        bytes[d.at] = d.value;
        EXPECT_FALSE(load<animation::Skeleton>(bytes)) << d.what;
    }

    // The clip's numbers: duration, then the root's three translation keys (time, x, y, z).
    const size_t durationAt = 1 + std::strlen(animation::Animation::tag) + 1 + 4;
    const size_t keysAt = durationAt + 4 + 4 + (2 + 4) + 4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Number {
        const char* what;
        size_t at;
        float value;
    } numbers[] = {
        {"NaN duration", durationAt, nan},
        {"NaN key time", keysAt, nan},
        {"key time past the duration", keysAt + 16, 2.5f},
        {"NaN translation", keysAt + 4, nan},
        {"infinite translation", keysAt + 16 + 8, -inf},
        // After the root's keys: its rotation and scale counts, the arm's translation and rotation
        // counts, then the arm's first rotation key.
        {"NaN rotation", keysAt + 3 * 16 + 4 * 4 + 4, nan},
    };
    ASSERT_TRUE(load<animation::Animation>(clip));
    for (const Number& n : numbers) {
        std::vector<char> bytes = clip;
        ASSERT_LE(n.at + 4, bytes.size()) << n.what;
        std::memcpy(&bytes[n.at], &n.value, 4);
        EXPECT_FALSE(load<animation::Animation>(bytes)) << n.what;
    }
}

// Two poses of one entry: all joints at x = 1 and x = 5, with rotations a quarter turn apart.
struct TwoPoses {
    std::vector<math::SoaTransform> a{math::SoaTransform::identity()}, b{math::SoaTransform::identity()};
    std::vector<math::SoaTransform> rest{math::SoaTransform::identity()}, out{1};
    TwoPoses() {
        for (int lane = 0; lane < 4; ++lane) {
            math::Transform ta, tb, tr;
            ta.translation.x = 1;
            tb.translation.x = 5;
            tb.rotation = {0, 0, 0.7071068f, 0.7071068f};
            tr.translation.x = 9;
            a[0].set(lane, ta);
            b[0].set(lane, tb);
            rest[0].set(lane, tr);
        }
    }
    bool blend(float wa, float wb) {
        animation::BlendingJob::Layer layers[2];
        layers[0].weight = wa;
        layers[0].transform = a;
        layers[1].weight = wb;
        layers[1].transform = b;
        animation::BlendingJob job;
        job.threshold = 0.99f;
        job.layers = make_span<const animation::BlendingJob::Layer>(layers, 2);
        job.rest_pose = rest;
        job.output = out;
        return job.Run();
    }
};

TEST(AnimBlending, normalisesTheWeightsAndFillsBelowTheThresholdWithTheRestPose) {
    struct Case {
        float wa, wb, x;
    } cases[] = {
        {0.75f, 0.25f, 2.0f},                       // 0.3 / 0.1 after normalising
        {1.0f, 0.0f, 1.0f},      {0.0f, 1.0f, 5.0f},
        {0.3f, 0.1f, (0.3f + 0.5f + 9 * 0.59f) / 0.99f}, // the rest pose makes up 0.59
        {0.0f, 0.0f, 9.0f},
    };
    for (const Case& c : cases) {
        TwoPoses poses;
        ASSERT_TRUE(poses.blend(c.wa, c.wb));
        for (int lane = 0; lane < 4; ++lane) {
            const math::Transform t = poses.out[0].get(lane);
            EXPECT_NEAR(t.translation.x, c.x, 1e-4f) << c.wa << "/" << c.wb;
            EXPECT_NEAR(t.rotation.z * t.rotation.z + t.rotation.w * t.rotation.w, 1.0f, 1e-5f);
        }
    }
}

TEST(AnimBlending, jobsRefuseOutputsThatAreTooSmall) {
    TwoPoses poses;
    poses.out.clear();
    EXPECT_FALSE(poses.blend(0.5f, 0.5f));

    animation::Skeleton skeleton({"a", "b", "c", "d", "e"});
    std::vector<math::SoaTransform> locals(1, math::SoaTransform::identity());
    std::vector<math::Float4x4> models(5);
    animation::LocalToModelJob toModel;
    toModel.skeleton = &skeleton;
    toModel.input = locals;
    toModel.output = models;
    EXPECT_FALSE(toModel.Run()) << "five joints need two entries";

    animation::Animation clip(1.0f, "c", std::vector<animation::Track>(5));
    animation::SamplingCache cache(4);
    animation::SamplingJob sampling;
    sampling.animation = &clip;
    sampling.cache = &cache;
    sampling.output = locals;
    EXPECT_FALSE(sampling.Run());
}

TEST_F(AnimKit, theHierarchyReachesModelSpace) {
    animation::SamplingCache cache(3);
    std::vector<math::SoaTransform> locals(1);
    std::vector<math::Float4x4> models(3);
    animation::SamplingJob sampling;
    sampling.animation = walk.get();
    sampling.cache = &cache;
    sampling.time = 1.0f;
    sampling.output = locals;
    ASSERT_TRUE(sampling.Run());
    animation::LocalToModelJob toModel;
    toModel.skeleton = skeleton.get();
    toModel.input = locals;
    toModel.output = models;
    ASSERT_TRUE(toModel.Run());
    // Root at x = 2; the arm one up; its quarter turn about z points the hand up as well.
    const float expected[3][3] = {{2, 0, 0}, {2, 1, 0}, {2, 2, 0}};
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(models[static_cast<size_t>(j)].cols[3][k], expected[j][k], 1e-5f) << j << "," << k;
    EXPECT_NEAR(models[2].cols[0][1], 1.0f, 1e-5f) << "the hand's x axis turned to y";
    // A root matrix places the whole hierarchy: turned a quarter about y and moved.
    math::Float4x4 root = math::Float4x4::identity();
    root.cols[0][0] = 0, root.cols[0][2] = -1, root.cols[2][0] = 1, root.cols[2][2] = 0;
    root.cols[3][0] = 10, root.cols[3][2] = 5;
    toModel.root = &root;
    ASSERT_TRUE(toModel.Run());
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(models[static_cast<size_t>(j)].cols[3][0], 10.0f, 1e-5f) << j;
        EXPECT_NEAR(models[static_cast<size_t>(j)].cols[3][1], expected[j][1], 1e-5f) << j;
        EXPECT_NEAR(models[static_cast<size_t>(j)].cols[3][2], 5.0f - expected[j][0], 1e-5f) << j;
    }
}

} // namespace

namespace {

TEST(AnimCharacters, theToolMakesEveryKindWithItsClips) {
    const std::string tool = plat::testing::executableFolder() + "/brk-animpack";
    ASSERT_EQ(std::system((tool + " --characters chars").c_str()), 0);
    for (const char* kind : {"deer", "wolf", "sheep", "cow"}) {
        const std::string name = kind;
        const std::vector<char> xmlBytes = readBytes("chars/" + name + ".xml");
        const std::string xml(xmlBytes.begin(), xmlBytes.end());
        EXPECT_NE(xml.find("<prefab>models/animals/" + name + ".prefab</prefab>"), std::string::npos) << xml;
        auto skeleton = load<animation::Skeleton>(readBytes("chars/" + name + ".skel"));
        ASSERT_TRUE(skeleton) << kind;
        const int joints = skeleton->num_joints();
        ASSERT_EQ(joints, 7) << "root, spine, head and four legs";
        EXPECT_STREQ(skeleton->joint_names()[2], "head");
        for (const char* clipName : {"idle", "walk", "run", "work", "carry", "die"}) {
            const std::string file = name + "_" + clipName + ".anim";
            EXPECT_NE(xml.find("name=\"" + std::string(clipName) + "\" file=\"anim/" + file + "\""), std::string::npos);
            auto clip = load<animation::Animation>(readBytes("chars/" + file));
            ASSERT_TRUE(clip) << file;
            EXPECT_EQ(clip->num_tracks(), joints);
            EXPECT_GT(clip->duration(), 0.0f);
        }
        // Mid-walk the head is out of its rest place.
        auto walk = load<animation::Animation>(readBytes("chars/" + name + "_walk.anim"));
        animation::SamplingCache cache(joints);
        std::vector<math::SoaTransform> locals(static_cast<size_t>(joints + 3) / 4);
        std::vector<math::Float4x4> walking(static_cast<size_t>(joints)), resting(static_cast<size_t>(joints));
        animation::SamplingJob sampling;
        sampling.animation = walk.get();
        sampling.cache = &cache;
        sampling.time = walk->duration() * 0.3f;
        sampling.output = locals;
        ASSERT_TRUE(sampling.Run());
        animation::LocalToModelJob toModel;
        toModel.skeleton = skeleton.get();
        toModel.input = locals;
        toModel.output = walking;
        ASSERT_TRUE(toModel.Run());
        std::vector<math::SoaTransform> rest(skeleton->joint_rest_poses().begin(), skeleton->joint_rest_poses().end());
        toModel.input = rest;
        toModel.output = resting;
        ASSERT_TRUE(toModel.Run());
        const float moved = std::fabs(walking[2].cols[3][0] - resting[2].cols[3][0]) +
                            std::fabs(walking[2].cols[3][1] - resting[2].cols[3][1]);
        EXPECT_GT(moved, 0.01f) << kind;
        // A front leg's foot swings along the body, its hoof near the ground.
        const math::Float4x4& leg = walking[3];
        const float legLength = resting[3].cols[3][1];
        const float footX = leg.cols[3][0] - leg.cols[1][0] * legLength;
        EXPECT_GT(std::fabs(footX - resting[3].cols[3][0]), 0.1f * legLength) << kind;
    }
}

} // namespace

namespace {

// A clip whose lists have every shape the sampler meets: none, one key, keys sharing a time,
// a first key after 0, a last key before the end, many keys, and rotations that cross to the
// other hemisphere; six joints, so the second entry has two empty lanes.
animation::Animation* makeMixedClip() {
    using Q = math::Quaternion;
    std::vector<animation::Track> tracks(6);
    tracks[0].translations = {{0.0f, {0, 0, 0}}, {0.5f, {1, 2, 0}}, {0.5f, {3, 2, 0}}, {1.0f, {4, 0, 1}}};
    tracks[0].rotations = {{0.0f, Q{0, 0, 0.38268343f, 0.92387953f}}, {1.0f, Q{0, 0, -0.70710678f, -0.70710678f}}};
    tracks[1].translations = {{0.3f, {0, 1, 0}}};
    tracks[1].rotations = {{0.0f, Q{}}, {0.25f, Q{0.5f, 0.5f, 0.5f, 0.5f}}, {0.6f, Q{0, 1, 0, 0}}, {1.0f, Q{}}};
    tracks[1].scales = {{0.0f, {1, 1, 1}}, {1.0f, {2, 0.5f, 1}}};
    tracks[3].rotations = {{0.25f, Q{}}, {0.75f, Q{0.70710678f, 0, 0, 0.70710678f}}};
    tracks[4].translations = {{0.0f, {0, 0, 1}}, {0.4f, {0, 0, 2}}};
    for (int k = 0; k <= 9; ++k)
        tracks[5].translations.push_back({0.1f * static_cast<float>(k), {static_cast<float>(k * k), 0, 1}});
    return new animation::Animation(1.0f, "mixed", std::move(tracks));
}

// The plain per-joint answers the jobs must give.
template <class Value> Value lerpReference(const Value& a, const Value& b, float f);
template <> math::Float3 lerpReference(const math::Float3& a, const math::Float3& b, float f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}
math::Quaternion normalisedReference(math::Quaternion q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return length > 0 ? math::Quaternion{q.x / length, q.y / length, q.z / length, q.w / length} : math::Quaternion{};
}
template <> math::Quaternion lerpReference(const math::Quaternion& a, const math::Quaternion& b, float f) {
    const float s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    return normalisedReference(
        {a.x + (b.x * s - a.x) * f, a.y + (b.y * s - a.y) * f, a.z + (b.z * s - a.z) * f, a.w + (b.w * s - a.w) * f});
}

// The last key at or before t (the first when none), interpolated towards the next one.
template <class Value> Value sampleReference(const std::vector<animation::Key<Value>>& keys, float t, Value none) {
    if (keys.empty())
        return none;
    size_t a = 0;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].time <= t)
            a = k;
    if (a + 1 == keys.size() || t <= keys[a].time)
        return keys[a].value;
    const float span = keys[a + 1].time - keys[a].time;
    return lerpReference(keys[a].value, keys[a + 1].value, span > 0 ? (t - keys[a].time) / span : 0.0f);
}

math::Transform sampleReference(const animation::Animation& clip, float t, size_t joint) {
    t = std::min(std::max(t, 0.0f), clip.duration());
    math::Transform result;
    if (joint >= clip.tracks().size())
        return result;
    const animation::Track& track = clip.tracks()[joint];
    result.translation = sampleReference(track.translations, t, math::Float3{0, 0, 0});
    result.rotation = sampleReference(track.rotations, t, math::Quaternion{});
    result.scale = sampleReference(track.scales, t, math::Float3{1, 1, 1});
    return result;
}

// Normalised weighted sum, each rotation turned to the side of the first weighted one.
math::Transform blendReference(const std::vector<std::pair<math::Transform, float>>& layers, const math::Transform& rest,
                               float threshold) {
    std::vector<std::pair<math::Transform, float>> weighted;
    float total = 0;
    for (const auto& layer : layers)
        if (layer.second > 0)
            weighted.push_back(layer), total += layer.second;
    if (total < threshold)
        weighted.push_back({rest, threshold - total}), total = threshold;
    math::Transform sum;
    sum.scale = {0, 0, 0};
    sum.rotation = {0, 0, 0, 0};
    const math::Quaternion first = weighted.front().first.rotation;
    float weights = 0;
    for (const auto& [t, w] : weighted) {
        const math::Quaternion& q = t.rotation;
        const float s = q.x * first.x + q.y * first.y + q.z * first.z + q.w * first.w < 0 ? -w : w;
        sum.translation = {sum.translation.x + t.translation.x * w, sum.translation.y + t.translation.y * w,
                           sum.translation.z + t.translation.z * w};
        sum.rotation = {sum.rotation.x + q.x * s, sum.rotation.y + q.y * s, sum.rotation.z + q.z * s,
                        sum.rotation.w + q.w * s};
        sum.scale = {sum.scale.x + t.scale.x * w, sum.scale.y + t.scale.y * w, sum.scale.z + t.scale.z * w};
        weights += w;
    }
    sum.translation = {sum.translation.x / weights, sum.translation.y / weights, sum.translation.z / weights};
    sum.rotation = normalisedReference(sum.rotation);
    sum.scale = {sum.scale.x / weights, sum.scale.y / weights, sum.scale.z / weights};
    return sum;
}

math::Float4x4 multiplyReference(const math::Float4x4& a, const math::Float4x4& b) {
    math::Float4x4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r.cols[c][row] += a.cols[k][row] * b.cols[c][k];
    return r;
}

void expectSame(const math::Transform& got, const math::Transform& want, const std::string& where) {
    const float g[10] = {got.translation.x, got.translation.y, got.translation.z, got.rotation.x, got.rotation.y,
                         got.rotation.z,    got.rotation.w,    got.scale.x,       got.scale.y,    got.scale.z};
    const float w[10] = {want.translation.x, want.translation.y, want.translation.z, want.rotation.x, want.rotation.y,
                         want.rotation.z,    want.rotation.w,    want.scale.x,       want.scale.y,    want.scale.z};
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(g[k], w[k], 1e-5f) << where << " component " << k;
}

// Times that go forward, land on keys (one shared by two keys), run past both ends, wrap back
// to the start as a loop does, and jump back within the clip.
const float playedTimes[] = {0.0f, 0.05f, 0.3f, 0.5f, 0.55f, 0.95f, 1.0f, 1.4f, 0.02f,
                             0.7f, 0.25f, -0.5f, 0.45f, 0.9f, 0.1f, 0.75f, 0.6f};

TEST(AnimPoses, samplingWithAKeptCacheGivesThePosesOfAFreshLookup) {
    std::unique_ptr<animation::Animation> clip(makeMixedClip());
    std::unique_ptr<animation::Animation> other(makeMixedClip());
    animation::SamplingCache kept(6);
    std::vector<math::SoaTransform> locals(2);
    for (size_t step = 0; step < std::size(playedTimes); ++step) {
        const float t = playedTimes[step];
        // Every fifth time the kept cache serves the other clip in between.
        animation::SamplingJob job;
        job.animation = step % 5 == 4 ? other.get() : clip.get();
        job.cache = &kept;
        job.time = t;
        job.output = locals;
        ASSERT_TRUE(job.Run());
        for (size_t joint = 0; joint < 8; ++joint)
            expectSame(locals[joint / 4].get(static_cast<int>(joint % 4)), sampleReference(*clip, t, joint),
                       "t " + std::to_string(t) + " joint " + std::to_string(joint));
    }
}

TEST(AnimPoses, blendingAndModelSpaceGiveThePosesOfAPerJointReference) {
    std::unique_ptr<animation::Animation> clip(makeMixedClip());
    std::vector<math::Transform> restPose(6);
    for (size_t j = 0; j < restPose.size(); ++j) {
        restPose[j].translation = {0.5f * static_cast<float>(j), 1, 0};
        restPose[j].rotation = {0, -0.6f, 0, 0.8f};
        restPose[j].scale = {1, 2, 1};
    }
    // Parents within an entry and across entries.
    animation::Skeleton skeleton({"a", "b", "c", "d", "e", "f"}, {-1, 0, 1, 0, 3, 2}, restPose);
    ASSERT_EQ(skeleton.num_joints(), 6);
    struct Case {
        const char* what;
        float weightA, weightB, timeA, timeB;
        std::vector<float> jointWeightsB; // none, or one per lane of both entries
    } cases[] = {
        {"normalised pair", 0.75f, 0.25f, 0.3f, 0.9f, {}},
        {"opposite hemispheres", 0.5f, 0.5f, 0.0f, 1.0f, {}},
        {"rest pose makes up the weight", 0.2f, 0.0f, 0.55f, 0.1f, {}},
        {"rest pose alone", 0.0f, 0.0f, 0.4f, 0.4f, {}},
        {"per-joint weights", 0.6f, 0.8f, 0.2f, 0.7f, {1, 0, 0.5f, 0.25f, 0, 2, 0.1f, 0.3f}},
    };
    math::Float4x4 root = math::Float4x4::identity();
    root.cols[0][0] = 0, root.cols[0][2] = -1, root.cols[2][0] = 1, root.cols[2][2] = 0, root.cols[3][1] = 3;
    for (const Case& c : cases) {
        std::vector<math::SoaTransform> a(2), b(2), blended(2);
        animation::SamplingCache cacheA(6), cacheB(6);
        for (auto [out, cache, t] : {std::make_tuple(&a, &cacheA, c.timeA), std::make_tuple(&b, &cacheB, c.timeB)}) {
            animation::SamplingJob job;
            job.animation = clip.get();
            job.cache = cache;
            job.time = t;
            job.output = *out;
            ASSERT_TRUE(job.Run());
        }
        animation::BlendingJob::Layer layers[2];
        layers[0].weight = c.weightA;
        layers[0].transform = a;
        layers[1].weight = c.weightB;
        layers[1].transform = b;
        layers[1].joint_weights = c.jointWeightsB;
        animation::BlendingJob blend;
        blend.threshold = 0.99f;
        blend.layers = make_span<const animation::BlendingJob::Layer>(layers, 2);
        blend.rest_pose = skeleton.joint_rest_poses();
        blend.output = blended;
        ASSERT_TRUE(blend.Run()) << c.what;

        std::vector<math::Float4x4> models(6), expectedModels(6);
        animation::LocalToModelJob toModel;
        toModel.skeleton = &skeleton;
        toModel.root = &root;
        toModel.input = blended;
        toModel.output = models;
        ASSERT_TRUE(toModel.Run()) << c.what;
        for (size_t j = 0; j < 6; ++j) {
            const float wb = c.weightB * (c.jointWeightsB.empty() ? 1.0f : c.jointWeightsB[j]);
            const math::Transform expected = blendReference(
                {{sampleReference(*clip, c.timeA, j), c.weightA}, {sampleReference(*clip, c.timeB, j), wb}},
                restPose[j], 0.99f);
            const std::string where = std::string(c.what) + " joint " + std::to_string(j);
            expectSame(blended[j / 4].get(static_cast<int>(j % 4)), expected, where);
            const int parent = skeleton.joint_parents()[j];
            expectedModels[j] = multiplyReference(parent < 0 ? root : expectedModels[static_cast<size_t>(parent)],
                                                  math::Float4x4::fromTransform(expected));
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(models[j].cols[col][row], expectedModels[j].cols[col][row], 1e-4f)
                        << where << " [" << col << "][" << row << "]";
        }
    }
}

} // namespace
