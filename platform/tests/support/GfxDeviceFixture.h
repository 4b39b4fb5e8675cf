// A Direct3D device and its immediate context for each test, with an empty journal and the
// given latency at the start; at the end every object must be gone.
#pragma once

#include <plat/d3d11.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"

#include <gtest/gtest.h>

namespace testsupport {

class GfxDeviceFixture : public ::testing::Test {
protected:
    explicit GfxDeviceFixture(unsigned latency = 1) : latency_(latency) {}

    void SetUp() override {
        plat::testing::gfx::clearJournal();
        plat::testing::gfx::setLatency(latency_);
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    device.out(), nullptr, context.out()),
                  S_OK);
    }
    void TearDown() override {
        if (context)
            context->ClearState();
        context.reset();
        device.reset();
        EXPECT_EQ(plat::testing::gfx::liveObjects(), 0);
        plat::testing::clearFaults();
        plat::testing::resetConfig();
        plat::testing::gfx::setLatency(1);
    }

    ComRef<ID3D11Device> device;
    ComRef<ID3D11DeviceContext> context;

private:
    unsigned latency_;
};

} // namespace testsupport
