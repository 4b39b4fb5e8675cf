// Skinned characters of the built packs drawn by the animation manager's real drawing (bones
// texture, start indices, the skinned G-buffer shaders of their materials) on the headless
// device, captured as presented: mid-walk against the rest pose, and the silhouette where
// the CPU pose puts it.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/DamagedPacks.h"

#include <game/render/RenderStates.h>

#include <engine/core/StringUtils.h>
#include <engine/render/RenderView.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/SkeletalCharacter.h>

#include <plat/anim.h>
#include <plat/testing/config.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace QNL;

namespace charcapture {

constexpr int viewWidth = 320, viewHeight = 240;
const char* const packFolders[] = {"anim", "models", "materials", "msm", "shaders", "textures"};

std::string packCopy(const std::string& folder) {
    return "charcapture-" + folder + ".pak";
}

bool lit(uint32_t pixel) {
    return (pixel & 0x00FFFFFFu) != 0;
}

// A point of the body model (model space) that follows one joint, where the pose puts it.
struct BodyPoint {
    const char* what;
    const char* joint;
    D3DXVECTOR3 model;
};

class CharacterCapture : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        testsupport::startCaptures("charcaptures");
        for (const char* folder : packFolders) {
            testsupport::copyBuiltPack(std::string(folder) + ".pak", packCopy(folder));
            int checksum = 0;
            ASSERT_EQ(Trove::get()->AddFolder(utf8ToWide(packCopy(folder)), utf8ToWide(folder), checksum),
                      TROVE_OK);
        }
        openWindow(viewWidth, viewHeight);
        device()->init();
        view = graphics().createView(window, viewWidth, viewHeight);
        ASSERT_TRUE(view);
        createRenderStates();
        camera = view->getCamera();
    }
    void TearDown() override {
        characters.clear();
        AnimationManager::destroyInstance();
        PrefabManager::getInstance()->releasePrefabs();
        view.reset();
        releaseRenderStates();
        for (const char* folder : packFolders) {
            plat::testing::vfs::unmount(packCopy(folder));
            std::filesystem::remove(packCopy(folder));
        }
        plat::testing::resetConfig();
        std::filesystem::remove_all("charcaptures");
        RenderTest::TearDown();
    }

    std::shared_ptr<SkeletalCharacter> load(const std::string& name, float x = 0.0f) {
        std::unique_ptr<SkeletalCharacter> made = loadCharFromConfig(utf8ToWide("anim/" + name + ".xml"));
        EXPECT_TRUE(made) << name;
        if (!made)
            return nullptr;
        made->setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1));
        characters.push_back(AnimationManager::getInstance()->createCharacter(made.release()));
        return characters.back();
    }

    // The rest pose through the character's own posing: its current line holds the
    // skeleton's rest transforms.
    static void poseAtRest(SkeletalCharacter& character) {
        character.update(0.0f);
        AnimationLine& line = *character.getCurrentLine();
        const auto rest = character.getSkeleton()->joint_rest_poses();
        std::copy(rest.begin(), rest.end(), line.locals);
        line.needsSampling = false;
        ASSERT_TRUE(character.updatePose());
    }

    // A share of the way through the walk, reached at once.
    static void poseWalking(SkeletalCharacter& character, float share) {
        const uint32_t walk = character.getAnimationIndex("walk");
        character.blendToAnimation(0.0f, walk);
        character.update(character.getLine(walk).duration() * share);
        ASSERT_TRUE(character.updatePose());
    }

    void placeCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
        camera->lookAt(eye, target, D3DXVECTOR3(0, 1, 0));
        camera->setPerspective(45.0f, float(viewWidth) / viewHeight, 0.5f);
        camera->updateMatrices();
    }

    // One pass of the G-buffer's skinned drawing of the characters, as presented.
    std::vector<uint32_t> frame(int index, const std::vector<std::shared_ptr<SkeletalCharacter>>& list) {
        const boost::shared_ptr<RenderDevice>& rd = device();
        view->clear(rd, D3DXVECTOR4(0, 0, 0, 1));
        view->applyCamera(rd, camera);
        rd->setRenderPass(1);
        rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        rd->setBlendState(BlendOpaque);
        rd->setRasterState(RasterNoCull);
        rd->setDepthStencilState(DepthLessWrite, 0);
        rd->setDefaultSamplers();
        rd->resetDrawCalls();
        AnimationManager::getInstance()->renderCharacters(rd.get(), *camera, list);
        draws = rd->getDrawCalls();
        EXPECT_EQ(view->present(0), S_OK);
        const testsupport::CapturedFrame captured = testsupport::readCapturedFrame("charcaptures", index);
        EXPECT_EQ(captured.pixels.size(), size_t(viewWidth) * viewHeight) << "capture " << index;
        return captured.pixels;
    }

    // Where the character's current pose puts a point of its body model. The body model's
    // joints stand at their rest places, unturned.
    static D3DXVECTOR3 posed(const SkeletalCharacter& character, const BodyPoint& point) {
        const int joint = character.findBone(point.joint);
        EXPECT_GE(joint, 0) << point.joint;
        const ozz::animation::Skeleton& skeleton = *character.getSkeleton();
        const auto rest = skeleton.joint_rest_poses();
        std::vector<ozz::math::SoaTransform> locals(rest.begin(), rest.end());
        std::vector<ozz::math::Float4x4> places(static_cast<size_t>(skeleton.num_joints()));
        ozz::animation::LocalToModelJob toModel;
        toModel.skeleton = &skeleton;
        toModel.input = locals;
        toModel.output = places;
        EXPECT_TRUE(toModel.Run());
        const float* place = places.at(size_t(joint)).cols[3];
        const D3DXVECTOR3 local(point.model.x - place[0], point.model.y - place[1], point.model.z - place[2]);
        const D3DXMATRIX bone = character.getBoneTransformByIndex(joint);
        D3DXVECTOR3 world;
        D3DXVec3TransformCoord(&world, &local, &bone);
        return world;
    }

    uint32_t pixelAt(const std::vector<uint32_t>& pixels, const D3DXVECTOR3& world) const {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &world, &camera->viewProjection);
        const int x = int((clip.x * 0.5f + 0.5f) * viewWidth), y = int((0.5f - clip.y * 0.5f) * viewHeight);
        if (x < 0 || y < 0 || x >= viewWidth || y >= viewHeight ||
            pixels.size() != size_t(viewWidth) * viewHeight) {
            ADD_FAILURE() << "outside the view: " << world.x << " " << world.y << " " << world.z;
            return 0;
        }
        return pixels[size_t(y) * viewWidth + x];
    }

    // Captures the character at rest and walking; checks that every body point is drawn
    // where the CPU pose puts it in both, that the moving points leave their rest places
    // empty, and that more than `changed` pixels differ.
    void compareWalkWithRest(SkeletalCharacter& character, const std::vector<BodyPoint>& points,
                             const std::vector<BodyPoint>& moving, int changed) {
        poseAtRest(character);
        std::vector<D3DXVECTOR3> restPlaces, restPoints;
        for (const BodyPoint& point : moving)
            restPlaces.push_back(posed(character, point));
        for (const BodyPoint& point : points)
            restPoints.push_back(posed(character, point));
        // The first frame after the load is checked: a bind waits for a texture still
        // loading on a loader thread, so nothing is drawn without it.
        int index = 0;
        const std::vector<uint32_t> resting = frame(index++, characters);
        EXPECT_GT(draws, 0);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_TRUE(lit(pixelAt(resting, restPoints[i]))) << "at rest: " << points[i].what;

        poseWalking(character, 0.25f);
        const std::vector<uint32_t> walking = frame(index, characters);
        for (const BodyPoint& point : points)
            EXPECT_TRUE(lit(pixelAt(walking, posed(character, point)))) << "walking: " << point.what;
        for (size_t i = 0; i < moving.size(); ++i) {
            const D3DXVECTOR3 now = posed(character, moving[i]);
            EXPECT_GT(std::fabs(now.x - restPlaces[i].x), 0.15f)
                << moving[i].what << " swings along the body";
            EXPECT_FALSE(lit(pixelAt(walking, restPlaces[i]))) << moving[i].what << " left its rest place";
        }
        int differing = 0;
        for (size_t p = 0; p < std::min(resting.size(), walking.size()); ++p)
            differing += (lit(resting[p]) != lit(walking[p])) ? 1 : 0;
        EXPECT_GT(differing, changed);
    }

    RefPtr<RenderView> view;
    Camera* camera = nullptr;
    std::vector<std::shared_ptr<SkeletalCharacter>> characters;
    int32_t draws = 0;
};

// A cow's near legs (z = -0.24, tops at 0.675) with the feet a little above the ground, its
// body and its head.
const std::vector<BodyPoint> cowFeet = {{"near front foot", "leg_fr", {0.7f, 0.12f, -0.24f}},
                                        {"near hind foot", "leg_br", {-0.7f, 0.12f, -0.24f}}};
const std::vector<BodyPoint> cowBody = {{"body", "spine", {0.0f, 0.95f, -0.4f}},
                                        {"head", "head", {1.18f, 1.2f, -0.2f}}};

std::vector<BodyPoint> joined(std::vector<BodyPoint> a, const std::vector<BodyPoint>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(CharacterCapture, anAnimalMidWalkIsDrawnInItsPoseNotAtRest) {
    const auto cow = load("cow");
    ASSERT_TRUE(cow);
    // Side on: the cow stands at the origin facing +x.
    placeCamera(D3DXVECTOR3(0, 0.8f, -4.5f), D3DXVECTOR3(0, 0.75f, 0));
    compareWalkWithRest(*cow, joined(cowFeet, cowBody), cowFeet, 40);
}

TEST_F(CharacterCapture, aCitizenMidWalkIsDrawnInItsPoseNotAtRest) {
    const auto man = load("man");
    ASSERT_TRUE(man);
    placeCamera(D3DXVECTOR3(0, 0.9f, -3.5f), D3DXVECTOR3(0, 0.9f, 0));
    // Height 1.8: hips at 0.9, the hands at 0.81 beside the body, the head at 1.65.
    const std::vector<BodyPoint> feet = {{"left foot", "Bip01 L Thigh", {0.0f, 0.1f, 0.099f}},
                                         {"right foot", "Bip01 R Thigh", {0.0f, 0.1f, -0.099f}}};
    const std::vector<BodyPoint> body = {{"chest", "Bip01 Spine2", {0.0f, 1.38f, -0.2f}},
                                         {"head", "Bip01 Head", {0.0f, 1.65f, -0.09f}},
                                         {"right hand", "Bip01 R Hand", {0.0f, 0.81f, -0.274f}}};
    compareWalkWithRest(*man, joined(feet, body), feet, 40);
}

// Characters out of view still take their place in the bones texture: the two cows in view
// start at texels 1008 and 1036, so the first one's bones run on into the second line. They
// share one instanced draw and each keeps its own pose.
TEST_F(CharacterCapture, charactersOfOnePassShareTheBonesTextureAndEachKeepsItsPose) {
    for (int i = 0; i < 36; ++i) {
        const auto far = load("cow", 500.0f);
        ASSERT_TRUE(far);
        poseAtRest(*far);
    }
    const auto walking = load("cow", -2.0f), resting = load("cow", 2.0f);
    ASSERT_TRUE(walking && resting);
    poseWalking(*walking, 0.25f);
    poseAtRest(*resting);
    placeCamera(D3DXVECTOR3(0, 0.9f, -8.0f), D3DXVECTOR3(0, 0.75f, 0));
    const std::vector<BodyPoint> points = joined(cowFeet, cowBody);
    const std::vector<uint32_t> pixels = frame(0, characters);
    EXPECT_EQ(walking->boneTexelStart, 36 * 7 * 4);
    EXPECT_EQ(resting->boneTexelStart, 37 * 7 * 4);
    EXPECT_EQ(draws, 1) << "one sub-mesh, two instances";
    for (const BodyPoint& point : points) {
        EXPECT_TRUE(lit(pixelAt(pixels, posed(*walking, point)))) << "walking: " << point.what;
        EXPECT_TRUE(lit(pixelAt(pixels, posed(*resting, point)))) << "resting: " << point.what;
    }
    // The walking cow's feet are not where the resting one's stand, relative to each.
    for (const BodyPoint& foot : cowFeet) {
        D3DXVECTOR3 restPlace = posed(*resting, foot);
        restPlace.x -= 4.0f;
        EXPECT_FALSE(lit(pixelAt(pixels, restPlace))) << foot.what;
    }
}

} // namespace charcapture
