// The material schemes shipped in msm.pak: each reads without a complaint, every node takes
// part in a pass, the passes compile, their textures have files, and together they use
// every node kind.
#include "MaterialGraphTestSupport.h"

#include <engine/material/MatOpRegistry.h>

#include <tests/support/LogMessages.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace QNL;

namespace {

std::vector<std::wstring> shippedShemeFiles() {
    // Packs are mounted by paths below the file system's root, the test's folder.
    std::filesystem::create_directories("packs");
    std::filesystem::copy_file(std::filesystem::path(BRK_PACKS_DIR) / "msm.pak", "packs/msm.pak",
                               std::filesystem::copy_options::overwrite_existing);
    FileSystem* files = Trove::get();
    int checksum = 0;
    EXPECT_EQ(files->AddFolder(L"packs/msm.pak", L"msm", checksum), TROVE_OK);
    std::vector<std::wstring> names;
    EXPECT_EQ(files->GetFiles(L"msm", names), TROVE_OK);
    std::vector<std::wstring> schemes;
    for (const std::wstring& name : names)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".msm") == 0)
            schemes.push_back(L"msm/" + name);
    return schemes;
}

// The material outputs in the order the build assigns them, with the passes they belong to.
struct ShippedOutput {
    int input;
    const char* name;
    bool depthPass;
};
const ShippedOutput shippedOutputs[] = {{5, "Alpha", true},      {1, "Normal", false}, {2, "Specular", false},
                                        {3, "SpecPower", false}, {4, "Glow", false},   {0, "Diffuse", false}};

TEST(ShippedShemes, everySchemeReadsCleanlyAndItsPassesCompile) {
    graphtest::openLog();
    const std::vector<std::wstring> files = shippedShemeFiles();
    ASSERT_GE(files.size(), 3u);
    std::set<std::wstring> kinds;
    for (const std::wstring& file : files) {
        const std::string label = wideToNarrow(file);
        const size_t linesBefore = testsupport::logMessages().size();
        MaterialSheme sheme(file);
        ASSERT_TRUE(sheme.loadFromFile()) << label;
        ASSERT_FALSE(sheme.m_nodes.empty()) << label;
        EXPECT_EQ(sheme.m_nodes[0]->typeName(), L"Material") << label;
        const std::vector<std::string> lines = testsupport::logMessages();
        for (size_t i = linesBefore; i < lines.size(); ++i)
            for (const char* complaint : {"dropped", "missing", "bad", "unknown", "duplicate", "cycle"}) {
                EXPECT_EQ(lines[i].find(complaint), std::string::npos) << label << ": " << lines[i];
            }

        std::set<MatOpUid> used;
        for (int pass = 0; pass < MaterialSheme::passCount; ++pass) {
            if (!sheme.m_passEnabled[pass])
                continue;
            sheme.startPassCode(pass);
            const MatOpUid output = sheme.m_nodes[0]->m_uid;
            std::string assignments;
            for (const ShippedOutput& o : shippedOutputs) {
                if (pass == 0 && !o.depthPass)
                    continue;
                const std::wstring e = sheme.getInputExpression(output, o.input);
                if (e.empty())
                    continue;
                const std::wstring value =
                    sheme.getInputDimension(output, o.input) == 3 ? L"float4(" + e + L", 0)" : e;
                assignments += std::string("\tMatParams.") + o.name + " = " + wideToNarrow(value) + ";\n";
            }
            EXPECT_EQ(graphtest::compileSetup(sheme, assignments), "") << label << " pass " << pass;
            for (const ShemeCodeLine& line : sheme.m_codeLines)
                used.insert(line.uid);
            for (int slot = 0; slot < MaterialSheme::textureSlots; ++slot)
                if (sheme.m_passTextureMask[pass] & (1 << slot)) {
                    EXPECT_FALSE(sheme.m_textureFiles[slot].empty()) << label << " slot " << slot;
                }
        }
        for (size_t i = 1; i < sheme.m_nodes.size(); ++i) {
            EXPECT_EQ(used.count(sheme.m_nodes[i]->m_uid), 1u)
                << label << ": " << wideToNarrow(sheme.m_nodes[i]->m_comment) << " takes part in no pass";
        }
        for (const MatOp* node : sheme.m_nodes)
            kinds.insert(node->typeName());
    }
    for (size_t i = 0; i < 61; ++i) {
        EXPECT_EQ(kinds.count(registeredMatOpName(i)), 1u) << wideToNarrow(registeredMatOpName(i));
    }
}

} // namespace
