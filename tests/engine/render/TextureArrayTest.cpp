#include "RenderTestSupport.h"

#include <engine/render/Texture.h>

#include <plat/d3d11.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace {

using rendertest::logHas;
using rendertest::makeDds;

class TextureArrayTest : public rendertest::RenderTest {
protected:
    // Writes the files and builds the array in a child process that must stop. The child is
    // a fresh run of the program: the file system's watcher thread of this process must not
    // be forked mid-work.
    void expectStop(const std::vector<std::pair<std::string, std::string>>& files, const std::string& line) {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        std::vector<std::wstring> paths;
        for (const auto& file : files) {
            testsupport::writeFile(file.first, file.second);
            paths.emplace_back(file.first.begin(), file.first.end());
        }
        EXPECT_EXIT(
            {
                QNL::openLogFile();
                QNL::Graphics::getInstance()->LoadTextureArray(paths);
            },
            ::testing::KilledBySignal(SIGABRT), "");
        EXPECT_TRUE(logHas(line)) << line;
    }

    // The bytes of one subresource, read back through a staging copy.
    std::string readSubresource(ID3D11Texture2D* texture, UINT subresource, UINT rowBytes, UINT rows) {
        D3D11_TEXTURE2D_DESC desc{};
        texture->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ID3D11Texture2D* staging = nullptr;
        EXPECT_EQ(graphics().d3dDevice->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        ID3D11DeviceContext* context = device()->getContext();
        context->CopyResource(staging, texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        std::string bytes;
        if (context->Map(staging, subresource, D3D11_MAP_READ, 0, &mapped) == S_OK) {
            for (UINT row = 0; row < rows; ++row)
                bytes.append(static_cast<const char*>(mapped.pData) + row * mapped.RowPitch, rowBytes);
            context->Unmap(staging, subresource);
        }
        staging->Release();
        return bytes;
    }
};

TEST_F(TextureArrayTest, FourBC3FilesBecomeOneArrayWithAllTheirLevels) {
    std::vector<std::wstring> paths;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        files.push_back(makeDds(256, 256, 9, "DXT5"));
        files.back()[200] = static_cast<char>(i); // tell the slices apart
        const std::string path = "textures/layer" + std::to_string(i) + ".dds";
        testsupport::writeFile(path, files.back());
        paths.emplace_back(path.begin(), path.end());
    }
    QNL::RefPtr<QNL::Texture> array = graphics().LoadTextureArray(paths);
    ASSERT_TRUE(array);
    EXPECT_TRUE(logHas("LoadTextureArray(4: [textures/layer0.dds][textures/layer1.dds][textures/layer2.dds]"
                       "[textures/layer3.dds])"));
    auto* texture = static_cast<ID3D11Texture2D*>(array->getResource());
    D3D11_TEXTURE2D_DESC made{};
    texture->GetDesc(&made);
    EXPECT_EQ(made.Width, 256u);
    EXPECT_EQ(made.MipLevels, 9u);
    EXPECT_EQ(made.ArraySize, 4u);
    EXPECT_EQ(made.Format, DXGI_FORMAT_BC3_UNORM);
    EXPECT_EQ(made.BindFlags, static_cast<UINT>(D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(made.Usage, D3D11_USAGE_DEFAULT);

    // Level 0 of slice 2 starts at byte 128 of its file; level 8 (1 x 1, one block) is the
    // last 16 bytes; 1,024-byte rows of blocks for level 0.
    EXPECT_EQ(readSubresource(texture, D3D11CalcSubresource(0, 2, 9), 1024, 64), files[2].substr(128, 65536));
    EXPECT_EQ(readSubresource(texture, D3D11CalcSubresource(8, 3, 9), 16, 1), files[3].substr(files[3].size() - 16));
    EXPECT_EQ(graphics().textures.count(), 1u);
}

TEST_F(TextureArrayTest, ExtendedHeaderMovesTheLevelDataTo148) {
    const std::string dx10 = makeDds(8, 8, 1, "DX10", DXGI_FORMAT_BC1_UNORM);
    ASSERT_EQ(dx10.size(), 148u + 32u);
    testsupport::writeFile("a.dds", dx10);
    testsupport::writeFile("b.dds", dx10);
    const wchar_t* names[] = {L"a.dds", L"b.dds"};
    QNL::RefPtr<QNL::Texture> array = graphics().LoadTextureArray(names, 2);
    ASSERT_TRUE(array);
    auto* texture = static_cast<ID3D11Texture2D*>(array->getResource());
    EXPECT_EQ(readSubresource(texture, 1, 16, 2), dx10.substr(148, 32));
}

TEST_F(TextureArrayTest, AFileOf129BytesPassesTheSizeTest) {
    // 129 bytes: a DDS header and one byte. The image information refuses the short data
    // before any level is cut past the end.
    expectStop({{"short.dds", makeDds(4, 4, 1, "DXT1", 0, 1)}}, "ERROR! Texture[short.dds] is not a DDS");
    EXPECT_FALSE(logHas("ERROR! Texture[short.dds] have a bad file size"));
}

TEST_F(TextureArrayTest, BrokenFilesStopWithTheirLine) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string line;
    } cases[] = {
        {"128 bytes", {{"t.dds", makeDds(4, 4, 1, "DXT1", 0, 0)}}, "ERROR! Texture[t.dds] have a bad file size"},
        {"missing", {{"other.dds", makeDds(4, 4, 1, "DXT1")}, {"gone.dds", ""}},
         "ERROR! Texture[gone.dds] have a bad file size"},
        {"not a DDS", {{"t.dds", std::string(200, 'x')}}, "ERROR! Texture[t.dds] is not a DDS"},
        {"other size",
         {{"a.dds", makeDds(8, 8, 1, "DXT1")}, {"b.dds", makeDds(16, 8, 1, "DXT1")}},
         "ERROR! Incorrest texture[b.dds] size: all textures must have same size and miplevels"},
        {"other mips",
         {{"a.dds", makeDds(8, 8, 2, "DXT1")}, {"b.dds", makeDds(8, 8, 1, "DXT1")}},
         "ERROR! Incorrest texture[b.dds] size: all textures must have same size and miplevels"},
        {"other format",
         {{"a.dds", makeDds(8, 8, 1, "DXT1")}, {"b.dds", makeDds(8, 8, 1, "DXT5")}},
         "ERROR! Incorrest texture[b.dds] format: all textures must have same format"},
        {"levels past the end", {{"t.dds", makeDds(8, 8, 4, "DXT1", 0, 40)}}, "ERROR! Texture[t.dds] is not a DDS"},
        {"uncompressed", {{"t.dds", makeDds(8, 8, 1, "DX10", DXGI_FORMAT_R8G8B8A8_UNORM, 256)}},
         "ERROR! Texture[t.dds] format DXGI_FORMAT_R8G8B8A8_UNORM is not block-compressed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectStop(c.files, c.line);
    }
}

TEST_F(TextureArrayTest, AnEmptyListIsRefusedByTheTextureFactory) {
    EXPECT_FALSE(graphics().LoadTextureArray(std::vector<std::wstring>{}));
    EXPECT_FALSE(graphics().LoadTextureArray(nullptr, 0));
    EXPECT_TRUE(logHas("LoadTextureArray(0: )"));
    EXPECT_TRUE(logHas("CreateTexture(2D, 0x0 mips: 0, fmt:DXGI_FORMAT_UNKNOWN) FAILED!"));
    EXPECT_EQ(graphics().textures.count(), 0u);
}

} // namespace
