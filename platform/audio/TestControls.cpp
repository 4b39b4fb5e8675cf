#include "plat/testing/audio.h"

#include "audio/Kit.h"

#include "base/Clock.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace plat::testing::audio {

void advance(ManualClock& clock, uint64_t ms) {
    clock.advance(ms);
    for (const auto& core : plat::audio::liveCores()) {
        std::unique_lock<std::mutex> lock(core->mutex);
        if (core->closing)
            continue;
        const uint64_t request = ++core->tickRequested;
        core->wake.notify_all();
        core->ticked.wait_for(lock, std::chrono::seconds(5), [&] { return core->tickDone >= request; });
    }
}

std::vector<int16_t> loopbackSamples() {
    for (const auto& core : plat::audio::liveCores()) {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (core->backend && core->backend->renders())
            return core->captured;
    }
    return {};
}

namespace {

std::vector<int16_t> tone(int rate, uint32_t milliseconds, double hertz, double amplitude) {
    const size_t frames = static_cast<size_t>(rate) * milliseconds / 1000;
    std::vector<int16_t> samples(frames);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * pi * hertz * i / rate)));
    return samples;
}

void put32(std::ofstream& out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}

void put16(std::ofstream& out, uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

} // namespace

void writeToneWav(const std::string& path, int rate, uint32_t milliseconds, double hertz, double amplitude) {
    const std::vector<int16_t> samples = tone(rate, milliseconds, hertz, amplitude);
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate) * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
}

bool writeToneOgg(const std::string& path, int rate, uint32_t milliseconds, double hertz, double amplitude) {
    const std::vector<int16_t> samples = tone(rate, milliseconds, hertz, amplitude);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t written = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

double loudestWavSample(const std::string& path, size_t* sampleBytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t header = 44;
    if (sampleBytes)
        *sampleBytes = bytes.size() > header ? bytes.size() - header : 0;
    double peak = 0;
    for (size_t i = header; i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::fabs(double(int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)))));
    return peak;
}

} // namespace plat::testing::audio
