// One frame of a particle emitter holding about 10,000 live particles: the update (motion,
// deaths, births at 10,000 a second of one-second lives) and the draw (sort by height, the
// 48-byte vertices of the 8,192 lowest, the draw call). "DeviceOnly" puts a context that
// drops every call in front of the device, so the figure is the CPU time of the frame on
// the engine side; "Update" is the update alone.
#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/EmitVolume.h>
#include <engine/scene/Emitter.h>

#include "tests/engine/render/DeviceProbeContext.h"

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <memory>

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

// An emitter in its steady state of about 10,000 live particles.
std::unique_ptr<QNL::Emitter> steadyEmitter() {
    auto emitter = std::make_unique<QNL::Emitter>(D3DXVECTOR3(0, 0, 0));
    emitter->volume = std::make_shared<QNL::EmitVolumeCube>(20.0f, 4.0f, 20.0f);
    emitter->bornRate = 10000.0f;
    emitter->lifeTime = 1.0f;
    emitter->lifeTimeVariation = 0.0f;
    emitter->speed = D3DXVECTOR3(0, 1.5f, 0);
    emitter->acceleration = D3DXVECTOR3(0.1f, -0.1f, 0.1f);
    for (int i = 0; i < 90; ++i)
        emitter->update(frameSeconds);
    return emitter;
}

void particlesUpdate(benchmark::State& state) {
    std::unique_ptr<QNL::Emitter> emitter = steadyEmitter();
    for (auto _ : state)
        emitter->update(frameSeconds);
    state.counters["particles"] = double(emitter->getParticleCount());
}

void particlesUpdateAndDrawDeviceOnly(benchmark::State& state) {
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    if (!g.hasDevice()) {
        state.SkipWithError("no device");
        return;
    }
    auto* dropping = new deviceprobe::ProbeContext(nullptr);
    dropping->record = false;
    auto device = boost::make_shared<QNL::RenderDevice>(dropping, "bench");
    device->init();
    std::unique_ptr<QNL::Emitter> emitter = steadyEmitter();
    for (auto _ : state) {
        emitter->update(frameSeconds);
        emitter->render(*device, 0);
    }
    state.counters["particles"] = double(emitter->getParticleCount());
    state.counters["drawn"] =
        double(std::min<size_t>(emitter->getParticleCount(), QNL::Emitter::maxDrawnParticles));
}

} // namespace

BENCHMARK(particlesUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(particlesUpdateAndDrawDeviceOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
