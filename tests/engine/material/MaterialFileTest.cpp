// Material files: what a file gives (scheme, textures by slot), the failure paths of missing,
// empty, malformed and truncated files and of missing or unknown schemes, the registry keys.
#include "MaterialBuildTestSupport.h"

#include <engine/material/ShadersCombinationRegistry.h>

namespace {

using namespace QNL;
using materialtest::BuildTest;
using testsupport::logContains;
using testsupport::logHas;

class MaterialFileTest : public BuildTest {
protected:
    // A material of the file loaded the way Graphics::LoadMaterial does, unregistered.
    RefPtr<Material> load(const std::string& file, bool& result, uint64_t flags = 0) {
        RefPtr<Material> material(new Material());
        material->m_flags = flags;
        material->setName(std::wstring(file.begin(), file.end()));
        result = material->Load(false);
        return material;
    }
};

TEST_F(MaterialFileTest, badFilesTakeTheirFailurePathWithALogLine) {
    struct Case {
        const char* name;
        const char* bytes; // null: no file
        bool result;
        const char* sheme; // null: no scheme
        std::vector<std::string> lines;
        const char* absent; // a line the load must not write, or null
    };
    const Case cases[] = {
        {"missing",
         nullptr,
         false,
         nullptr,
         {"QNL::Material::Load(materials/missing.mtl) FAILED! File not found!"},
         nullptr},
        {"malformed",
         "<sheme res=\"msm/water.msm\"/><texture slot=\"0\" res=\"a.dds\"></sheme>",
         false,
         nullptr,
         {"Material::Load load XML failed!"},
         "Material::Load(materials/malformed.mtl) "},
        {"truncated",
         "<sheme res=\"msm/wat",
         false,
         nullptr,
         {"Material::Load load XML failed!"},
         "Material::Load(materials/truncated.mtl) "},
        {"empty", "", true, "default.msm", {"QNL::Material::Load() m_sheme.get()==NULL. Using Default.msm!"}, nullptr},
        {"unknown", "<sheme res=\"msm/nosuch.msm\"/>", true, "msm/nosuch.msm", {}, nullptr},
        {"noscheme",
         "<texture slot=\"0\" res=\"textures/a.dds\"/>",
         true,
         "",
         {},
         "Material::Load(materials/noscheme.mtl) "},
        {"wrapped",
         "<material><sheme res=\"msm/water.msm\"/></material>",
         true,
         "",
         {},
         "Material::Load(materials/wrapped.mtl) "},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("materials/") + c.name + ".mtl";
        if (c.bytes)
            testsupport::writeFile(file, c.bytes);
        bool result = !c.result;
        const RefPtr<Material> material = load(file, result);
        EXPECT_EQ(result, c.result) << c.name;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(logContains(line)) << c.name << ": " << line;
        if (c.absent)
            EXPECT_FALSE(logContains(c.absent)) << c.name << ": " << c.absent;
        if (!c.sheme) {
            EXPECT_FALSE(material->m_sheme) << c.name;
            EXPECT_TRUE(material->m_textures.empty()) << c.name;
            EXPECT_FALSE(material->m_passes[1].vertexShader) << c.name;
            rd->setRenderPass(1);
            EXPECT_FALSE(rd->setMaterial(material.get())) << c.name;
            continue;
        }
        ASSERT_TRUE(material->m_sheme) << c.name;
        EXPECT_EQ(material->m_sheme->getNarrowName(), c.sheme) << c.name;
        EXPECT_EQ(material->m_sheme->m_flags, 0u) << c.name;
        // A scheme without a file is the default graph: it still draws.
        EXPECT_EQ(material->m_passes[1].pixelShader.get(), material->m_sheme->m_passes[1].pixelShader.get());
        EXPECT_TRUE(material->m_passes[1].vertexShader) << c.name;
    }
    EXPECT_TRUE(logHas("Material::Load load XML failed!"));
}

TEST_F(MaterialFileTest, textureElementsFollowTheirSlots) {
    testsupport::writeFile("materials/slots.mtl", "<sheme res=\"msm/terrain.msm\"/>\n"
                                                  "<texture slot=\"1\" res=\"textures/one.dds\"/>\n"
                                                  "<texture slot=\"1\" res=\"textures/oneAgain.dds\"/>\n"
                                                  "<texture slot=\"0x3\" res=\"textures/three.dds\"/>\n"
                                                  "<texture slot=\"abc\" res=\"textures/zero.dds\"/>\n"
                                                  "<texture slot=\"8\" res=\"textures/eight.dds\"/>\n"
                                                  "<texture slot=\"-1\" res=\"textures/minus.dds\"/>\n"
                                                  "<texture res=\"textures/noslot.dds\"/>\n");
    const RefPtr<Material> material = graphics().LoadMaterial(0, false, L"materials/slots.mtl");
    ASSERT_TRUE(material && material->m_sheme);
    std::vector<int32_t> slots;
    for (const auto& entry : material->m_textures)
        slots.push_back(entry.first);
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 3}));
    const struct {
        uint32_t slot;
        const wchar_t* file;
    } kept[] = {{0, L"textures/zero.dds"}, {1, L"textures/oneagain.dds"}, {3, L"textures/three.dds"}};
    for (const auto& k : kept) {
        const RefPtr<Texture> texture = material->getTexture(k.slot);
        ASSERT_TRUE(texture) << k.slot;
        EXPECT_EQ(texture->getName(), graphics().LoadTexture(k.file, false)->getName());
    }
    EXPECT_FALSE(material->getTexture(2));
    EXPECT_FALSE(material->getTexture(8));
    // Loaded (and registered) though not kept: the first of slot 1 and slot 8; never loaded:
    // slot -1 and the element without a slot.
    EXPECT_TRUE(graphics().findTexture(L"textures/one.dds"));
    EXPECT_TRUE(graphics().findTexture(L"textures/eight.dds"));
    EXPECT_FALSE(graphics().findTexture(L"textures/minus.dds"));
    EXPECT_FALSE(graphics().findTexture(L"textures/noslot.dds"));
    // No texture in the pass's mask is ready: nothing is bound.
    rd->setRenderPass(1);
    EXPECT_TRUE(rd->setMaterial(material.get()));
}

TEST_F(MaterialFileTest, theKeyIsTheNameAndTheFlagWord) {
    const RefPtr<Material> plain = graphics().LoadMaterial(0, true, L"materials/water.mtl");
    const RefPtr<Material> skinned = graphics().LoadMaterial(1, true, L"materials/water.mtl");
    ASSERT_TRUE(plain && skinned);
    EXPECT_NE(plain.get(), skinned.get());
    EXPECT_EQ(graphics().LoadMaterial(0, true, L"MATERIALS\\water.mtl").get(), plain.get());
    ASSERT_TRUE(plain->m_sheme && skinned->m_sheme);
    EXPECT_NE(plain->m_sheme.get(), skinned->m_sheme.get());
    EXPECT_EQ(skinned->m_sheme->m_flags, 1u);
    EXPECT_EQ(graphics().materials.size(), 2u);

    // An empty skinned material falls back to the plain default scheme.
    testsupport::writeFile("materials/blank.mtl", "");
    const RefPtr<Material> blank = graphics().LoadMaterial(1, false, L"materials/blank.mtl");
    ASSERT_TRUE(blank && blank->m_sheme);
    EXPECT_EQ(blank->m_sheme->getNarrowName(), "default.msm");
    EXPECT_EQ(blank->m_sheme->m_flags, 0u);
}

TEST_F(MaterialFileTest, aRebuiltSchemeReachesItsMaterialsAndTheirCombinations) {
    const RefPtr<Material> material = graphics().LoadMaterial(0, false, L"materials/crystal.mtl");
    ASSERT_TRUE(material && material->m_sheme);
    const uint32_t combinations = ShadersCombinationRegistry::instance().size();
    const std::string base = FS::readFile(L"shaders/base.hlsl").toString();
    testsupport::writeFile("shaders/rebuilt.hlsl", base + "\nstatic const float fileTestRebuilt = 1.0f;\n");
    material->m_sheme->m_shaderFile = L"shaders/rebuilt.hlsl";
    ASSERT_TRUE(material->m_sheme->build());
    for (int pass = 0; pass < MaterialSheme::passCount; ++pass)
        EXPECT_EQ(material->m_passes[pass].pixelShader.get(),
                  material->m_sheme->m_passes[pass].pixelShader.get());
    EXPECT_NE(material->m_passes[1].pixelShader->source.find("fileTestRebuilt"), std::string::npos);
    EXPECT_EQ(ShadersCombinationRegistry::instance().size(), combinations + 2);
}

} // namespace
