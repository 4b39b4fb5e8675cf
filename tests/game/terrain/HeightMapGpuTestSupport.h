// A probe render device on llvmpipe with the built shader pack mounted, for the height map's
// GPU tests, and read-backs of its float and byte textures.
#pragma once

#include "tests/engine/render/DeviceTestSupport.h"

#include <game/terrain/HeightMap.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace hgputest {

// Mounts the built shader pack over "shaders" once per process.
inline void mountShaderPack() {
    static bool mounted = false;
    if (mounted)
        return;
    std::filesystem::copy_file(BRK_PACKS_DIR "/shaders.pak", "shaders.pak",
                               std::filesystem::copy_options::overwrite_existing);
    int checksum = 0;
    ASSERT_EQ(Trove::get()->AddFolder(L"shaders.pak", L"shaders", checksum), TROVE_OK);
    mounted = true;
}

class HeightMapGpuTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        mountShaderPack();
        dropPerlinTextures();
    }

    void TearDown() override {
        // The device saw no invalid call: bindings, formats and hazards were right.
        for (const std::string& entry : plat::testing::gfx::journal())
            ADD_FAILURE() << entry;
        dropPerlinTextures();
        DeviceTest::TearDown();
    }

    // The process-wide textures belong to the graphics object each test makes afresh.
    static void dropPerlinTextures() {
        QNL::texPerlinPerm.reset();
        QNL::texPerlinGrad.reset();
    }

    // A one-channel float texture, row by row.
    std::vector<float> readFloats(const QNL::RefPtr<QNL::Texture>& texture) {
        const std::vector<uint32_t> bits = readBack(texture);
        std::vector<float> values(bits.size());
        std::memcpy(values.data(), bits.data(), bits.size() * sizeof(float));
        return values;
    }
};

} // namespace hgputest
