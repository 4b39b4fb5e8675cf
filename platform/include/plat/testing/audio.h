// Test controls of the sound kit.
#pragma once

#include "plat/testing/clock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::testing::audio {

// Moves the test's ManualClock by ms and brings every live sound engine up to the new
// time: the silent mixer moves its sounds, the loopback device renders that span, and the
// kit thread runs one update. The stop events it raised have been delivered on return.
void advance(ManualClock& clock, uint64_t ms);

// Everything the loopback device of the live engine rendered so far: 44100 Hz, stereo,
// signed 16-bit, interleaved. Empty without a loopback engine.
std::vector<int16_t> loopbackSamples();

// Writes a mono 16-bit WAV file holding a sine tone (amplitude 0 makes silence).
void writeToneWav(const std::string& path, int rate, uint32_t milliseconds, double hertz, double amplitude = 0.5);
// The loudest magnitude among the 16-bit samples behind the 44-byte header of a WAV file
// (the form OpenAL Soft's wave writer gives), and through sampleBytes the bytes behind it.
double loudestWavSample(const std::string& path, size_t* sampleBytes = nullptr);
// The same tone as an Ogg Vorbis file. False when it cannot be written.
bool writeToneOgg(const std::string& path, int rate, uint32_t milliseconds, double hertz, double amplitude = 0.5);

} // namespace plat::testing::audio
