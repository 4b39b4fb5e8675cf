// The animation manager's clip cache and a character's models from several threads at once,
// and the posing jobs sharing one list.
#include "tests/support/AnimFixtures.h"
#include "tests/support/ScenePrefabs.h"

#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

const std::vector<testsupport::RigJoint> rig = {{"root"}, {"spine", 0, 0, 1, 0}, {"head", 1, 1, 0, 0}};

class AnimationThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(openLogFile());
        std::vector<testsupport::RigClip> clips;
        for (int c = 0; c < 8; ++c)
            clips.push_back({"c" + std::to_string(c), 1.0f, float(c), 0.5f});
        testsupport::writeCharacter("crowd", "people/crowd.prefab", rig, clips);
        // Made before the threads start: the singleton's first use takes no lock.
        AnimationManager::getInstance();
    }
    void TearDown() override { AnimationManager::destroyInstance(); }

    testsupport::CodeMadePrefabs prefabs;
};

TEST_F(AnimationThreadsTest, clipsAskedForFromManyThreadsAreLoadedOnce) {
    constexpr int threads = 6;
    std::vector<std::vector<const ozz::animation::Animation*>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (int c = 0; c < 8; ++c)
                    seen[t].push_back(AnimationManager::getInstance()
                                          ->getAnimation(L"anim/crowd_c" + std::to_wstring(c) + L".anim")
                                          .get());
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 0; t < threads; ++t)
        for (size_t i = 0; i < seen[t].size(); ++i) {
            ASSERT_NE(seen[t][i], nullptr);
            EXPECT_EQ(seen[t][i], seen[0][i % 8]) << "one clip per file";
        }
}

TEST_F(AnimationThreadsTest, modelsChangeWhileOthersCountAndCollectThem) {
    std::shared_ptr<SkeletalCharacter> hero(loadCharFromConfig(L"anim/crowd.xml"));
    ASSERT_TRUE(hero);
    Camera camera;
    camera.lookAt(D3DXVECTOR3(0, 2, -10), D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 1, 0)).setPerspective(60, 1, 0.1f);
    camera.updateMatrices();
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 300; ++i) {
            hero->attachModel("hat" + std::to_string(i % 5), L"people/hat.prefab");
            if (i % 7 == 0)
                hero->removeModel("hat" + std::to_string(i % 5));
        }
        done = true;
    });
    // Every listing holds the body, whatever the other thread is doing.
    bool bodyAlways = true;
    do {
        std::vector<SkeletalCharacter::DrawEntry> draws;
        hero->collectDraws(draws, camera);
        const auto models = hero->getModels();
        bodyAlways = bodyAlways && !draws.empty() &&
                     std::any_of(models.begin(), models.end(), [](const auto& m) { return m.first == "body"; });
    } while (!done);
    changer.join();
    EXPECT_TRUE(bodyAlways);
    EXPECT_LE(hero->getModelsCount(), 6);
}

TEST_F(AnimationThreadsTest, posingJobsPoseEachCharacterOnce) {
    AnimationManager* manager = AnimationManager::getInstance();
    std::vector<std::shared_ptr<SkeletalCharacter>> crowd;
    for (int i = 0; i < 64; ++i) {
        crowd.push_back(manager->createCharacter(loadCharFromConfig(L"anim/crowd.xml").release()));
        crowd.back()->alwaysPose = true;
        crowd.back()->blendToAnimation(0.0f, static_cast<uint32_t>(i % 8));
        crowd.back()->update(0.25f);
    }
    manager->computeVisibility({});
    std::vector<std::thread> workers;
    for (const auto& job : manager->makeUpdateJobs(0.016f, 4))
        workers.emplace_back([job] { job->execute(); });
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < 64; ++i) {
        const D3DXMATRIX root = crowd[static_cast<size_t>(i)]->getBoneTransformByIndex(0);
        EXPECT_NEAR(root._41, 0.25f * static_cast<float>(i % 8), 1e-5f) << i;
    }
}

} // namespace
