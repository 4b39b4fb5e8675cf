// A probe render device on llvmpipe with the built shader pack mounted, for the height map's
// GPU tests, and read-backs of its float and byte textures.
#pragma once

#include "tests/engine/render/DeviceTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <game/terrain/HeightMap.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace hgputest {

class HeightMapGpuTest : public devicetest::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A landscape on the device loads its layer arrays, grass blades and grass shader.
        guitest::mountShaders();
        guitest::mountTextures();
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
