// A sweep on another thread compacts the texture registry while a load scans it for the
// texture it asks for: the scan must still find the registered one and never load a second.
#include "../RenderTestSupport.h"

#include <engine/render/Texture.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// Unused textures registered before the asked one: the sweep drops them all, moving the
// asked one down past the scan's index.
constexpr int scanJunk = 2000;
constexpr int scanRounds = 8;

class RegistryScanThreadsTest : public rendertest::RenderTest {};

TEST_F(RegistryScanThreadsTest, ASweepBesideALoadNeverMakesItLoadTheTextureAgain) {
    QNL::Graphics& g = graphics();
    for (int round = 0; round < scanRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string file = "scantex/t" + std::to_string(round) + ".dds";
        testsupport::writeFile(file, rendertest::makeDds(4, 4, 1, "DXT1"));
        const std::wstring name(file.begin(), file.end());
        for (int i = 0; i < scanJunk; ++i)
            g.CreateRenderTarget(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM);
        const QNL::RefPtr<QNL::Texture> kept = g.LoadTexture(name, false);
        ASSERT_TRUE(kept);
        std::atomic<bool> running{false}, asked{false};
        std::thread sweeper([&g, &running, &asked] {
            running = true;
            // The load holds its mutex while it scans: sweep once it has begun.
            while (!asked.load() && g.textureLoadMutex.try_lock()) {
                g.textureLoadMutex.unlock();
                std::this_thread::yield();
            }
            g.textures.freeUnused();
        });
        while (!running.load())
            std::this_thread::yield();
        const QNL::RefPtr<QNL::Texture> again = g.LoadTexture(name, false);
        asked = true;
        sweeper.join();
        EXPECT_EQ(again, kept);
    }
    EXPECT_EQ(rendertest::logCount("LoadTexture [scantex/t0.dds]"), 1);
}

} // namespace
