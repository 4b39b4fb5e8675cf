// A render device on llvmpipe with the built packs of schemes, shaders and materials
// mounted, small scheme files written by the tests, and drawing one quad with a material.
#pragma once

#include "tests/engine/render/DeviceTestSupport.h"

#include <engine/core/FS.h>
#include <engine/core/WideToNarrow.h>
#include <engine/material/Material.h>
#include <engine/material/MaterialSheme.h>
#include <engine/scene/InstanceRecord.h>

#include <plat/trove.h>

#include <filesystem>
#include <string>
#include <vector>

namespace materialtest {

// The packs the material code reads, mounted once per process from the build's packs.
inline void mountMaterialPacks() {
    static bool mounted = false;
    if (mounted)
        return;
    mounted = true;
    std::filesystem::create_directories("packs");
    const char* const packs[][2] = {{"msm.pak", "msm"},
                                    {"shaders.pak", "shaders"},
                                    {"materials.pak", "materials"},
                                    {"textures.pak", "textures"}};
    for (const auto& pack : packs) {
        std::filesystem::copy_file(std::filesystem::path(BRK_PACKS_DIR) / pack[0],
                                   std::filesystem::path("packs") / pack[0],
                                   std::filesystem::copy_options::overwrite_existing);
        int checksum = 0;
        const std::string path = std::string("packs/") + pack[0];
        const std::string folder = pack[1];
        EXPECT_EQ(Trove::get()->AddFolder(std::wstring(path.begin(), path.end()),
                                          std::wstring(folder.begin(), folder.end()), checksum),
                  TROVE_OK)
            << path;
    }
}

inline std::vector<std::wstring> shippedShemes() {
    std::vector<std::wstring> names;
    EXPECT_EQ(Trove::get()->GetFiles(L"msm", names), TROVE_OK);
    std::vector<std::wstring> schemes;
    for (const std::wstring& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".msm") == 0)
            schemes.push_back(L"msm/" + name);
    return schemes;
}

// A scheme of the output node alone, or (coloured) with a Constant3 (0.25, 0.5, 0.75)
// feeding Diffuse; extra elements follow the graph.
inline std::string flatShemeText(const std::string& extra, bool coloured = false) {
    std::string text =
        "<operators>\n  <Material UID=\"10000000000000000000000000000001\" x=\"0\" y=\"0\"/>\n";
    if (coloured)
        text += "  <Constant3 UID=\"20000000000000000000000000000002\" x=\"-200\" y=\"0\" val0=\"0.25\" "
                "val1=\"0.5\" val2=\"0.75\"/>\n";
    text += "</operators>\n";
    if (coloured)
        text += "<connections>\n  <connection outUID=\"20000000000000000000000000000002\" outSlot=\"0\" "
                "inUID=\"10000000000000000000000000000001\" inSlot=\"0\"/>\n</connections>\n";
    return text + extra + "\n";
}

// The output node with a Texture node of slot 3 feeding Diffuse.
inline std::string texturedShemeText(const std::string& extra) {
    return "<operators>\n  <Material UID=\"10000000000000000000000000000001\" x=\"0\" y=\"0\"/>\n"
           "  <Texture UID=\"30000000000000000000000000000003\" x=\"-200\" y=\"0\" "
           "str=\"3\"/>\n</operators>\n"
           "<connections>\n  <connection outUID=\"30000000000000000000000000000003\" outSlot=\"0\" "
           "inUID=\"10000000000000000000000000000001\" inSlot=\"0\"/>\n</connections>\n" +
           extra + "\n";
}

// The text of the last pass the scheme built, made again from its code lines and defines.
inline std::string lastPassText(const QNL::MaterialSheme& sheme) {
    const QNL::FileData file = QNL::FS::readFile(sheme.m_shaderFile);
    std::wstring base = (sheme.m_flags & 1) ? L"#define USE_SKELETON\n" : L"";
    for (uint32_t i = 0; i < file.size; ++i)
        base.push_back(static_cast<wchar_t>(static_cast<signed char>(file.data[i])));
    return QNL::wideToNarrow(sheme.passText(base));
}

constexpr uint32_t clearColour = 0xFF402010u;

class BuildTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        mountMaterialPacks();
    }

    // A 32 x 32 target cleared to clearColour with a quad over its middle 16 x 16 pixels
    // drawn with the material in the pass; its pixels (RGBA8, rows top to bottom). The quad's
    // instance stands where world puts it (the identity by default) with a white brush.
    std::vector<uint32_t> drawQuad(QNL::Material* material, uint32_t pass,
                                   const D3DXMATRIX& world = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)) {
        QNL::Graphics& graphics = *QNL::Graphics::getInstance();
        // Instanced vertices: position (12 bytes), colour, texture coordinates (halves),
        // tangent and normal (bytes).
        struct QuadVertex {
            float position[3];
            uint8_t colour[4];
            uint16_t tc[4];
            int8_t tangent[4];
            int8_t normal[4];
        };
        static_assert(sizeof(QuadVertex) == 32, "instanced vertices are 32 bytes");
        const float corners[6][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f},
                                     {-0.5f, -0.5f}, {0.5f, 0.5f},  {0.5f, -0.5f}};
        QuadVertex vertices[6] = {};
        for (int i = 0; i < 6; ++i) {
            vertices[i].position[0] = corners[i][0];
            vertices[i].position[1] = corners[i][1];
            vertices[i].position[2] = 0.5f;
            for (int c = 0; c < 4; ++c)
                vertices[i].colour[c] = 255;
            vertices[i].tc[0] = devicetest::toHalf(corners[i][0] + 0.5f);
            vertices[i].tc[1] = devicetest::toHalf(corners[i][1] + 0.5f);
            vertices[i].tangent[0] = 127;
            vertices[i].normal[2] = -127;
        }
        const QNL::InstanceRecord instance(world, D3DXVECTOR3(world._41, world._42, world._43),
                                           D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f));
        QNL::RefPtr<QNL::DataBuffer> vertexBuffer = graphics.CreateStaticVertexBuffer(vertices, 6, 32);
        QNL::RefPtr<QNL::DataBuffer> instanceBuffer = graphics.CreateStaticVertexBuffer(&instance, 1, 48);
        QNL::RefPtr<QNL::Texture> target = graphics.CreateRenderTarget(32, 32, DXGI_FORMAT_R8G8B8A8_UNORM);

        QNL::Camera camera(target, QNL::RefPtr<QNL::Texture>());
        const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        camera.setView(identity);
        camera.setProjection(identity);
        EXPECT_TRUE(rd->setCamera(&camera));
        const float clear[4] = {float(clearColour & 0xFF) / 255.0f, float((clearColour >> 8) & 0xFF) / 255.0f,
                                float((clearColour >> 16) & 0xFF) / 255.0f,
                                float(clearColour >> 24) / 255.0f};
        rd->clearTexture(target, D3DXVECTOR4(clear[0], clear[1], clear[2], clear[3]));
        rd->setBlendState(blendState());
        rd->setDepthStencilState(depthState(), 0);
        rd->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        rd->setDefaultSamplers();
        rd->setRenderPass(pass);
        EXPECT_TRUE(rd->setMaterial(material));
        rd->bindVertexBuffer(0, vertexBuffer);
        rd->bindVertexBuffer(1, instanceBuffer);
        rd->draw(6);
        return readBack(target);
    }
};

} // namespace materialtest
