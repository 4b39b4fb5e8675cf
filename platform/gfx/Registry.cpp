// Live counts, the journal, the present counter and the settings of the front.
#include "gfx/Gfx.h"

#include "base/Config.h"

#include "plat/testing/gfx.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace plat::gfx {

namespace {

std::atomic<int> live[static_cast<int>(Kind::Count)];
std::atomic<long long> presentTotal{0};
std::atomic<long long> latencyOverride{-1};
std::atomic<HRESULT> removed{S_OK};

// A warning repeated each frame would otherwise grow the journal for as long as the game
// runs: it keeps its first lines, the ones that name the first fault.
constexpr size_t journalLimit = 4096;

std::mutex journalLock;
std::vector<std::string>& journalLines() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

void append(const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(journalLock);
        if (journalLines().size() < journalLimit)
            journalLines().push_back(line);
    }
    if (plat::base::config::get("BRK_PLATFORM_VERBOSE") == "1")
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Factory:
        return "IDXGIFactory";
    case Kind::Adapter:
        return "IDXGIAdapter";
    case Kind::Output:
        return "IDXGIOutput";
    case Kind::SwapChain:
        return "IDXGISwapChain";
    case Kind::Device:
        return "ID3D11Device";
    case Kind::Context:
        return "ID3D11DeviceContext";
    case Kind::Buffer:
        return "ID3D11Buffer";
    case Kind::Texture2D:
        return "ID3D11Texture2D";
    case Kind::RenderTargetView:
        return "ID3D11RenderTargetView";
    case Kind::DepthStencilView:
        return "ID3D11DepthStencilView";
    case Kind::ShaderResourceView:
        return "ID3D11ShaderResourceView";
    case Kind::Query:
        return "ID3D11Query";
    case Kind::Texture1D:
        return "ID3D11Texture1D";
    case Kind::Texture3D:
        return "ID3D11Texture3D";
    case Kind::UnorderedAccessView:
        return "ID3D11UnorderedAccessView";
    case Kind::SamplerState:
        return "ID3D11SamplerState";
    case Kind::RasterizerState:
        return "ID3D11RasterizerState";
    case Kind::BlendState:
        return "ID3D11BlendState";
    case Kind::DepthStencilState:
        return "ID3D11DepthStencilState";
    case Kind::InputLayout:
        return "ID3D11InputLayout";
    case Kind::VertexShader:
        return "ID3D11VertexShader";
    case Kind::HullShader:
        return "ID3D11HullShader";
    case Kind::DomainShader:
        return "ID3D11DomainShader";
    case Kind::GeometryShader:
        return "ID3D11GeometryShader";
    case Kind::PixelShader:
        return "ID3D11PixelShader";
    case Kind::ComputeShader:
        return "ID3D11ComputeShader";
    case Kind::Count:
        break;
    }
    return "?";
}

void countCreated(Kind kind) {
    live[static_cast<int>(kind)].fetch_add(1, std::memory_order_relaxed);
}

void countDestroyed(Kind kind) {
    live[static_cast<int>(kind)].fetch_sub(1, std::memory_order_relaxed);
}

void journalError(const std::string& text, const char* source) {
    const std::string line = std::string(source) + " ERROR: " + text;
    append(line);
    if (plat::base::config::get("BRK_D3D_STRICT") == "1") {
        std::fprintf(stderr, "%s\nBRK_D3D_STRICT: stopping at the first error\n", line.c_str());
        std::abort();
    }
}

void journalWarning(const std::string& text, const char* source) {
    append(std::string(source) + " WARNING: " + text);
}

long long presents() {
    return presentTotal.load(std::memory_order_acquire);
}

void countPresent() {
    presentTotal.fetch_add(1, std::memory_order_acq_rel);
}

long long latency() {
    long long forced = latencyOverride.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced;
    return plat::base::config::cached([] { return plat::base::config::getNumber("BRK_D3D_LATENCY", 1); });
}

HRESULT removedReason() {
    return removed.load(std::memory_order_acquire);
}

UINT pitchAlign() {
    const long long align =
        plat::base::config::cached([] { return plat::base::config::getNumber("BRK_D3D_PITCH_ALIGN", 256); });
    return align > 0 && align <= 4096 ? static_cast<UINT>(align) : 256u;
}

} // namespace plat::gfx

namespace plat::testing::gfx {

int liveObjects() {
    int total = 0;
    for (int i = 0; i < static_cast<int>(plat::gfx::Kind::Count); ++i)
        total += plat::gfx::live[i].load(std::memory_order_relaxed);
    return total;
}

int liveObjects(const std::string& typeName) {
    for (int i = 0; i < static_cast<int>(plat::gfx::Kind::Count); ++i)
        if (typeName == plat::gfx::kindName(static_cast<plat::gfx::Kind>(i)))
            return plat::gfx::live[i].load(std::memory_order_relaxed);
    return 0;
}

void setLatency(unsigned presents) {
    plat::gfx::latencyOverride.store(presents, std::memory_order_relaxed);
}

void useLatencySetting() {
    plat::gfx::latencyOverride.store(-1, std::memory_order_relaxed);
}

std::vector<std::string> journal() {
    std::lock_guard<std::mutex> lock(plat::gfx::journalLock);
    return plat::gfx::journalLines();
}

void clearJournal() {
    std::lock_guard<std::mutex> lock(plat::gfx::journalLock);
    plat::gfx::journalLines().clear();
}

void removeDevice(HRESULT reason) {
    plat::gfx::removed.store(reason, std::memory_order_release);
}

long long presentCount() {
    return plat::gfx::presents();
}

} // namespace plat::testing::gfx
