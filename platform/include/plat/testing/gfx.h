// Test controls of DXGI and Direct3D 11: live objects, the latency, the journal, presents
// and the output's display modes.
#pragma once

#include <plat/d3d11.h>
#include <plat/dxgi.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::testing::gfx {

// Live DXGI and Direct3D objects of every type (device, context, resources, views,
// queries, factories, adapters, outputs, swap chains).
int liveObjects();
// Live objects of one type, by interface name ("ID3D11Texture2D", "IDXGISwapChain", ...).
int liveObjects(const std::string& typeName);

// Presents after which work counts as done (overrides BRK_D3D_LATENCY).
void setLatency(unsigned presents);
// Back to the BRK_D3D_LATENCY setting (1 when unset).
void useLatencySetting();

// Error and warning lines of the device, oldest first: the first 4,096 since the last clear.
std::vector<std::string> journal();
void clearJournal();

// Presents of every swap chain since the process started.
long long presentCount();

// Puts every device into the removed state; GetDeviceRemovedReason then gives `reason`, and
// Present, Map and GetData answer DXGI_ERROR_DEVICE_REMOVED. S_OK makes devices work again.
void removeDevice(HRESULT reason);

// Resources made on other threads whose GL objects the device's render thread has not
// made yet (they are made at the next Present, draw or dispatch, or at first use).
size_t pendingRealisations(ID3D11Device* device);
// Whether Present draws the device's frames into windows on the GPU (otherwise they reach
// windows through main memory).
bool drawsIntoWindows(ID3D11Device* device);

// Replaces the output's mode list (empty: the built-in list again).
void setModes(const std::vector<DXGI_MODE_DESC>& modes);

// One adapter of the factory's list.
struct AdapterInfo {
    std::wstring description = L"Brackenmoor Headless Adapter";
    uint64_t dedicatedVideoMemory = uint64_t(2) << 30;
    uint64_t dedicatedSystemMemory = 0;
    uint64_t sharedSystemMemory = 0;
    bool direct3D10 = true; // passes CheckInterfaceSupport(IID_ID3D10Device)
    bool output = true;     // has output 0
};
// Replaces the factory's adapter list, in enumeration order (empty: the one built-in
// adapter again). Factories made before keep the list they were made with.
void setAdapters(const std::vector<AdapterInfo>& adapters);

} // namespace plat::testing::gfx
