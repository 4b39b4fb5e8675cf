// The grass pass's block height ranges beside the step's height edits.
#include "tests/game/render/FlatLandFixture.h"

#include <game/render/Landscape.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

using GrassRangesBesideHeightEdits = flatland::FlatLandTest;

// The frame's grass pass works a block's range out under the edit lock while the step raises
// and lowers the land by each of the three edits: every range it reads is one the land had
// (1 or 2 here), and under ThreadSanitizer the edits' marking of the ranges does not race it.
TEST_F(GrassRangesBesideHeightEdits, theGrassPassReadsWholeRangesWhileTheStepEditsTheLand) {
    Landscape& land = makeLand();
    std::atomic<bool> edited{false};
    std::thread step([&] {
        for (int i = 0; i < 60; ++i) {
            const float h = i % 2 ? 1.0f : 2.0f;
            switch (i % 3) {
            case 0:
                land.extrudeRect(0, 0, 31, 31, i % 2 ? -1.0f : 1.0f, 1.0f, 2.0f);
                break;
            case 1:
                land.setHeightRect(0, 0, 31, 31, std::vector<float>(32 * 32, h));
                break;
            default:
                for (int z = 0; z < 32; ++z)
                    for (int x = 0; x < 32; ++x)
                        land.setCellHeight(x, z, h);
            }
        }
        edited = true;
    });
    int reads = 0;
    while (!edited || reads == 0) {
        const std::unique_lock<std::mutex> edits = land.lockEdits();
        for (int block = 0; block < 2; ++block) {
            HeightRange& range = land.blockHeightRanges[size_t(block)];
            if (range.minHeight == Landscape::largestFloat)
                land.updateBlockHeightRange(block, 0);
            ASSERT_GE(range.minHeight, 1.0f);
            ASSERT_LE(range.maxHeight, 2.0f);
            ++reads;
        }
    }
    step.join();
}

} // namespace
