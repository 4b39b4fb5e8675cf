// The shader-combination registry: new combinations are numbered and logged once, known ones
// answer their entry, entries keep their shaders alive, and concurrent registrations of one
// combination add one entry.
#include "MaterialGraphTestSupport.h"

#include <engine/material/ShadersCombinationRegistry.h>

#include <tests/support/LogMessages.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace QNL;

namespace {

size_t combinationLines(const std::string& text) {
    size_t count = 0;
    for (const std::string& line : testsupport::logMessages())
        count += line == text;
    return count;
}

TEST(ShadersCombinationRegistry, newCombinationsAreNumberedAndLoggedOnce) {
    graphtest::openLog();
    ShadersCombinationRegistry& registry = ShadersCombinationRegistry::instance();
    EXPECT_EQ(&registry, &ShadersCombinationRegistry::instance());
    const uint32_t first = registry.size();

    PassShaderSet empty;
    const ShadersCombination& none = registry.registerCombination(empty);
    const std::string noneLine =
        "Added new ShadersCombination(<NULL>, <NULL>, <NULL>, <NULL>, <NULL>) idx = ";
    // The empty combination may have come earlier in this process; it is logged at most once.
    EXPECT_EQ(&registry.registerCombination(empty), &none);
    EXPECT_FALSE(none.vertexShader || none.pixelShader || none.geometryShader);
    const uint32_t base = registry.size();
    EXPECT_LE(base, first + 1);

    RefPtr<VertexShader> vs(new VertexShader(nullptr, "", "combo.vs", "vs_main", "vs_5_0"));
    RefPtr<PixelShader> ps(new PixelShader("", "combo.ps", "ps_main", "ps_5_0"));
    RefPtr<PixelShader> clipped(new PixelShader("", "combo.clip", "ps_main", "ps_5_0"));
    clipped->alphaClip = true;
    RefPtr<GeometryShader> gs(new GeometryShader("", "combo.gs", "gs_main", "gs_5_0"));

    PassShaderSet depth;
    depth.vertexShader = vs;
    depth.pixelShader = clipped;
    PassShaderSet gbuff;
    gbuff.vertexShader = vs;
    gbuff.pixelShader = ps;
    gbuff.geometryShader = gs;
    gbuff.textureMask = 5;

    const ShadersCombination& a = registry.registerCombination(depth);
    const ShadersCombination& b = registry.registerCombination(gbuff);
    EXPECT_EQ(&registry.registerCombination(depth), &a);
    EXPECT_EQ(&registry.registerCombination(gbuff), &b);
    // The mask is no part of a combination.
    gbuff.textureMask = 0;
    EXPECT_EQ(&registry.registerCombination(gbuff), &b);
    ASSERT_EQ(registry.size(), base + 2);
    EXPECT_EQ(&registry.entry(base), &a);
    EXPECT_EQ(&registry.entry(base + 1), &b);
    EXPECT_EQ(a.alphaClip, 1u);
    EXPECT_EQ(b.alphaClip, 0u);
    EXPECT_EQ(b.geometryShader.get(), gs.get());

    EXPECT_EQ(
        combinationLines("Added new ShadersCombination(<combo.vs, vs_main, vs_5_0>, <combo.clip, ps_main, "
                         "ps_5_0>, <NULL>, <NULL>, <NULL>) idx = " +
                         std::to_string(base)),
        1u);
    EXPECT_EQ(combinationLines(
                  "Added new ShadersCombination(<combo.vs, vs_main, vs_5_0>, <combo.ps, ps_main, ps_5_0>, "
                  "<combo.gs, gs_main, gs_5_0>, <NULL>, <NULL>) idx = " +
                  std::to_string(base + 1)),
              1u);
    if (base == first + 1) {
        EXPECT_EQ(combinationLines(noneLine + std::to_string(first)), 1u);
    }

    // The entries hold their shaders once the passes let go.
    const int32_t held = ps->refCount();
    depth.clear();
    gbuff.clear();
    EXPECT_EQ(ps->refCount(), held - 1);
    PixelShader* raw = ps.get();
    ps.reset();
    EXPECT_EQ(raw->refCount(), 1);
    EXPECT_EQ(registry.entry(base + 1).pixelShader->getDescription(), "combo.ps, ps_main, ps_5_0");
}

TEST(ShadersCombinationRegistry, threadsRegisteringOneCombinationAddOneEntry) {
    ShadersCombinationRegistry& registry = ShadersCombinationRegistry::instance();
    RefPtr<VertexShader> vs(new VertexShader(nullptr, "", "combo.threads", "vs_main", "vs_5_0"));
    PassShaderSet pass;
    pass.vertexShader = vs;
    const uint32_t before = registry.size();
    std::vector<const ShadersCombination*> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&registry, &pass, &seen, t] {
            for (int i = 0; i < 50; ++i)
                seen[t] = &registry.registerCombination(pass);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(registry.size(), before + 1);
    for (const ShadersCombination* entry : seen) {
        EXPECT_EQ(entry, seen[0]);
    }
}

} // namespace
