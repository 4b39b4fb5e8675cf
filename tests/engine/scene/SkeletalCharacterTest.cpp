// Skeletal characters from their descriptions: lines, weights and times, the pose against a
// CPU reference, the models, and the animation manager's caches, visibility and posing.
#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/AnimFixtures.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/StopChecks.h"
#include "tests/support/WorkerJobCount.h"

#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

using namespace QNL;
using testsupport::RigClip;
using testsupport::RigJoint;

namespace {

constexpr float pi = 3.14159265f;

// root at the origin; spine one up; head one along x from the spine, so the spine's turn
// about z swings the head.
const std::vector<RigJoint> rig = {{"root", -1, 0, 0, 0}, {"spine", 0, 0, 1, 0}, {"head", 1, 1, 0, 0}};
const RigClip walk{"walk", 1.0f, 2.0f, pi / 2};
const RigClip run{"run", 0.5f, 6.0f, -pi / 2};
const RigClip still{"still", 0.0f, 0.0f, 0.0f};

class SkeletalCharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openLogFile());
        testsupport::writeCharacter("hero", "people/hero.prefab", rig, {walk, run, still});
    }
    void TearDown() override { AnimationManager::destroyInstance(); }

    std::shared_ptr<SkeletalCharacter> load(const std::string& path = "anim/hero.xml") {
        std::unique_ptr<SkeletalCharacter> made = loadCharFromConfig(std::wstring(path.begin(), path.end()));
        return made ? AnimationManager::getInstance()->createCharacter(made.release()) : nullptr;
    }

    static D3DXVECTOR3 bonePosition(const SkeletalCharacter& character, int bone) {
        const D3DXMATRIX m = character.getBoneTransformByIndex(bone);
        return D3DXVECTOR3(m._41, m._42, m._43);
    }

    testsupport::CodeMadePrefabs prefabs;
};

TEST_F(SkeletalCharacterTest, aDescriptionLoadsSkeletonBodyAndClips) {
    prefabs.sizes[L"people/hero.prefab"] = 1.5f;
    const auto hero = load();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->getBonesCount(), 3);
    EXPECT_EQ(hero->findBone("head"), 2);
    EXPECT_EQ(hero->findBone("Head"), -1);
    ASSERT_EQ(hero->getLinesCount(), 3u);
    EXPECT_EQ(hero->getLine(1).name, "run");
    EXPECT_FLOAT_EQ(hero->getLine(1).duration(), 0.5f);
    EXPECT_FLOAT_EQ(hero->getLine(0).weight, 1.0f) << "the first line plays at once";
    EXPECT_FLOAT_EQ(hero->getLine(1).weight, 0.0f);
    EXPECT_EQ(hero->getCurrentLineIndex(), 0u);
    EXPECT_EQ(hero->getModelsCount(), 1) << "the body";
    EXPECT_FLOAT_EQ(hero->getBoundsRadius(), 1.5f);
    EXPECT_EQ(hero->getBody()->prefabName, L"people/hero.prefab");
    EXPECT_EQ(AnimationManager::getInstance()->characterCount(), 1u);
}

TEST_F(SkeletalCharacterTest, badDescriptionsLogAndGiveNoCharacter) {
    struct Case {
        const char* xml;
        std::vector<std::string> lines;
        size_t clips;
    } cases[] = {
        {nullptr, {"Failed to open skeleton file anim/x.xml."}, 0},
        {"<skeleton>anim/hero.skel</skeleton><animations/>", {"No prefab"}, 0},
        {"<a/>", {"No skeleton", "No prefab", "No animations"}, 0},
        {"<skeleton>anim/hero.skel</skeleton><prefab", {"loadCharFromConfig[anim/x.xml] load XML failed!"}, 0},
        {"<skeleton>anim/hero.skel</skeleton><prefab>p.prefab</prefab><animations/>", {}, 0},
        {"<skeleton>anim/hero.skel</skeleton><prefab>p.prefab</prefab><animations>"
         "<animation name='walk'/><animation name='run' file='anim/hero_run.anim'/></animations>",
         {"bad animation"}, 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("anim/x.xml");
        if (c.xml)
            testsupport::writeFile("anim/x.xml", c.xml);
        ASSERT_TRUE(openLogFile());
        const auto made = load("ANIM\\x.xml");
        // The file system's own line about a missing file aside.
        std::vector<std::string> logged;
        for (const std::string& line : testsupport::logMessages())
            if (line.rfind("File [", 0) != 0)
                logged.push_back(line);
        EXPECT_EQ(logged, c.lines) << (c.xml ? c.xml : "missing");
        if (c.lines.empty() || c.lines.front() == "bad animation") {
            ASSERT_TRUE(made) << c.xml;
            EXPECT_EQ(made->getLinesCount(), c.clips);
            if (c.clips) {
                EXPECT_EQ(made->getLine(0).name, "run");
            }
        } else {
            EXPECT_FALSE(made) << (c.xml ? c.xml : "missing");
        }
    }
}

TEST_F(SkeletalCharacterTest, updateAdvancesWeightsAndTimes) {
    struct Case {
        const char* what;
        float duration, time, speed, weight, blendSpeed, dt;
        bool playing, clamp;
        float timeAfter, weightAfter;
        int loopsAfter;
        bool sampleAfter;
    } cases[] = {
        {"loops forward", 2.0f, 1.5f, 1.0f, 1.0f, 0.0f, 1.0f, true, false, 0.5f, 1.0f, 1, true},
        {"loops backward", 2.0f, 0.5f, -1.0f, 1.0f, 0.0f, 1.0f, true, false, 1.5f, 1.0f, -1, true},
        {"holds near the end", 2.0f, 1.9f, 1.0f, 1.0f, 0.0f, 0.5f, true, true, 1.9998f, 1.0f, 0, true},
        {"rises to one", 2.0f, 0.0f, 1.0f, 0.98f, 10.0f, 0.1f, true, false, 0.1f, 1.0f, 0, true},
        {"falls to zero and stands", 2.0f, 0.3f, 1.0f, 0.02f, -10.0f, 0.1f, true, false, 0.3f, 0.0f, 0, false},
        {"not playing keeps its time", 2.0f, 0.3f, 1.0f, 0.5f, 1.0f, 0.2f, false, false, 0.3f, 0.7f, 0, false},
        {"a zero step samples nothing", 2.0f, 0.3f, 1.0f, 1.0f, 0.0f, 0.0f, true, false, 0.3f, 1.0f, 0, false},
        {"a clip without length stays at 0", 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f, true, false, 0.0f, 1.0f, 0, true},
        {"nor does it when held", 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f, true, true, 0.0f, 1.0f, 0, true},
        // Turns beyond the count's range: the count saturates, the time stays within the clip.
        {"a clip too short to count forward", 1e-30f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f, true, false, 0.0f, 1.0f,
         INT_MAX, true},
        {"nor backward", 1e-30f, 0.0f, -1.0f, 1.0f, 0.0f, 0.5f, true, false, 0.0f, 1.0f, INT_MIN, true},
    };
    for (const Case& c : cases) {
        // Named by the case: a clip's archive is loaded once per name.
        const std::string file = "anim/update" + std::to_string(&c - cases) + ".anim";
        testsupport::writeClip(file, rig, {"d", c.duration, 1.0f, 0.0f});
        auto hero = load();
        hero->addAnimation("d", std::wstring(file.begin(), file.end()));
        hero->blendToAnimation(0.0f, 3);
        AnimationLine& line = hero->getLine(3);
        line.time = c.time, line.speed = c.speed, line.weight = c.weight, line.blendSpeed = c.blendSpeed;
        line.playing = c.playing, line.clampAtEnd = c.clamp, line.needsSampling = false;
        EXPECT_TRUE(hero->update(c.dt));
        EXPECT_NEAR(line.time, c.timeAfter, 1e-5f) << c.what;
        EXPECT_GE(line.time, 0.0f) << c.what;
        EXPECT_NEAR(line.weight, c.weightAfter, 1e-6f) << c.what;
        EXPECT_EQ(line.loopCount, c.loopsAfter) << c.what;
        EXPECT_EQ(line.needsSampling, c.sampleAfter) << c.what;
        AnimationManager::getInstance()->removeCharacter(hero);
    }
}

TEST_F(SkeletalCharacterTest, aNameFindsItsFirstLineAndBlendingToItAgainChangesNothing) {
    testsupport::writeCharacter("twins", "people/hero.prefab", rig, {walk, run, walk});
    const auto twins = load("anim/twins.xml");
    ASSERT_TRUE(twins);
    ASSERT_EQ(twins->getLinesCount(), 3u);
    EXPECT_EQ(twins->getAnimationIndex("walk"), 0u);
    EXPECT_EQ(twins->getAnimationIndex("run"), 1u);
    twins->blendToAnimation(0.25f, twins->getAnimationIndex("run"));
    twins->update(0.1f);
    twins->blendToAnimation(0.25f, twins->getAnimationIndex("run"));
    twins->update(0.1f);
    const float expected[] = {0.2f, 0.8f, 0.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(twins->getLine(i).weight, expected[i], 1e-6f) << i;
        EXPECT_FLOAT_EQ(twins->getLine(i).blendSpeed, i == 1 ? 4.0f : -4.0f) << i;
    }
    twins->blendToAnimation(0.0f, 2);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(twins->getLine(i).weight, i == 2 ? 1.0f : 0.0f) << i;
        EXPECT_EQ(twins->getLine(i).blendSpeed, 0.0f) << i;
    }
}

TEST_F(SkeletalCharacterTest, aBlendTimeOfZeroSwitchesAtOnce) {
    const auto hero = load();
    hero->blendToAnimation(0.0f, 1);
    hero->update(0.1f);
    EXPECT_EQ(hero->getCurrentLineIndex(), 1u);
    EXPECT_FLOAT_EQ(hero->getLine(0).weight, 0.0f);
    EXPECT_FLOAT_EQ(hero->getLine(1).weight, 1.0f);
    ASSERT_TRUE(hero->updatePose());
    EXPECT_TRUE(std::isfinite(bonePosition(*hero, 2).x));
    // Blending to the line of a clip without length poses it at its only key.
    hero->blendToAnimation(0.0f, 2);
    hero->update(0.25f);
    ASSERT_TRUE(hero->updatePose());
    const D3DXVECTOR3 head = bonePosition(*hero, 2);
    EXPECT_NEAR(head.x, 1.0f, 1e-5f);
    EXPECT_NEAR(head.y, 1.0f, 1e-5f);
}

// The head's world position from each line's own time and weight: root x and spine angle per
// clip, the angles mixed as the normalised weighted sum of their quaternions.
D3DXVECTOR3 referenceHead(const std::vector<std::pair<const RigClip*, const AnimationLine*>>& lines,
                          const D3DXVECTOR3& offset) {
    float sum = 0, x = 0, qz = 0, qw = 0;
    for (const auto& [clip, line] : lines)
        if (line->weight > 0.01f)
            sum += line->weight;
    for (const auto& [clip, line] : lines) {
        if (!(line->weight > 0.01f))
            continue;
        const float w = line->weight / sum;
        const float angle = clip->turn * line->time / clip->duration;
        x += w * clip->rootSpeed * line->time;
        qz += w * std::sin(angle / 2);
        qw += w * std::cos(angle / 2);
    }
    const float angle = 2 * std::atan2(qz, qw);
    return D3DXVECTOR3(offset.x + x + std::cos(angle), offset.y + 1 + std::sin(angle), offset.z);
}

TEST_F(SkeletalCharacterTest, blendingBetweenTwoClipsIsContinuousAndMatchesTheReference) {
    const auto hero = load();
    const D3DXVECTOR3 offset(10.0f, 0.0f, 5.0f);
    hero->setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, offset.x, offset.y, offset.z, 1));
    hero->update(0.3f);
    hero->blendToAnimation(0.4f, 1);
    D3DXVECTOR3 previous = referenceHead({{&walk, &hero->getLine(0)}}, offset);
    // Through the whole blend and on, short of the run clip's loop (its root jumps back then).
    for (int step = 1; step <= 9; ++step) {
        hero->update(0.05f);
        ASSERT_TRUE(hero->updatePose());
        const D3DXVECTOR3 expected =
            referenceHead({{&walk, &hero->getLine(0)}, {&run, &hero->getLine(1)}}, offset);
        const D3DXVECTOR3 head = bonePosition(*hero, 2);
        const float t = 0.05f * static_cast<float>(step);
        EXPECT_NEAR(hero->getLine(1).weight, std::min(1.0f, t / 0.4f), 1e-5f) << t;
        EXPECT_NEAR(head.x, expected.x, 5e-3f) << t;
        EXPECT_NEAR(head.y, expected.y, 5e-3f) << t;
        EXPECT_NEAR(head.z, expected.z, 1e-5f) << t;
        // No jump: a 0.05 s step moves the head by less than the fastest clip's root does.
        EXPECT_LT(std::hypot(head.x - previous.x, head.y - previous.y), 0.3f + 0.15f) << t;
        previous = head;
    }
}

TEST_F(SkeletalCharacterTest, twoActiveLinesBlendByTheirNormalisedWeights) {
    const auto hero = load();
    hero->getLine(0).weight = 0.3f;
    hero->getLine(1).weight = 0.1f;
    hero->getLine(0).time = 0.5f;  // walk: root at 1
    hero->getLine(1).time = 0.25f; // run: root at 1.5
    hero->update(0.0f);
    ASSERT_TRUE(hero->updatePose());
    EXPECT_NEAR(bonePosition(*hero, 0).x, 0.75f * 1.0f + 0.25f * 1.5f, 1e-5f);
}

// A clip made for another rig (a mod's): one with more tracks than the skeleton has joints
// leaves its line in the rest pose with a line naming it, and the joints a shorter clip has
// no track for keep their rest pose; neither stops the game at its first pose.
TEST_F(SkeletalCharacterTest, aClipOfAnotherRigKeepsTheJointsItDoesNotFitAtRest) {
    // Joints 4 and 5 lie in the skeleton's second entry of four, beyond the hero clip's tracks.
    const std::vector<RigJoint> armed = {{"root", -1, 0, 0, 0}, {"spine", 0, 0, 1, 0}, {"head", 1, 1, 0, 0},
                                         {"arm", 1, 0, 0, 0},   {"hand", 3, 0, 0, 1},  {"finger", 4, 0, 0, 1}};
    std::vector<RigJoint> large = armed;
    for (int j = 6; j < 9; ++j)
        large.push_back({"extra" + std::to_string(j), 5, 0, 0, 1});
    testsupport::writeSkeleton("anim/armed.skel", armed);
    testsupport::writeClip("anim/large.anim", large, {"large", 1.0f, 2.0f, pi / 2});
    struct Case {
        const char* clip;
        const char* logged; // nullptr: no line
        std::vector<D3DXVECTOR3> bones;
    } cases[] = {
        // The hero's clip has three tracks: the arm (lane 3 of the first entry) is at its
        // parent, the hand and the finger keep their rest offsets.
        {"anim/hero_walk.anim", nullptr, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}}},
        {"anim/large.anim",
         "Animation [anim/large.anim] has 9 tracks, more than the 6 joints of its skeleton: the line keeps "
         "the rest pose",
         {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 2}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(openLogFile());
        testsupport::writeFile("anim/armed.xml", std::string("<skeleton>anim/armed.skel</skeleton><prefab>p.prefab"
                                                             "</prefab><animations><animation name='a' file='") +
                                                     c.clip + "'/></animations>");
        const auto armedOne = load("anim/armed.xml");
        ASSERT_TRUE(armedOne) << c.clip;
        if (c.logged)
            EXPECT_TRUE(testsupport::logHas(c.logged)) << c.clip;
        else
            EXPECT_FALSE(testsupport::logContains("tracks, more than")) << c.clip;
        // At the clip's start: the root has not moved and the spine has not turned.
        armedOne->update(0.0f);
        ASSERT_TRUE(armedOne->updatePose()) << c.clip;
        for (int bone = 0; bone < 6; ++bone) {
            const D3DXVECTOR3 at = bonePosition(*armedOne, bone);
            EXPECT_NEAR(at.x, c.bones[bone].x, 1e-4f) << c.clip << " bone " << bone;
            EXPECT_NEAR(at.y, c.bones[bone].y, 1e-4f) << c.clip << " bone " << bone;
            EXPECT_NEAR(at.z, c.bones[bone].z, 1e-4f) << c.clip << " bone " << bone;
        }
        AnimationManager::getInstance()->removeCharacter(armedOne);
    }
}

TEST_F(SkeletalCharacterTest, modelsAreAttachedByNameAndDrawnWhenInView) {
    const auto hero = load();
    hero->attachModel("hat", L"people/hat.prefab");
    hero->attachModel("hat", L"people/cap.prefab");
    hero->attachModel("axe", L"tools/axe.prefab");
    ASSERT_EQ(hero->getModelsCount(), 3);
    EXPECT_EQ(hero->getModels()[1].second->prefabName, L"people/hero.prefab") << "axe, body, hat";
    EXPECT_EQ(hero->getModels()[2].second->prefabName, L"people/cap.prefab");
    EXPECT_EQ(hero->getFirstModelMesh().get(), hero->getModels()[0].second->lods[0].lodMesh.get());

    Camera camera;
    camera.lookAt(D3DXVECTOR3(0, 2, -10), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0)).setPerspective(60, 1, 0.1f);
    camera.updateMatrices();
    hero->boneTexelStart = 44;
    std::vector<SkeletalCharacter::DrawEntry> draws;
    hero->collectDraws(draws, camera);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].second, 44);
    hero->setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -50, 1));
    draws.clear();
    hero->collectDraws(draws, camera);
    EXPECT_TRUE(draws.empty()) << "behind the camera";

    hero->removeModel("hat");
    EXPECT_EQ(hero->getModelsCount(), 2);
    hero->removeAllModels();
    EXPECT_EQ(hero->getModelsCount(), 0);
    EXPECT_STOPS_LOGGING(hero->getFirstModelMesh(), "Incorrect index");
}

TEST_F(SkeletalCharacterTest, misuseStopsWithItsMessage) {
    const auto hero = load();
    EXPECT_STOPS_LOGGING(hero->updatePose(), "No update");
    EXPECT_STOPS_LOGGING(hero->getAnimationIndex("swim"), "No animation named [swim, prefab: people/hero.prefab]");
    hero->blendToAnimation(0.1f, 3);
    EXPECT_STOPS_LOGGING(hero->update(0.1f), "Animation index [3 of 3, prefab: people/hero.prefab] NOT VALID!");
    EXPECT_STOPS_LOGGING(hero->getBoneTransform("tail"), "Bone [tail] NOT FOUND in skeleton! getBoneTransform FAILED!");
    EXPECT_STOPS_LOGGING(hero->addAnimation("swim", L"anim/none.anim"), "Load animation from file [anim/none.anim] FAILED!");
}

TEST_F(SkeletalCharacterTest, theManagerLoadsEachArchiveOnceAndRetriesFailures) {
    AnimationManager* manager = AnimationManager::getInstance();
    const auto first = manager->getSkeleton(L"Anim\\Hero.skel");
    ASSERT_TRUE(first);
    EXPECT_EQ(manager->getSkeleton(L"anim/hero.skel"), first);
    std::filesystem::remove("anim/hero.skel");
    EXPECT_EQ(manager->getSkeleton(L"ANIM/HERO.SKEL"), first);

    EXPECT_FALSE(manager->getSkeleton(L"anim/later.skel"));
    EXPECT_TRUE(testsupport::logHas("Failed to open skeleton file anim/later.skel."));
    EXPECT_TRUE(testsupport::logHas("Loading skeleton [anim/later.skel] FAILED!"));
    testsupport::writeSkeleton("anim/later.skel", rig);
    EXPECT_TRUE(manager->getSkeleton(L"anim/later.skel"));

    EXPECT_FALSE(manager->getSkeleton(L"anim/hero_walk.anim"));
    EXPECT_TRUE(testsupport::logHas("Failed to load skeleton instance from file anim/hero_walk.anim."));
    EXPECT_FALSE(manager->getAnimation(L"anim/later.skel"));
    EXPECT_TRUE(testsupport::logHas("Failed to load animation instance from file anim/later.skel."));
    EXPECT_EQ(manager->getAnimation(L"anim\\HERO_walk.anim"), manager->getAnimation(L"anim/hero_walk.anim"));
}

TEST_F(SkeletalCharacterTest, visibleAndAlwaysPosedCharactersArePosedByTheJobs) {
    AnimationManager* manager = AnimationManager::getInstance();
    std::vector<std::shared_ptr<SkeletalCharacter>> heroes;
    // Two in front of both cameras, two far off to the side.
    const float places[][2] = {{0.0f, 0.0f}, {500.0f, 0.0f}, {500.0f, 0.0f}, {0.0f, 3.0f}};
    for (const auto& at : places) {
        heroes.push_back(load());
        heroes.back()->setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, at[0], 0, at[1], 1));
        heroes.back()->update(0.5f);
    }
    heroes[2]->alwaysPose = true;
    Camera front, none;
    front.lookAt(D3DXVECTOR3(0, 2, -10), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0)).setPerspective(60, 1, 0.1f);
    front.updateMatrices();
    none.lookAt(D3DXVECTOR3(0, 2, 500), D3DXVECTOR3(0, 2, 600), D3DXVECTOR3(0, 1, 0)).setPerspective(60, 1, 0.1f);
    none.updateMatrices();
    Camera back;
    back.lookAt(D3DXVECTOR3(0, 2, 10), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0)).setPerspective(60, 1, 0.1f);
    back.updateMatrices();
    manager->setViewerPosition(D3DXVECTOR3(0, 2, -10));
    manager->computeVisibility({&none, &front, &back});
    EXPECT_EQ(manager->visibilityMask(0), 6u);
    EXPECT_EQ(manager->visibilityMask(1), 0u);
    EXPECT_EQ(manager->visibilityMask(2), 0u);
    EXPECT_EQ(manager->visibilityMask(3), 6u);

    for (const auto& job : manager->makeUpdateJobs(0.016f, 3))
        job->execute();
    // Posed: walk at 0.5 s puts the root 1 along x; never posed stays at the identity.
    const float posedX[] = {1.0f, 0.0f, 501.0f, 1.0f};
    for (size_t i = 0; i < heroes.size(); ++i)
        EXPECT_NEAR(bonePosition(*heroes[i], 0).x, posedX[i], 1e-5f) << i;

    manager->removeCharacter(heroes[1]);
    manager->removeCharacter(heroes[1]);
    EXPECT_EQ(manager->characterCount(), 3u);
    manager->computeVisibility({&front});
    EXPECT_EQ(manager->visibilityMask(2), 1u) << "the others keep their order";
}

TEST_F(SkeletalCharacterTest, fewerPosesThanAGrainRunOnTheCallerAndManySplitOverTheWorkers) {
    AnimationManager* manager = AnimationManager::getInstance();
    TaskManager* tasks = TaskManager::getInstance();
    const size_t grain = AnimationManager::poseGrain;
    std::vector<std::shared_ptr<SkeletalCharacter>> heroes;
    const auto addHeroes = [&](size_t count, bool posed) {
        for (size_t i = 0; i < count; ++i) {
            heroes.push_back(load());
            heroes.back()->alwaysPose = posed;
            heroes.back()->update(0.5f);
        }
    };
    // Less than a grain to pose among more characters than a grain: no camera sees them.
    addHeroes(grain - 1, true);
    addHeroes(grain + 4, false);
    const struct Pass {
        size_t heroes;
        size_t jobs;
        uint32_t workerJobs;
    } passes[] = {{2 * grain + 3, 1, 0},
                  {grain * (tasks->workerCount + 1) + 4, tasks->workerCount, tasks->workerCount}};
    for (const Pass& pass : passes) {
        if (heroes.size() < pass.heroes)
            addHeroes(pass.heroes - heroes.size(), true);
        manager->computeVisibility({});
        // Nothing left to take: from now on only the posing jobs reach the workers.
        ASSERT_EQ(tasks->taskCount(), 0u);
        const uint32_t taken = testsupport::jobsTakenByWorkers();
        const std::vector<std::shared_ptr<AsyncJob>> jobs = manager->updateSkeletons(0.016f);
        ASSERT_EQ(jobs.size(), pass.jobs) << pass.heroes << " characters";
        for (const auto& job : jobs)
            job->wait();
        EXPECT_EQ(testsupport::jobsTakenByWorkers() - taken, pass.workerJobs) << pass.heroes << " characters";
        // Posed: walk at 0.5 s puts the root 1 along x; never posed stays at the identity.
        for (size_t i = 0; i < heroes.size(); ++i)
            EXPECT_NEAR(bonePosition(*heroes[i], 0).x, heroes[i]->alwaysPose ? 1.0f : 0.0f, 1e-5f)
                << pass.heroes << " characters, character " << i;
    }
}

// Drawing needs the device: a fresh graphics object per test.
class CharacterDraw : public rendertest::RenderTest {
protected:
    void SetUp() override {
        rendertest::RenderTest::SetUp();
        testsupport::writeCharacter("hero", "people/hero.prefab", rig, {walk});
    }
    void TearDown() override {
        AnimationManager::destroyInstance();
        rendertest::RenderTest::TearDown();
    }
    testsupport::CodeMadePrefabs prefabs;
};

TEST_F(CharacterDraw, aCharacterWhoseModelsWereRemovedDrawsNothing) {
    device()->init();
    std::unique_ptr<SkeletalCharacter> made = loadCharFromConfig(L"anim/hero.xml");
    ASSERT_TRUE(made);
    const std::shared_ptr<SkeletalCharacter> hero = AnimationManager::getInstance()->createCharacter(made.release());
    hero->update(0.0f);
    ASSERT_TRUE(hero->updatePose());
    Camera camera;
    camera.lookAt(D3DXVECTOR3(0, 2, -10), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0)).setPerspective(60, 1, 0.1f);
    // The selected citizen is drawn directly, whatever a script did to its models.
    hero->removeAllModels();
    device()->resetDrawCalls();
    AnimationManager::getInstance()->renderCharacters(device().get(), camera, {hero});
    EXPECT_EQ(device()->getDrawCalls(), 0);
    EXPECT_EQ(hero->boneTexelStart, 0);
}

TEST(AnimationManagerSizes, bonesLinesTexturesAndStartIndexBuffers) {
    struct Lines {
        std::vector<int> joints;
        int32_t lines, height;
    } lines[] = {{{}, 1, 1}, {{255}, 1, 1}, {{200, 56}, 2, 2}, {{256}, 2, 2}, {{256, 256}, 3, 4}, {{40, 40, 40}, 1, 1}};
    for (const Lines& c : lines) {
        EXPECT_EQ(AnimationManager::countBonesLines(c.joints), c.lines);
        EXPECT_EQ(AnimationManager::bonesTextureHeight(c.lines), c.height);
    }
    EXPECT_EQ(AnimationManager::bonesTextureHeight(2048), 2048);
    EXPECT_EQ(AnimationManager::bonesTextureHeight(2049), 0);
    const uint32_t instances[][2] = {{1, 4}, {63, 252}, {64, 288}, {72, 320}};
    for (const auto& c : instances)
        EXPECT_EQ(AnimationManager::startIndexEntries(c[0]) * 4, c[1]) << c[0];
}

TEST(AnimationManagerSizes, bonesFollowOneAnotherAndWrapAtTheEndOfALine) {
    // Rows padded beyond the line's 16 KiB, as a mapped texture's pitch may be.
    constexpr size_t rowPitch = 1024 * 16 + 256;
    std::vector<uint8_t> texels(rowPitch * 4, 0);
    const int counts[] = {200, 100, 3, 469};
    std::vector<std::vector<ozz::math::Float4x4>> characters;
    float tag = 1;
    for (int count : counts) {
        characters.emplace_back(static_cast<size_t>(count));
        for (ozz::math::Float4x4& bone : characters.back()) {
            for (auto& column : bone.cols)
                for (float& value : column)
                    value = tag;
            tag += 1;
        }
    }
    int32_t line = 0, column = 0;
    std::vector<int32_t> starts;
    for (const auto& bones : characters) {
        starts.push_back(line * AnimationManager::bonesTextureWidth + column);
        AnimationManager::copyBones(texels.data(), rowPitch, line, column, bones.data(), static_cast<int>(bones.size()));
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 800, 1200, 1212}));
    // 772 bones in all: three full lines and 4 bones of the fourth.
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 16);
    for (size_t c = 0; c < characters.size(); ++c)
        for (size_t b = 0; b < characters[c].size(); ++b) {
            const size_t texel = static_cast<size_t>(starts[c]) + 4 * b;
            const uint8_t* at = texels.data() + texel / 1024 * rowPitch + texel % 1024 * 16;
            ASSERT_EQ(std::memcmp(at, &characters[c][b], sizeof(ozz::math::Float4x4)), 0) << c << ": " << b;
        }
    for (size_t row = 0; row < 3; ++row)
        for (size_t k = 1024 * 16; k < rowPitch; ++k)
            ASSERT_EQ(texels[row * rowPitch + k], 0) << "the padding stays untouched";
}

} // namespace
