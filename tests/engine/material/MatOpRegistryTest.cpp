// The material-node type registry: the 61 types in order, exact-name lookup, positions and
// the TBN space of the two vector nodes.
#include <engine/material/MatOp.h>
#include <engine/material/MatOpNormal.h>
#include <engine/material/MatOpRegistry.h>
#include <engine/material/MatOpView.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace QNL;

namespace {

MaterialSheme* const owner = reinterpret_cast<MaterialSheme*>(0x1000);

TEST(MatOpRegistry, allTypesAreRegisteredBeforeTheEntryInTheirOrder) {
    ASSERT_EQ(registeredMatOpCount(), 61u);
    EXPECT_EQ(registeredMatOpName(0), L"Material");
    EXPECT_EQ(registeredMatOpName(4), L"PixelDepth");
    EXPECT_EQ(registeredMatOpName(30), L"TimeWave");
    EXPECT_EQ(registeredMatOpName(31), L"CameraVector");
    EXPECT_EQ(registeredMatOpName(60), L"DeriveNormalZ");
}

TEST(MatOpRegistry, namesMakeNodesOfTheirClassWithTheirPlace) {
    const struct {
        const wchar_t* name;
        const char* className;
        const wchar_t* space;
    } cases[] = {{L"Texture", "MatOpTexture", L""},
                 {L"PixelDepth", "MatOpPixeDepth", L""},
                 {L"ViewVector", "MatOpView", L"TBN"},
                 {L"NormalVector", "MatOpNormal", L"TBN"},
                 {L"Invert", "MatOpInv", L""},
                 {L"Normalize", "MatOpNorm", L""},
                 {L"Constant3", "MatOpConstant3Vector", L""},
                 {L"BrushColor", "MatBrushColor", L""}};
    for (const auto& c : cases) {
        std::unique_ptr<MatOp> node(createMatOp(c.name, owner, 12.5f, -3.0f));
        ASSERT_NE(node, nullptr) << c.className;
        const MatOp& made = *node;
        EXPECT_NE(std::string(typeid(made).name()).find(c.className), std::string::npos) << c.className;
        EXPECT_EQ(node->typeName(), c.name);
        EXPECT_EQ(node->m_pSheme, owner);
        EXPECT_FLOAT_EQ(node->m_x, 12.5f);
        EXPECT_FLOAT_EQ(node->m_y, -3.0f);
        std::wstring space;
        if (auto* view = dynamic_cast<MatOpView*>(node.get()))
            space.assign(view->m_coordSpace.begin(), view->m_coordSpace.end());
        if (auto* normal = dynamic_cast<MatOpNormal*>(node.get()))
            space.assign(normal->m_coordSpace.begin(), normal->m_coordSpace.end());
        EXPECT_EQ(space, c.space) << c.className;
    }
}

TEST(MatOpRegistry, unknownNamesMakeNothingAndLetterCaseCounts) {
    for (const wchar_t* name : {L"material", L"Multiply", L"", L"Texture "})
        EXPECT_EQ(createMatOp(name, owner, 0, 0), nullptr);
}

TEST(MatOpRegistry, theTableHoldsTheSixtyOneNamesInOrderAndEachLookupMakesANewNode) {
    const wchar_t* const names[] = {
        L"Material",  L"Texture",      L"TexCoord",  L"SceneDepth",     L"PixelDepth", L"ScreenCoord", L"BrushColor",
        L"MaterialParams", L"VertexColor", L"BumpOffset", L"ViewVector", L"NormalVector", L"Mul",       L"Mad",
        L"Div",       L"Add",          L"Sub",       L"Max",            L"Min",        L"Frac",        L"Ceil",
        L"Floor",     L"Fmod",         L"Log",       L"Log2",           L"Log10",      L"Sign",        L"Power",
        L"Lerp",      L"Time",         L"TimeWave",  L"CameraVector",   L"FaceSign",   L"Constant",    L"Constant2",
        L"Constant3", L"Constant4",    L"Mask",      L"Clamp",          L"Saturate",   L"Append",      L"Abs",
        L"Invert",    L"OneMinus",     L"Panner",    L"Step",           L"SmoothStep", L"Sin",         L"Cos",
        L"Tan",       L"ASin",         L"ACos",      L"ATan",           L"Exp",        L"Exp2",        L"Dot",
        L"Distance",  L"Cross",        L"Normalize", L"Reflect",        L"DeriveNormalZ"};
    const std::vector<MatOpRegistry::Entry>& entries = MatOpRegistry::entries();
    ASSERT_GE(entries.size(), 61u);
    for (size_t i = 0; i < 61; ++i) {
        EXPECT_EQ(entries[i].name, names[i]) << i;
        // Every registered node reports the name it was made by.
        std::unique_ptr<MatOp> node(MatOpRegistry::Create(names[i], owner, 1.0f, 2.0f));
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->typeName(), names[i]);
    }
    // "Log" is not a prefix match of "Log2" or "Log10"; "Log1" is no name.
    std::unique_ptr<MatOp> log(MatOpRegistry::Create(L"Log", owner, 0, 0));
    const MatOp& made = *log;
    EXPECT_EQ(std::string(typeid(made).name()).find("MatOpLog2"), std::string::npos);
    EXPECT_EQ(MatOpRegistry::Create(L"Log1", owner, 0, 0), nullptr);
    std::unique_ptr<MatOp> first(MatOpRegistry::Create(L"Material", owner, 0, 0));
    std::unique_ptr<MatOp> second(MatOpRegistry::Create(L"Material", owner, 0, 0));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->m_pSheme, owner);
}

TEST(MatOpRegistry, aLaterRegistrationOfAKnownNameIsNeverReached) {
    static int calls = 0;
    registerMatOp(L"Mul", [](MaterialSheme* o, float, float) -> MatOp* {
        ++calls;
        return MatOpView::create(o, 0, 0);
    });
    std::unique_ptr<MatOp> node(createMatOp(L"Mul", owner, 0, 0));
    EXPECT_EQ(node->typeName(), L"Mul");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(registeredMatOpCount(), 62u);
}

} // namespace
