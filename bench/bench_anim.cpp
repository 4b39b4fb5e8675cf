// Posing and bone upload of 1,000 characters of 40 joints, each blending two animation lines:
// "PoseCharacters" runs N of the animation manager's posing jobs on the task manager's workers
// (one per hardware thread) and then copies every character's bones into bones-texture rows laid out as the
// drawing maps them (1024 texels of 16 bytes a line, the row pitch padded to 256 bytes);
// the GPU transfer itself is not part of it. The characters' `update` runs untimed.
#include "bench/BenchWorkFolder.h"
#include "tests/support/AnimFixtures.h"

#include <engine/core/Log.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/jobs/TaskManager.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/SkeletalCharacter.h>
#include <engine/scene/TriMesh.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int characterCount = 1000;
constexpr int jointCount = 40;

struct Crowd {
    std::vector<std::shared_ptr<QNL::SkeletalCharacter>> characters;
    std::vector<uint8_t> bonesTexture;
    size_t rowPitch = 1024 * 16;

    Crowd() {
        benchfolder::enter("bench_anim");
        QNL::openLogFile();
        std::vector<testsupport::RigJoint> joints;
        for (int j = 0; j < jointCount; ++j)
            joints.push_back({"j" + std::to_string(j), static_cast<int16_t>(j ? (j - 1) / 2 : -1), 0.0f, 0.2f, 0.1f});
        testsupport::writeCharacter("crowd", "crowd.prefab", joints,
                                    {{"walk", 1.0f, 1.5f, 0.6f}, {"run", 0.6f, 4.0f, -0.4f}});
        QNL::PrefabManager::getInstance()->setMeshMaker([](const std::wstring& name) {
            QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
            mesh->setName(name);
            mesh->setBounds(D3DXVECTOR3(-1, 0, -1), D3DXVECTOR3(1, 2, 1));
            mesh->sphereRadius = 1.5f;
            return mesh;
        });
        for (int i = 0; i < characterCount; ++i) {
            characters.push_back(QNL::AnimationManager::getInstance()->createCharacter(
                QNL::loadCharFromConfig(L"anim/crowd.xml").release()));
            characters.back()->alwaysPose = true;
            characters.back()->setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i % 40), 0, float(i / 40), 1));
            characters.back()->blendToAnimation(5.0f, 1);
            characters.back()->getLine(1).time = 0.01f * static_cast<float>(i % 50);
        }
        rowPitch = (rowPitch + 255) / 256 * 256;
        // 40,000 bones fill 157 lines of 256: a texture of height 256.
        bonesTexture.assign(rowPitch * 256, 0);
        QNL::AnimationManager::getInstance()->computeVisibility({});
    }

    // The characters' `update`, untimed; keeps both lines active (about half-way through a
    // long blend) and moving.
    void advance(benchmark::State& state) {
        state.PauseTiming();
        for (const auto& character : characters) {
            character->getLine(0).weight = 0.5f;
            character->getLine(1).weight = 0.5f;
            character->update(0.016f);
        }
        state.ResumeTiming();
    }

    void upload() {
        int32_t line = 0, column = 0;
        for (size_t i = 0; i < characters.size(); ++i) {
            const auto& character = characters[i];
            if (i + 1 < characters.size())
                characters[i + 1]->prefetchBones();
            character->snapshotBones();
            QNL::AnimationManager::copyBones(bonesTexture.data(), rowPitch, line, column, character->getRenderBones(),
                                             character->getBonesCount());
        }
    }
};

Crowd& crowd() {
    static Crowd* made = new Crowd();
    return *made;
}

void PoseCharacters(benchmark::State& state) {
    Crowd& c = crowd();
    QNL::TaskManager* tasks = QNL::TaskManager::getInstance();
    const unsigned jobs = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        c.advance(state);
        auto posing = QNL::AnimationManager::getInstance()->makeUpdateJobs(0.016f, jobs);
        tasks->addTasks(posing);
        for (const auto& job : posing)
            job->wait();
        c.upload();
    }
    state.counters["characters"] = characterCount;
}

// The same posing on the calling thread alone: the work itself, without the workers'
// scheduling, so that changes to it show on a busy machine too. With an argument of 1 the
// upload follows; with 0 a character's share of the posing alone gives the posing jobs' grain
// (AnimationManager::poseGrain).
void PoseCharactersOnOneThread(benchmark::State& state) {
    Crowd& c = crowd();
    const bool upload = state.range(0) != 0;
    for (auto _ : state) {
        c.advance(state);
        for (const auto& character : c.characters)
            character->updatePose();
        if (upload)
            c.upload();
    }
    state.counters["characters"] = characterCount;
}

} // namespace

BENCHMARK(PoseCharactersOnOneThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PoseCharacters)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
