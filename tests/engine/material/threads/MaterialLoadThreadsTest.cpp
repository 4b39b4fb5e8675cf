// Loader threads asking for the same materials and schemes at once: each key is read,
// built and registered once, and every thread gets the registered object. Runs under
// ThreadSanitizer.
#include "tests/engine/material/MaterialBuildTestSupport.h"

#include <thread>

namespace {

using namespace QNL;
using materialtest::BuildTest;

TEST_F(BuildTest, loaderThreadsLoadEachMaterialAndSchemeOnce) {
    const std::wstring materials[] = {L"materials/crystal.mtl", L"materials/water.mtl",
                                      L"materials/foliage.mtl", L"materials/terrain.mtl"};
    const std::wstring shemes[] = {L"msm/crystal.msm", L"msm/water.msm", L"msm/foliage.msm",
                                   L"msm/terrain.msm"};
    constexpr int threadCount = 6;
    RefPtr<Material> gotMaterials[threadCount][4];
    RefPtr<MaterialSheme> gotShemes[threadCount][4];
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            // Each thread starts at another key; half ask for the scheme first.
            for (int i = 0; i < 4; ++i) {
                const int k = (i + t) % 4;
                if (t % 2) {
                    gotShemes[t][k] = graphics().LoadMatSheme(0, shemes[k]);
                    gotMaterials[t][k] = graphics().LoadMaterial(0, true, materials[k]);
                } else {
                    gotMaterials[t][k] = graphics().LoadMaterial(0, true, materials[k]);
                    gotShemes[t][k] = graphics().LoadMatSheme(0, shemes[k]);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(graphics().materials.size(), 4u);
    EXPECT_EQ(graphics().materialShemes.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(gotMaterials[0][k] && gotShemes[0][k]) << k;
        EXPECT_EQ(gotMaterials[0][k]->m_sheme.get(), gotShemes[0][k].get()) << k;
        EXPECT_TRUE(gotShemes[0][k]->m_passes[1].pixelShader) << k;
        for (int t = 1; t < threadCount; ++t) {
            EXPECT_EQ(gotMaterials[t][k].get(), gotMaterials[0][k].get()) << t << " " << k;
            EXPECT_EQ(gotShemes[t][k].get(), gotShemes[0][k].get()) << t << " " << k;
        }
    }
}

} // namespace
