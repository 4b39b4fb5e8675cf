// The animation kit: archives written by brk-animpack, sampling, blending and model space.
#include <plat/anim.h>
#include <plat/testing/Isolation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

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
