// Building schemes into shaders: every shipped scheme builds and compiles on the
// "ShaderCompiler" pool, the generated pass texts, the shader cache, compile errors, and a
// material of a shipped scheme drawn on llvmpipe.
#include "MaterialBuildTestSupport.h"

#include <engine/render/RenderOptions.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace QNL;
using materialtest::BuildTest;
using materialtest::flatShemeText;
using testsupport::logContains;

bool buildTestStartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

size_t buildTestCount(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(BuildTest, everyShippedSchemeBuildsEachEnabledPassIntoWorkingShaders) {
    const std::vector<std::wstring> files = materialtest::shippedShemes();
    ASSERT_EQ(files.size(), 6u); // Default.msm among them
    for (const uint64_t flags : {uint64_t(0), uint64_t(1)})
        for (const std::wstring& file : files) {
            const std::string label = wideToNarrow(file) + " flags " + std::to_string(flags);
            const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(flags, file);
            ASSERT_TRUE(sheme) << label;
            EXPECT_EQ(sheme->m_flags, flags);
            for (int pass = 0; pass < MaterialSheme::passCount; ++pass) {
                const PassShaderSet& set = sheme->m_passes[pass];
                if (!sheme->m_passEnabled[pass]) {
                    EXPECT_FALSE(set.vertexShader || set.pixelShader || set.geometryShader) << label;
                    EXPECT_EQ(set.textureMask, 0) << label;
                    continue;
                }
                ASSERT_TRUE(set.vertexShader && set.vertexShader->get()) << label << " pass " << pass;
                ASSERT_TRUE(set.pixelShader && set.pixelShader->m_pShader) << label << " pass " << pass;
                // The shipped base files have no geometry entry: the drawing thread runs no stage.
                EXPECT_FALSE(set.geometryShader) << label << " pass " << pass;
                EXPECT_NE(set.vertexShader->getInputLayout(), nullptr) << label;
                EXPECT_EQ(set.pixelShader->alphaClip, sheme->m_alphaClip) << label;
                EXPECT_EQ(set.textureMask, sheme->m_passTextureMask[pass]) << label;
                EXPECT_FALSE(set.hullShader || set.domainShader);
                EXPECT_EQ(set.pixelShader->name, "material sheme=[" + sheme->getNarrowName() + "] pass=[" +
                                                     std::to_string(pass) + "]");
            }
            // Asked again: the registered scheme, not a second build.
            EXPECT_EQ(graphics().LoadMatSheme(flags, file).get(), sheme.get()) << label;
        }
    EXPECT_EQ(graphics().materialShemes.size(), 12u);
}

TEST_F(BuildTest, theCompilesRunOnTheShaderCompilerPool) {
    ASSERT_NE(shaderCompilerPool, nullptr);
    // Every worker of the pool is held: a build cannot finish until they are let go.
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool open = false;
    std::atomic<int> held{0};
    struct HoldJob : AsyncJob {
        HoldJob(std::mutex& m, std::condition_variable& c, bool& o, std::atomic<int>& h)
            : AsyncJob("hold"), mutex(m), changed(c), isOpen(o), holding(h) {}
        void Run() override {
            ++holding;
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return isOpen; });
        }
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& isOpen;
        std::atomic<int>& holding;
    };
    std::vector<std::shared_ptr<AsyncJob>> holds;
    for (int i = 0; i < 3; ++i) {
        holds.push_back(std::make_shared<HoldJob>(gateMutex, gateChanged, open, held));
        shaderCompilerPool->addJob(holds.back());
    }
    while (held.load() < 3)
        std::this_thread::yield();

    std::future<RefPtr<MaterialSheme>> built =
        std::async(std::launch::async, [this] { return graphics().LoadMatSheme(0, L"msm/water.msm"); });
    EXPECT_EQ(built.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(shaderCompilerPool->queue().size(), 3u); // GS, VS and PS of the first pass wait
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        open = true;
    }
    gateChanged.notify_all();
    const RefPtr<MaterialSheme> sheme = built.get();
    for (const std::shared_ptr<AsyncJob>& hold : holds)
        hold->wait();
    ASSERT_TRUE(sheme);
    EXPECT_TRUE(sheme->m_passes[1].pixelShader);
}

TEST_F(BuildTest, aSchemeWithoutConnectionsAssignsTheDefaultsInTableOrder) {
    testsupport::writeFile("msm/bare.msm", flatShemeText(""));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(0, L"msm/bare.msm");
    ASSERT_TRUE(sheme);
    // Pass 1 was built last; its lines are the defaults and the normal transform.
    std::vector<std::wstring> lines;
    for (const ShemeCodeLine& line : sheme->m_codeLines)
        lines.push_back(line.line);
    const std::vector<std::wstring> expected = {L"MatParams.Alpha = 1.0f",
                                                L"MatParams.Normal = float4(0, 0, 1, 0)",
                                                L"MatParams.Specular = 0.7f",
                                                L"MatParams.SpecPower = 0.0f",
                                                L"MatParams.Glow = 0.0f",
                                                L"MatParams.Diffuse = 0.5f",
                                                L"MatParams.Normal.xyz = TRANSFORM_NORMAL"};
    EXPECT_EQ(lines, expected);
    const std::string text = wideToNarrow(sheme->passText(L"<base>\n"));
    EXPECT_TRUE(buildTestStartsWith(text, "#define TEXTURE_SLOTS_IN_SHEME 8\n#define PASS_GBUFF\n\n<base>\n"))
        << text;
    EXPECT_EQ(text.find("USE_TEXTURES\n"), text.find("#ifdef USE_TEXTURES\n") + 7) << text;
    EXPECT_NE(text.find("\tMatParams.Diffuse = 0.5f;\n\tMatParams.Normal.xyz = TRANSFORM_NORMAL;\n\treturn "
                        "MatParams;\n}"),
              std::string::npos);
    EXPECT_EQ(text.back(), '}');
    EXPECT_TRUE(sheme->m_passes[0].vertexShader && sheme->m_passes[1].vertexShader);
}

TEST_F(BuildTest, definesFollowWindAlphaClipSkinningAndTheNormalsOption) {
    struct Case {
        const char* extra;
        uint64_t flags;
        const char* normals;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"<wind/><alphaclip value=\"0.5\"/>",
         0,
         "world",
         {"#define TEXTURE_SLOTS_IN_SHEME 8\n#define WIND_ANIMATION\n#define ALPHA_TEST\n#define ALPHA_CLIP "
          "0.5\n"
          "#define PASS_GBUFF\n",
          "normalize(mul(-MatParams.Normal.xyz, local2world))"},
         {"#define USE_SKELETON"}},
        {"<alphaclip value=\"0.3\"/>",
         1,
         "default",
         {"#define ALPHA_CLIP 0.300000012\n", "\n#define USE_SKELETON\n",
          "normalize(mul(-MatParams.Normal.xyz, local2view))"},
         {"#define WIND_ANIMATION"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        setShaderOption("normals", c.normals);
        const std::string file = "msm/defines" + std::to_string(n++) + ".msm";
        testsupport::writeFile(file, flatShemeText(c.extra));
        const RefPtr<MaterialSheme> sheme =
            graphics().LoadMatSheme(c.flags, std::wstring(file.begin(), file.end()));
        ASSERT_TRUE(sheme);
        const std::string text = materialtest::lastPassText(*sheme);
        for (const std::string& part : c.present)
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text.substr(0, 400);
        for (const std::string& part : c.absent)
            EXPECT_EQ(text.find(part), std::string::npos) << part;
        ASSERT_TRUE(sheme->m_passes[1].pixelShader) << file;
        EXPECT_TRUE(sheme->m_passes[1].pixelShader->alphaClip);
    }
    setShaderOption("normals", "world");
}

TEST_F(BuildTest, aTextureNodeDeclaresItsSlotOnlyInThePassThatSamplesIt) {
    const std::string extra = "<textures><slot id=\"3\" texpath=\"textures/none.dds\"/></textures>";
    testsupport::writeFile("msm/textured.msm", materialtest::texturedShemeText(extra));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(0, L"msm/textured.msm");
    ASSERT_TRUE(sheme);
    EXPECT_EQ(sheme->m_passes[0].textureMask, 0);
    EXPECT_EQ(sheme->m_passes[1].textureMask, 1 << 3);
    const std::string text = materialtest::lastPassText(*sheme);
    EXPECT_NE(text.find("#define PASS_GBUFF\nTexture2D texSlot3 : register(t3);\n#define USE_TEXTURES\n\n"),
              std::string::npos)
        << text.substr(0, 300);
    EXPECT_EQ(buildTestCount(text, "texSlot3.Sample"), 1u);
    // The slot's file does not exist: declared as a 2D texture, named in the log.
    EXPECT_TRUE(logContains("texture [textures/none.dds] has no data; declared as Texture2D"));
    ASSERT_TRUE(sheme->m_passes[1].pixelShader);
    EXPECT_NE(sheme->m_passes[1].pixelShader->getResourceSlot("texSlot3").BindPoint, UINT(-1));
}

TEST_F(BuildTest, aDisabledDepthPassLeavesItsSetEmpty) {
    testsupport::writeFile("msm/nodepth.msm",
                           flatShemeText("<passes><pass name=\"Depth\" enabled=\"false\"/></passes>"));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(0, L"msm/nodepth.msm");
    ASSERT_TRUE(sheme);
    const PassShaderSet& depth = sheme->m_passes[0];
    EXPECT_FALSE(depth.vertexShader || depth.pixelShader || depth.geometryShader || depth.hullShader ||
                 depth.domainShader);
    EXPECT_EQ(depth.textureMask, 0);
    EXPECT_TRUE(sheme->m_passes[1].vertexShader);
}

TEST_F(BuildTest, aDisabledGBufferPassKeepsTheDepthPassWorkingLines) {
    testsupport::writeFile("msm/nogbuff.msm",
                           flatShemeText("<passes><pass name=\"GBuff\" enabled=\"false\"/></passes>"));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(0, L"msm/nogbuff.msm");
    ASSERT_TRUE(sheme);
    EXPECT_EQ(sheme->m_currentPass, 1);
    ASSERT_EQ(sheme->m_codeLines.size(), 1u);
    EXPECT_EQ(sheme->m_codeLines[0].line, L"MatParams.Alpha = 1.0f");
    EXPECT_EQ(sheme->m_defines, (std::vector<std::wstring>{L"TEXTURE_SLOTS_IN_SHEME 8"}));
    EXPECT_TRUE(sheme->m_passes[0].vertexShader);
    EXPECT_FALSE(sheme->m_passes[1].vertexShader || sheme->m_passes[1].pixelShader);
}

TEST_F(BuildTest, theShaderCacheNeverCompilesOneTextTwiceNorServesStaleCode) {
    testsupport::writeFile("msm/a.msm", flatShemeText(""));
    testsupport::writeFile("msm/b.msm", flatShemeText(""));
    const RefPtr<MaterialSheme> a = graphics().LoadMatSheme(0, L"msm/a.msm");
    const size_t vertexShaders = graphics().vertexShaders.size();
    const size_t pixelShaders = graphics().pixelShaders.size();
    const RefPtr<MaterialSheme> b = graphics().LoadMatSheme(0, L"msm/b.msm");
    ASSERT_TRUE(a && b);
    ASSERT_NE(a.get(), b.get());
    // The same texts: the cached objects, no new registry entries.
    for (int pass = 0; pass < MaterialSheme::passCount; ++pass) {
        EXPECT_EQ(a->m_passes[pass].vertexShader.get(), b->m_passes[pass].vertexShader.get());
        EXPECT_EQ(a->m_passes[pass].pixelShader.get(), b->m_passes[pass].pixelShader.get());
        EXPECT_EQ(a->m_passes[pass].geometryShader.get(), b->m_passes[pass].geometryShader.get());
    }
    EXPECT_EQ(graphics().vertexShaders.size(), vertexShaders);
    EXPECT_EQ(graphics().pixelShaders.size(), pixelShaders);
    EXPECT_TRUE(logContains("] found in cache by CRC summs"));

    // The base file changes: the next build compiles the new text.
    const RefPtr<PixelShader> before = b->m_passes[1].pixelShader;
    const std::string base = FS::readFile(L"shaders/base.hlsl").toString();
    ASSERT_FALSE(base.empty());
    const std::string changed = base + "\n// changed\nstatic const float buildTestMarker = 2.0f;\n";
    testsupport::writeFile("shaders/changed.hlsl", changed);
    b->m_shaderFile = L"shaders/changed.hlsl";
    ASSERT_TRUE(b->build());
    ASSERT_TRUE(b->m_passes[1].pixelShader);
    EXPECT_NE(b->m_passes[1].pixelShader.get(), before.get());
    EXPECT_NE(b->m_passes[1].pixelShader->source.find("buildTestMarker"), std::string::npos);
    EXPECT_EQ(before->source.find("buildTestMarker"), std::string::npos);
}

TEST_F(BuildTest, anHlslErrorLeavesThePassWithoutShadersAndNamesTheLine) {
    const std::string base = FS::readFile(L"shaders/base.hlsl").toString();
    ASSERT_FALSE(base.empty());
    testsupport::writeFile("shaders/broken.hlsl", base + "float4 broken() { return undeclaredThing; }\n");
    testsupport::writeFile("msm/broken.msm", flatShemeText("<shader>shaders/broken.hlsl</shader>"));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(0, L"msm/broken.msm");
    ASSERT_TRUE(sheme);
    for (int pass = 0; pass < MaterialSheme::passCount; ++pass) {
        EXPECT_FALSE(sheme->m_passes[pass].vertexShader) << pass;
        EXPECT_FALSE(sheme->m_passes[pass].pixelShader) << pass;
    }
    // The message names the shader by its label and the line of the generated text.
    const std::string text = materialtest::lastPassText(*sheme);
    const size_t at = text.find("undeclaredThing");
    ASSERT_NE(at, std::string::npos);
    const size_t line = buildTestCount(text.substr(0, at), "\n") + 1;
    EXPECT_TRUE(logContains("material sheme=[msm/broken.msm] pass=[1](" + std::to_string(line) + ","))
        << line;
    EXPECT_TRUE(
        logContains("Shader [material sheme=[msm/broken.msm] pass=[1]:ps_main:ps_5_0] compilaion errors"));
}

TEST_F(BuildTest, aBaseFileWithoutAGeometryEntryLeavesOnlyTheGeometryShaderEmpty) {
    const std::string base = FS::readFile(L"shaders/base.hlsl").toString();
    ASSERT_EQ(base.find("gs_main"), std::string::npos);
    // The same base with a pass-through entry builds the stage in both passes.
    const char* const passThrough =
        "\n#ifdef GS\n[maxvertexcount(3)]\n"
        "void gs_main(triangle VOut input[3], inout TriangleStream<VOut> stream)\n"
        "{\n    for (int i = 0; i < 3; ++i)\n        stream.Append(input[i]);\n"
        "    stream.RestartStrip();\n}\n#endif\n";
    testsupport::writeFile("shaders/withgs.hlsl", base + passThrough);
    testsupport::writeFile("msm/withgs.msm", flatShemeText("<shader>shaders/withgs.hlsl</shader>"));
    const RefPtr<MaterialSheme> staged = graphics().LoadMatSheme(1, L"msm/withgs.msm");
    ASSERT_TRUE(staged);
    for (int pass = 0; pass < MaterialSheme::passCount; ++pass)
        EXPECT_TRUE(staged->m_passes[pass].geometryShader && staged->m_passes[pass].geometryShader->m_pShader)
            << pass;
    testsupport::writeFile("shaders/nogs.hlsl", base);
    testsupport::writeFile("msm/nogs.msm", flatShemeText("<shader>shaders/nogs.hlsl</shader>"));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(1, L"msm/nogs.msm");
    ASSERT_TRUE(sheme);
    for (int pass = 0; pass < MaterialSheme::passCount; ++pass) {
        EXPECT_FALSE(sheme->m_passes[pass].geometryShader) << pass;
        ASSERT_TRUE(sheme->m_passes[pass].vertexShader && sheme->m_passes[pass].pixelShader) << pass;
    }
    // Flag bit 0: the skinned layout, which the instanced one is not.
    const RefPtr<MaterialSheme> plain = graphics().LoadMatSheme(0, L"msm/nogs.msm");
    ASSERT_TRUE(plain && plain->m_passes[1].vertexShader);
    EXPECT_NE(plain->m_passes[1].vertexShader.get(), sheme->m_passes[1].vertexShader.get());
    EXPECT_NE(sheme->m_passes[1].vertexShader->source.find("#define USE_SKELETON\n"), std::string::npos);
    D3D11_INPUT_ELEMENT_DESC instanced[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    EXPECT_TRUE(sheme->m_passes[1].vertexShader->getInputLayout());
    EXPECT_TRUE(sheme->m_passes[1].vertexShader->overrideLayout(instanced, 1)); // kept: one exists
    EXPECT_NE(sheme->m_passes[1].vertexShader->getInputLayout(),
              plain->m_passes[1].vertexShader->getInputLayout());
}

TEST_F(BuildTest, aMissingBaseFileLeavesTheShadersAsTheyWere) {
    testsupport::writeFile("msm/kept.msm", flatShemeText(""));
    const RefPtr<MaterialSheme> sheme = graphics().LoadMatSheme(0, L"msm/kept.msm");
    ASSERT_TRUE(sheme && sheme->m_passes[1].pixelShader);
    const RefPtr<PixelShader> before = sheme->m_passes[1].pixelShader;
    sheme->m_shaderFile = L"shaders/missing.hlsl";
    EXPECT_FALSE(sheme->build());
    EXPECT_EQ(sheme->m_passes[1].pixelShader.get(), before.get());
}

TEST_F(BuildTest, aMaterialOfAShippedSchemeDrawsOnLlvmpipe) {
    const RefPtr<Material> material = graphics().LoadMaterial(0, false, L"materials/crystal.mtl");
    ASSERT_TRUE(material && material->m_sheme);
    EXPECT_EQ(material->m_sheme->getName(), L"msm/crystal.msm");
    const std::vector<uint32_t> pixels = drawQuad(material.get(), 1);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // The quad covers the middle 16 x 16 pixels; the clear colour stays around it.
    size_t inside = 0, changed = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = pixels[size_t(y) * 32 + x];
            if (x >= 8 && x < 24 && y >= 8 && y < 24) {
                ++inside;
                changed += p != materialtest::clearColour;
            } else {
                EXPECT_EQ(p, materialtest::clearColour) << x << "," << y;
            }
        }
    EXPECT_EQ(changed, inside);
    EXPECT_TRUE(plat::testing::gfx::journal().empty()) << plat::testing::gfx::journal().front();
}

// The instance record's world matrix places the model: its axis rows turn and scale it, its
// translation moves it. A quad turned a quarter, halved along its own x and moved right covers
// exactly the pixels the matrix maps it to.
TEST_F(BuildTest, aShippedMaterialDrawsItsInstanceWhereTheRecordsMatrixPutsIt) {
    const RefPtr<Material> material = graphics().LoadMaterial(0, false, L"materials/objects/wood.mtl");
    ASSERT_TRUE(material && material->m_sheme);
    const D3DXMATRIX world(0.0f, 0.5f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f, 0.0f,
                           0.0f, 1.0f);
    const std::vector<uint32_t> pixels = drawQuad(material.get(), 1, world);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    // x from -0.25 to 0.75 and y from -0.25 to 0.25: columns 12 to 27, rows 12 to 19.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool covered = x >= 12 && x < 28 && y >= 12 && y < 20;
            EXPECT_EQ(pixels[size_t(y) * 32 + x] != materialtest::clearColour, covered) << x << "," << y;
        }
}

TEST_F(BuildTest, theTerrainMaterialBindsItsTexturesAndDraws) {
    const RefPtr<Material> material = graphics().LoadMaterial(0, false, L"materials/terrain.mtl");
    ASSERT_TRUE(material && material->m_sheme);
    ASSERT_EQ(material->m_textures.size(), 4u);
    for (uint32_t slot = 0; slot < 4; ++slot) {
        ASSERT_TRUE(material->getTexture(slot)) << slot;
        EXPECT_TRUE(material->getTexture(slot)->isLoaded()) << slot;
    }
    EXPECT_NE(material->m_sheme->m_passes[1].textureMask, 0);
    probe->calls.clear();
    const std::vector<uint32_t> pixels = drawQuad(material.get(), 1);
    EXPECT_GE(probe->count("PSSetShaderResources"), 1u);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_NE(pixels[16 * 32 + 16], materialtest::clearColour);
    EXPECT_EQ(pixels[2 * 32 + 2], materialtest::clearColour);
    // Bound already: binding again changes nothing.
    EXPECT_FALSE(material->bindTextures(*rd));
    EXPECT_TRUE(plat::testing::gfx::journal().empty()) << plat::testing::gfx::journal().front();
}

TEST_F(BuildTest, aFlatSchemeDrawsItsExactColourAndAnEmptyPassDrawsNothing) {
    // Diffuse (0.25, 0.5, 0.75), alpha 1.
    testsupport::writeFile("msm/flat.msm", flatShemeText("", true));
    testsupport::writeFile("materials/flat.mtl", "<sheme res=\"msm/flat.msm\"/>");
    const RefPtr<Material> material = graphics().LoadMaterial(0, false, L"materials/flat.mtl");
    ASSERT_TRUE(material);
    const std::vector<uint32_t> pixels = drawQuad(material.get(), 1);
    ASSERT_EQ(pixels.size(), 32u * 32u);
    const uint32_t centre = pixels[16 * 32 + 16];
    const int expected[4] = {64, 128, 191, 255};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int((centre >> (8 * c)) & 0xFF), expected[c], 1) << c;

    // A material whose pass has no vertex shader binds nothing.
    material->m_passes[1].vertexShader.reset();
    rd->setRenderPass(1);
    EXPECT_FALSE(rd->setMaterial(material.get()));
    EXPECT_FALSE(rd->setMaterial(nullptr));
}

} // namespace
