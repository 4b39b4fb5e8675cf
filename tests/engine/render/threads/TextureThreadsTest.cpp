// Loader threads make textures and buffers while the main thread draws frames; run under
// ThreadSanitizer with the jobs tests.
#include "../RenderTestSupport.h"

#include <engine/render/DynamicVBPool.h>
#include <engine/render/Texture.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int texthreadsFiles = 40;

std::wstring texthreadsName(const std::string& folder, int i) {
    const std::string name = folder + "/t" + std::to_string(i) + ".dds";
    return std::wstring(name.begin(), name.end());
}

void texthreadsMount(const std::string& folder) {
    std::vector<plat::testing::vfs::PackEntry> entries;
    for (int i = 0; i < texthreadsFiles; ++i)
        entries.push_back({"t" + std::to_string(i) + ".dds", rendertest::makeDds(16, 16, 2, i % 2 ? "DXT1" : "DXT5")});
    const std::string pack = folder + ".pak";
    plat::testing::vfs::writePack(pack, entries);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(std::wstring(pack.begin(), pack.end()),
                                      std::wstring(folder.begin(), folder.end()), checksum),
              TROVE_OK);
}

class TextureThreadsTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        // Pack reads convert time stamps. With TZ unset, glibc's tzset frees and copies its
        // saved zone name on every call, under a lock ThreadSanitizer cannot see; naming the
        // default zone (the same local time) lets it keep the name after the first call.
        setenv("TZ", ":/etc/localtime", 0);
        tzset();
        rendertest::RenderTest::SetUp();
        openWindow(64, 64);
        view_ = graphics().createView(window, 64, 64);
        ASSERT_TRUE(view_);
    }
    void TearDown() override {
        view_.reset();
        rendertest::RenderTest::TearDown();
    }

    // One frame: clear, bind the views of the textures that are ready, present.
    void drawFrame(const std::vector<QNL::RefPtr<QNL::Texture>>& textures) {
        ID3D11DeviceContext* context = device()->getContext();
        const float colour[4] = {0.1f, 0.2f, 0.3f, 1.0f};
        context->ClearRenderTargetView(view_->backBufferView(), colour);
        std::vector<ID3D11ShaderResourceView*> views;
        for (const QNL::RefPtr<QNL::Texture>& texture : textures)
            if (texture && texture->isLoaded() && views.size() < 16)
                views.push_back(texture->getShaderView());
        if (!views.empty())
            context->PSSetShaderResources(0, static_cast<UINT>(views.size()), views.data());
        view_->present(0);
        ID3D11ShaderResourceView* none[16] = {};
        context->PSSetShaderResources(0, 16, none);
    }

    QNL::RefPtr<QNL::RenderView> view_;
};

TEST_F(TextureThreadsTest, LevelThreadsLoadWhileTheMainThreadDraws) {
    texthreadsMount("thrtex");
    QNL::Graphics& g = graphics();
    const size_t registeredBefore = g.textures.count(); // the view's own depth-stencil
    std::vector<QNL::RefPtr<QNL::Texture>> seen[2];
    std::atomic<int> done{0};
    std::vector<std::thread> levels;
    for (int t = 0; t < 2; ++t) {
        levels.emplace_back([&g, &seen, &done, t] {
            QNL::DynamicVBPool pool("level pool " + std::to_string(t));
            // Both threads ask for every file, in opposite orders, one synchronously.
            for (int k = 0; k < texthreadsFiles; ++k) {
                const int i = t == 0 ? k : texthreadsFiles - 1 - k;
                seen[t].push_back(g.LoadTexture(texthreadsName("thrtex", i), t == 0));
                QNL::RefPtr<QNL::DataBuffer> buffer = pool.allocate(16 + k, 32);
                pool.release(buffer);
            }
            ++done;
        });
    }
    std::vector<QNL::RefPtr<QNL::Texture>> drawn;
    while (done.load() < 2) {
        drawn.clear();
        for (int i = 0; i < texthreadsFiles; ++i)
            drawn.push_back(g.findTexture(texthreadsName("thrtex", i)));
        drawFrame(drawn);
    }
    for (std::thread& level : levels)
        level.join();
    ASSERT_EQ(seen[0].size(), size_t(texthreadsFiles));
    for (int i = 0; i < texthreadsFiles; ++i) {
        SCOPED_TRACE(i);
        const QNL::RefPtr<QNL::Texture>& texture = seen[0][i];
        EXPECT_EQ(texture, seen[1][texthreadsFiles - 1 - i]);
        // Views wait only until the job starts: wait for its end.
        while (texture->getState() != QNL::TextureReady && texture->getState() != QNL::TextureFailed)
            drawFrame(seen[0]);
        EXPECT_TRUE(texture->getShaderView());
        EXPECT_TRUE(texture->isLoaded());
    }
    EXPECT_EQ(g.textures.count(), registeredBefore + texthreadsFiles);
    drawFrame(seen[0]);
}

TEST_F(TextureThreadsTest, SweepsBetweenFramesNeverTakeATextureFromItsJob) {
    texthreadsMount("swptex");
    QNL::Graphics& g = graphics();
    const int liveBefore = QNL::Texture::liveCount();
    const size_t registeredBefore = g.textures.count();
    std::atomic<bool> finished{false};
    std::thread level([&g, &finished] {
        for (int i = 0; i < texthreadsFiles; ++i)
            g.LoadTexture(texthreadsName("swptex", i), true); // dropped at once
        finished = true;
    });
    // Each texture goes with the sweep after its job has run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished.load() || g.textures.count() > registeredBefore) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        g.FreeUnusedResources();
        drawFrame({});
    }
    level.join();
    EXPECT_EQ(QNL::Texture::liveCount(), liveBefore);
}

} // namespace
