#include "RenderTestSupport.h"
#include "tests/support/DamagedPacks.h"

#include <engine/jobs/AsyncJob.h>
#include <engine/render/RenderView.h>
#include <engine/render/Texture.h>

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using rendertest::logHas;
using rendertest::makeDds;

// A 2x2 RGBA image: red, green / blue, half-transparent white.
const std::string texloadPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06\x00"
    "\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x13\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x0c\x81\x34\x08\x34"
    "\x00\x00\x49\x49\x09\x78\x28\xa0\xdb\x77\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    76);

// Mounts a pack of the entries over folder (a folder name no other test uses).
void texloadMount(const std::string& folder, const std::vector<plat::testing::vfs::PackEntry>& entries) {
    const std::string pack = folder + ".pak";
    plat::testing::vfs::writePack(pack, entries);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(std::wstring(pack.begin(), pack.end()),
                                      std::wstring(folder.begin(), folder.end()), checksum),
              TROVE_OK);
}

// Waits until the texture's load has ended, ready or failed (a reload passes through
// "released").
void texloadSettle(const QNL::Texture& texture) {
    while (texture.getState() == QNL::TextureLoading || texture.getState() == QNL::TextureReleased)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A job that holds a "TexLoader" thread until it is let go.
class TexloadBlocker : public QNL::AsyncJob {
public:
    TexloadBlocker(std::atomic<int>& started, std::shared_future<void> go)
        : AsyncJob("blocker"), started_(started), go_(std::move(go)) {}
    void Run() override {
        ++started_;
        go_.wait();
    }

private:
    std::atomic<int>& started_;
    std::shared_future<void> go_;
};

class TextureLoadingTest : public rendertest::RenderTest {
protected:
    // The loader runs dry before the graphics object goes.
    void TearDown() override {
        letGo();
        if (QNL::Graphics::hasInstance()) {
            QNL::Graphics& g = graphics();
            for (size_t i = 0; i < g.textures.count(); ++i)
                if (QNL::RefPtr<QNL::Texture> texture = g.textures.get(i))
                    texloadSettle(*texture);
            loaderIdle(g);
        }
        rendertest::RenderTest::TearDown();
    }

    // Waits until no load job is queued or running: a job holds its texture until it ends.
    static void loaderIdle(QNL::Graphics& g) {
        while (g.texLoader.queue().size() + g.texLoader.runningCount.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Fills the "TexLoader" pool: two running blockers and queued ones, `total` in all.
    void occupyLoader(int total) {
        for (int i = 0; i < total; ++i)
            graphics().addTexLoaderJob(std::make_shared<TexloadBlocker>(started_, go_));
        while (started_.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void letGo() {
        if (!released_) {
            released_ = true;
            gate_.set_value();
        }
    }
    static D3D11_TEXTURE2D_DESC descOf(const QNL::Texture& texture) {
        D3D11_TEXTURE2D_DESC desc{};
        texture.getDesc(&desc);
        return desc;
    }

    std::atomic<int> started_{0};
    std::promise<void> gate_;
    std::shared_future<void> go_ = gate_.get_future().share();
    bool released_ = false;
};

TEST_F(TextureLoadingTest, NamesThatDifferInCaseAndSlashesAreOneTextureLoadedOnce) {
    testsupport::writeFile("keytest/grass.dds", makeDds(8, 8, 1, "DXT1"));
    QNL::Graphics& g = graphics();
    QNL::RefPtr<QNL::Texture> first = g.LoadTexture(L"KeyTest\\Grass.DDS", true);
    QNL::RefPtr<QNL::Texture> second = g.LoadTexture(L"keytest/grass.dds", false);
    ASSERT_TRUE(first);
    texloadSettle(*first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getName(), L"keytest/grass.dds");
    EXPECT_EQ(g.textures.count(), 1u);
    EXPECT_EQ(g.findTexture(L"keytest/grass.dds"), first);
    EXPECT_FALSE(g.findTexture(L"KeyTest\\Grass.DDS"));
    EXPECT_TRUE(first->getShaderView());
    EXPECT_TRUE(logHas("LoadTextureAsync [keytest/grass.dds]"));
    EXPECT_EQ(rendertest::logCount("LoadTexture [keytest/grass.dds]"), 0);
    // A load after a sweep reads the file again.
    loaderIdle(g);
    first.reset();
    second.reset();
    g.FreeUnusedResources();
    EXPECT_EQ(g.textures.count(), 0u);
    EXPECT_TRUE(g.LoadTexture(L"keytest/grass.dds", false)->isLoaded());
    EXPECT_TRUE(logHas("LoadTexture [keytest/grass.dds]"));
}

TEST_F(TextureLoadingTest, TexturesLoadFromThePackAndTheDecoderFollowsTheFirstFourBytes) {
    texloadMount("packtex", {{"bark.dds", makeDds(16, 8, 2, "DXT5")},
                             {"leaf.png", texloadPng},
                             {"disguised.png", makeDds(4, 4, 1, "DXT1")},
                             {"disguised.dds", texloadPng}});
    const struct {
        const wchar_t* file;
        UINT width;
        UINT mips;
        DXGI_FORMAT format;
    } cases[] = {
        {L"packtex/bark.dds", 16, 2, DXGI_FORMAT_BC3_UNORM},
        {L"packtex/leaf.png", 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM},
        {L"packtex/disguised.png", 4, 1, DXGI_FORMAT_BC1_UNORM},
        {L"packtex/disguised.dds", 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    std::vector<QNL::RefPtr<QNL::Texture>> loaded;
    for (const auto& c : cases)
        loaded.push_back(graphics().LoadTexture(c.file, true));
    for (size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(loaded[i]);
        texloadSettle(*loaded[i]);
        ID3D11ShaderResourceView* view = loaded[i]->getShaderView();
        ASSERT_TRUE(view);
        EXPECT_TRUE(loaded[i]->isLoaded());
        const D3D11_TEXTURE2D_DESC desc = descOf(*loaded[i]);
        EXPECT_EQ(desc.Width, cases[i].width);
        EXPECT_EQ(desc.MipLevels, cases[i].mips);
        EXPECT_EQ(desc.Format, cases[i].format);
        EXPECT_EQ(QNL::DebugResourceNameHolder::getName(loaded[i]->getResource()), loaded[i]->getNarrowName());
        EXPECT_EQ(loaded[i]->namedObject(), loaded[i]->getResource()); // named through its own holder
        D3D11_SHADER_RESOURCE_VIEW_DESC made{};
        view->GetDesc(&made);
        EXPECT_EQ(made.Format, cases[i].format);
        EXPECT_EQ(made.Texture2D.MipLevels, cases[i].mips);
        EXPECT_EQ(loaded[i]->getViewFormat(), 0u);
    }
}

// Every kind of damage ends in the failed state with its log line, never in a crash or a
// hang; readers get no view at once.
TEST_F(TextureLoadingTest, DamagedFilesFailWithTheirLineAndNoViews) {
    const std::string dds = makeDds(8, 8, 1, "DXT1");
    std::string badMagic = dds;
    badMagic[3] = 'X';
    std::string zeroWidth = makeDds(0, 8, 1, "DXT1");
    std::string hugeHeight = makeDds(8, 8, 1, "DXT1");
    const uint32_t huge = 1u << 20;
    std::memcpy(&hugeHeight[12], &huge, 4);
    std::string badHeaderSize = dds;
    badHeaderSize[4] = 0x10;
    const struct {
        const char* what;
        std::string bytes;
        bool dds;
    } cases[] = {
        {"three bytes", "DDS", true},
        {"only the magic", "DDS ", true},
        {"truncated header", dds.substr(0, 100), true},
        {"header without data", dds.substr(0, 128), true},
        {"truncated data", makeDds(8, 8, 1, "DXT1", 0, 20), true},
        {"truncated mip chain", makeDds(16, 16, 3, "DXT1", 0, 130), true},
        {"bad magic", badMagic, false},
        {"wrong header size", badHeaderSize, true},
        {"zero width", zeroWidth, true},
        {"size beyond the device", hugeHeight, true},
        {"unsupported four-cc", makeDds(8, 8, 1, "XYZW"), true},
        {"unsupported DX10 format", makeDds(8, 8, 1, "DX10", 999), true},
        {"truncated DX10 header", makeDds(8, 8, 1, "DX10", 71).substr(0, 140), true},
        {"truncated image", texloadPng.substr(0, 40), false},
        {"image with a broken body", texloadPng.substr(0, 45) + std::string(31, '\x55'), false},
        {"garbage", std::string(300, '\x7F'), false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QNL::openLogFile());
        const std::string name = "damaged/file" + std::to_string(index++) + ".dds";
        testsupport::writeFile(name, c.bytes);
        QNL::RefPtr<QNL::Texture> texture = graphics().LoadTexture(std::wstring(name.begin(), name.end()), true);
        ASSERT_TRUE(texture);
        texloadSettle(*texture);
        EXPECT_EQ(texture->getShaderView(), nullptr);
        EXPECT_EQ(texture->getState(), QNL::TextureFailed);
        EXPECT_FALSE(texture->isLoaded());
        EXPECT_EQ(texture->getTargetView(), nullptr);
        EXPECT_EQ(texture->getResource(), nullptr);
        if (c.bytes.size() < 4) {
            EXPECT_TRUE(logHas("Data size to small, createResource FAILED"));
        } else {
            EXPECT_TRUE(logHas("LoadTexture[" + name + "] " +
                               (c.dds ? "CreateDDSTextureFromMemory" : "CreateWICTextureFromMemory") +
                               " FAILED (dataLength=" + std::to_string(c.bytes.size()) + ")"));
            EXPECT_TRUE(testsupport::logContains("HRESULT = "));
        }
    }
    EXPECT_EQ(QNL::Texture::liveCount(), static_cast<int>(graphics().textures.count()));
}

TEST_F(TextureLoadingTest, MissingEmptyAndUnreadableFilesFailAfterTheFileLayersLine) {
    // Flipped bits in the entry's data: the pack still mounts, the entry cannot be read.
    const plat::testing::vfs::PackDamage* damage = nullptr;
    for (const auto& d : plat::testing::vfs::packDamages())
        if (d.part == plat::testing::vfs::PackPart::entryData && !d.cut && d.mounts)
            damage = &d;
    ASSERT_NE(damage, nullptr);
    const std::string grass = makeDds(16, 16, 1, "DXT1", 0, 0) + testsupport::randomLetters(128, 7);
    ASSERT_EQ(testsupport::mountDamaged("brokenpack.pak", "brokenpack", {{"grass.dds", grass}}, "grass.dds", *damage),
              TROVE_OK);
    testsupport::writeFile("brokenpack/empty.dds", "");
    for (const char* file : {"brokenpack/missing.dds", "brokenpack/empty.dds", "brokenpack/grass.dds"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(QNL::openLogFile());
        const std::string name(file);
        QNL::RefPtr<QNL::Texture> texture = graphics().LoadTexture(std::wstring(name.begin(), name.end()), true);
        texloadSettle(*texture);
        EXPECT_EQ(texture->getShaderView(), nullptr);
        EXPECT_EQ(texture->getState(), QNL::TextureFailed);
        const auto messages = testsupport::logMessages();
        const auto real = std::find(messages.begin(), messages.end(),
                                    "Real load texture [" + name + "] ERROR fd.length==0");
        ASSERT_NE(real, messages.end());
        EXPECT_NE(std::find(real, messages.end(), "Data size to small, createResource FAILED"), messages.end());
    }
}

TEST_F(TextureLoadingTest, ReloadOfAFileThatBecameUnreadableLeavesTheTextureFailedAndEmpty) {
    testsupport::writeFile("reloadtex/stone.dds", makeDds(8, 8, 1, "DXT1"));
    QNL::RefPtr<QNL::Texture> texture = graphics().LoadTexture(L"reloadtex/stone.dds", false);
    ASSERT_TRUE(texture->isLoaded());
    testsupport::writeFile("reloadtex/stone.dds", "");
    EXPECT_FALSE(texture->reload());
    EXPECT_EQ(texture->getState(), QNL::TextureFailed);
    EXPECT_EQ(texture->getResource(), nullptr);
    EXPECT_EQ(texture->getShaderView(), nullptr);
    testsupport::writeFile("reloadtex/stone.dds", makeDds(4, 4, 1, "DXT1"));
    EXPECT_TRUE(texture->reload());
    EXPECT_EQ(descOf(*texture).Width, 4u);
}

// The file watcher's notice only queues the name: the main thread reloads at its next
// present, and a texture whose load job has not ended waits for a present after the job.
TEST_F(TextureLoadingTest, AChangedFileIsReloadedAtTheNextPresentAfterItsLoadJob) {
    testsupport::writeFile("notetex/ready.dds", makeDds(4, 4, 1, "DXT1"));
    testsupport::writeFile("notetex/pending.dds", makeDds(4, 4, 1, "DXT1"));
    QNL::Graphics& g = graphics();
    const QNL::RefPtr<QNL::RenderView> view = g.createView(openWindow(), 64, 48);
    ASSERT_TRUE(view);
    const QNL::RefPtr<QNL::Texture> ready = g.LoadTexture(L"notetex/ready.dds", false);
    occupyLoader(2);
    const QNL::RefPtr<QNL::Texture> pending = g.LoadTexture(L"notetex/pending.dds", true);
    testsupport::writeFile("notetex/ready.dds", makeDds(8, 8, 1, "DXT1"));
    g.onFileChanged(L"notetex", L"ready.dds");
    g.onFileChanged(L"notetex", L"pending.dds");
    EXPECT_EQ(descOf(*ready).Width, 4u);
    EXPECT_EQ(pending->getState(), QNL::TextureLoading);

    view->present(0);
    EXPECT_EQ(descOf(*ready).Width, 8u);
    EXPECT_EQ(pending->getState(), QNL::TextureLoading);
    letGo();
    texloadSettle(*pending);
    EXPECT_EQ(descOf(*pending).Width, 4u);
    testsupport::writeFile("notetex/pending.dds", makeDds(8, 8, 1, "DXT1"));
    view->present(0);
    EXPECT_EQ(descOf(*pending).Width, 8u);

    // Each notice is served once.
    testsupport::writeFile("notetex/ready.dds", makeDds(16, 16, 1, "DXT1"));
    view->present(0);
    EXPECT_EQ(descOf(*ready).Width, 8u);
}

// With more than 4 texture jobs waiting or running, a request sleeps holding the loading
// mutex, so a request for another texture waits too; a pending texture's views wait.
TEST_F(TextureLoadingTest, ABusyLoaderHoldsBackRequestsAndPendingViewsWait) {
    testsupport::writeFile("busytex/a.dds", makeDds(4, 4, 1, "DXT1"));
    testsupport::writeFile("busytex/b.dds", makeDds(4, 4, 1, "DXT1"));
    testsupport::writeFile("busytex/c.dds", makeDds(4, 4, 1, "DXT1"));
    QNL::Graphics& g = graphics();
    occupyLoader(3); // 2 running, 1 waiting
    // 3 and then 4 jobs: queued at once.
    QNL::RefPtr<QNL::Texture> a = g.LoadTexture(L"busytex/a.dds", true);
    EXPECT_EQ(a->getState(), QNL::TextureLoading);
    EXPECT_EQ(g.texLoader.queue().size() + g.texLoader.runningCount.load(), 4u);
    QNL::RefPtr<QNL::Texture> b = g.LoadTexture(L"busytex/b.dds", true);
    EXPECT_EQ(g.texLoader.queue().size() + g.texLoader.runningCount.load(), 5u);
    // 5: the next request blocks, and so does a request made behind it.
    std::future<QNL::RefPtr<QNL::Texture>> c =
        std::async(std::launch::async, [&g] { return g.LoadTexture(L"busytex/c.dds", true); });
    EXPECT_EQ(c.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    std::future<QNL::RefPtr<QNL::Texture>> again =
        std::async(std::launch::async, [&g] { return g.LoadTexture(L"busytex/a.dds", false); });
    std::future<ID3D11ShaderResourceView*> view =
        std::async(std::launch::async, [&a] { return a->getShaderView(); });
    EXPECT_EQ(again.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    EXPECT_EQ(view.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    letGo();
    view.get();
    EXPECT_EQ(again.get(), a);
    QNL::RefPtr<QNL::Texture> cTexture = c.get();
    ASSERT_TRUE(cTexture);
    for (const QNL::RefPtr<QNL::Texture>& texture : {a, b, cTexture}) {
        texloadSettle(*texture);
        EXPECT_TRUE(texture->getShaderView());
    }
    EXPECT_EQ(g.textures.count(), 3u);
}

// A first load stays "loading" through the decode: a view asked for while the loader
// decodes the file waits for it, so nothing is drawn without the texture.
TEST_F(TextureLoadingTest, AViewAskedForDuringTheDecodeWaitsForIt) {
    testsupport::writeFile("decodetex/a.dds", makeDds(4096, 4096, 1, "DXT1"));
    QNL::RefPtr<QNL::Texture> texture = graphics().LoadTexture(L"decodetex/a.dds", true);
    QNL::TextureState state = QNL::TextureLoading;
    while ((state = texture->getState()) == QNL::TextureLoading)
        std::this_thread::yield();
    EXPECT_EQ(state, QNL::TextureReady);
    EXPECT_TRUE(texture->getShaderView());
}

// The job holds its texture: a sweep while the job waits leaves it alive, and the job
// then loads into it safely.
TEST_F(TextureLoadingTest, ASweepWhileTheJobWaitsKeepsTheTextureAlive) {
    testsupport::writeFile("sweeptex/a.dds", makeDds(4, 4, 1, "DXT1"));
    QNL::Graphics& g = graphics();
    occupyLoader(2);
    QNL::RefPtr<QNL::Texture> texture = g.LoadTexture(L"sweeptex/a.dds", true);
    const int liveBefore = QNL::Texture::liveCount();
    texture.reset();
    EXPECT_EQ(g.FreeUnusedResources(), 0);
    EXPECT_EQ(g.textures.count(), 1u);
    letGo();
    // The job's reference goes once it has run; then the sweep takes the texture.
    while (g.texLoader.queue().size() + g.texLoader.runningCount.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    texloadSettle(*g.findTexture(L"sweeptex/a.dds"));
    EXPECT_TRUE(g.findTexture(L"sweeptex/a.dds")->isLoaded());
    g.FreeUnusedResources();
    EXPECT_EQ(g.textures.count(), 0u);
    EXPECT_EQ(QNL::Texture::liveCount(), liveBefore - 1);
}

TEST_F(TextureLoadingTest, ADescriptionAskedBeforeTheLoadFinishedStops) {
    testsupport::writeFile("earlytex/a.dds", makeDds(4, 4, 1, "DXT1"));
    occupyLoader(2);
    QNL::RefPtr<QNL::Texture> texture = graphics().LoadTexture(L"earlytex/a.dds", true);
    EXPECT_EXIT(
        {
            QNL::openLogFile();
            D3D11_TEXTURE2D_DESC desc{};
            texture->getDesc(&desc);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_TRUE(logHas("Texture not ready (may be still load in progress?)! ERROR!"));
}

// Depth formats are rendered to and tested against through their typed forms; arrays get
// array views over every slice.
TEST_F(TextureLoadingTest, CreatedTexturesGetTargetViewsInTheirTypedFormats) {
    const struct {
        DXGI_FORMAT format;
        UINT bind;
        UINT arraySize;
        DXGI_FORMAT depthView;
        DXGI_FORMAT targetView;
    } cases[] = {
        {DXGI_FORMAT_R24G8_TYPELESS, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 1,
         DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_UNKNOWN},
        {DXGI_FORMAT_R32_TYPELESS, D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 6, DXGI_FORMAT_D32_FLOAT,
         DXGI_FORMAT_UNKNOWN},
        {DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 6, DXGI_FORMAT_UNKNOWN,
         DXGI_FORMAT_R8G8B8A8_UNORM},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_BIND_RENDER_TARGET, 1, DXGI_FORMAT_UNKNOWN,
         DXGI_FORMAT_R16G16B16A16_FLOAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        D3D11_TEXTURE2D_DESC desc{16, 16, 1, c.arraySize, c.format, {1, 0}, D3D11_USAGE_DEFAULT, c.bind, 0, 0};
        QNL::RefPtr<QNL::Texture> texture = graphics().CreateTexture(desc, nullptr);
        ASSERT_TRUE(texture);
        EXPECT_TRUE(texture->isLoaded());
        EXPECT_EQ(texture->getShaderView() != nullptr, (c.bind & D3D11_BIND_SHADER_RESOURCE) != 0);
        ASSERT_TRUE(texture->getTargetView());
        if (c.depthView) {
            ASSERT_TRUE(texture->getDepthStencilView());
            EXPECT_EQ(texture->getTargetView(), texture->getDepthStencilView());
            D3D11_DEPTH_STENCIL_VIEW_DESC view{};
            texture->getDepthStencilView()->GetDesc(&view);
            EXPECT_EQ(view.Format, c.depthView);
            EXPECT_EQ(view.ViewDimension,
                      c.arraySize == 1 ? D3D11_DSV_DIMENSION_TEXTURE2D : D3D11_DSV_DIMENSION_TEXTURE2DARRAY);
            if (c.arraySize != 1) {
                EXPECT_EQ(view.Texture2DArray.FirstArraySlice, 0u);
                EXPECT_EQ(view.Texture2DArray.ArraySize, c.arraySize);
            }
        } else {
            ASSERT_TRUE(texture->getRenderTargetView());
            EXPECT_EQ(texture->getTargetView(), texture->getRenderTargetView());
            D3D11_RENDER_TARGET_VIEW_DESC view{};
            texture->getRenderTargetView()->GetDesc(&view);
            EXPECT_EQ(view.Format, c.targetView);
            EXPECT_EQ(view.ViewDimension,
                      c.arraySize == 1 ? D3D11_RTV_DIMENSION_TEXTURE2D : D3D11_RTV_DIMENSION_TEXTURE2DARRAY);
            if (c.arraySize != 1) {
                EXPECT_EQ(view.Texture2DArray.ArraySize, c.arraySize);
            }
        }
    }
}

} // namespace
