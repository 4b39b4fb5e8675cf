// A sweep on another thread compacts a registry while a load scans it for the resource it
// asks for: the scan must still find the registered one and never load a second.
#include "../RenderTestSupport.h"

#include <engine/material/Material.h>
#include <engine/render/Texture.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

// Unused entries registered before the asked one: the sweep drops them all, moving the
// asked one down past the scan's index.
constexpr int scanJunk = 2000;
constexpr int scanRounds = 8;

std::wstring scanName(const char* stem, int i) {
    const std::string name = std::string("scanreg/") + stem + std::to_string(i);
    return std::wstring(name.begin(), name.end());
}

class RegistryScanThreadsTest : public rendertest::RenderTest {};

TEST_F(RegistryScanThreadsTest, ASweepBesideALoadNeverMakesItLoadTheResourceAgain) {
    struct Case {
        const char* name;
        std::function<void(QNL::Graphics&, int)> junk;
        // The asked resource of a round: the same one on every call.
        std::function<QNL::RefPtr<QNL::Resource>(QNL::Graphics&, int)> ask;
    };
    const Case cases[] = {
        {"texture", [](QNL::Graphics& g, int) { g.CreateRenderTarget(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM); },
         [](QNL::Graphics& g, int round) {
             return QNL::RefPtr<QNL::Resource>(g.LoadTexture(scanName("t", round) + L".dds", false));
         }},
        // Missing files: registered materials that draw nothing.
        {"material", [](QNL::Graphics& g, int i) { g.LoadMaterial(0, false, scanName("junk", i) + L".mtl"); },
         [](QNL::Graphics& g, int round) {
             return QNL::RefPtr<QNL::Resource>(g.LoadMaterial(0, false, scanName("m", round) + L".mtl"));
         }},
    };
    for (int round = 0; round < scanRounds; ++round)
        testsupport::writeFile("scanreg/t" + std::to_string(round) + ".dds", rendertest::makeDds(4, 4, 1, "DXT1"));
    QNL::Graphics& g = graphics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < scanRounds; ++round) {
            SCOPED_TRACE(round);
            for (int i = 0; i < scanJunk; ++i)
                c.junk(g, i);
            const QNL::RefPtr<QNL::Resource> kept = c.ask(g, round);
            ASSERT_TRUE(kept);
            std::atomic<bool> running{false}, go{false};
            std::thread sweeper([&g, &running, &go] {
                running = true;
                while (!go.load())
                    std::this_thread::yield();
                // The sweep's first log line lets the scan begin.
                g.FreeUnusedResources();
            });
            while (!running.load())
                std::this_thread::yield();
            go = true;
            const QNL::RefPtr<QNL::Resource> again = c.ask(g, round);
            sweeper.join();
            EXPECT_EQ(again, kept);
        }
    }
}

} // namespace
