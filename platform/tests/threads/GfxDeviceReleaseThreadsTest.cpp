// A child asked for its device while another thread drops the device's last reference: it hands
// out the device only while it is alive, never one whose count already reached zero.
#include <plat/d3d11.h>
#include <plat/testing/gfx.h>

#include "platform/tests/support/ComRef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tg = plat::testing::gfx;

namespace {

template <class T> using Ref = testsupport::ComRef<T>;

TEST(GfxDeviceReleaseThreads, aChildHandsOutNoDeviceWhoseLastReferenceIsGone) {
    // The device's destruction runs a while between its count reaching zero and its link being
    // cleared: a child asked in between once added a reference to it, and the device was
    // destroyed twice.
    for (int round = 0; round < 20; ++round) {
        Ref<ID3D11Device> device;
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    device.out(), nullptr, nullptr),
                  S_OK);
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = 64;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        Ref<ID3D11Buffer> buffer;
        ASSERT_EQ(device->CreateBuffer(&desc, nullptr, buffer.out()), S_OK);
        std::atomic<bool> asking{false};
        int handedOut = 0;
        std::thread asker([&] {
            for (;;) {
                ID3D11Device* got = nullptr;
                buffer->GetDevice(&got);
                if (!got)
                    return;
                ++handedOut;
                got->Release();
                asking.store(true);
            }
        });
        while (!asking.load())
            std::this_thread::yield();
        device.reset();
        asker.join();
        EXPECT_GT(handedOut, 0) << "round " << round;
        buffer.reset();
    }
    EXPECT_EQ(tg::liveObjects(), 0);
}

} // namespace
