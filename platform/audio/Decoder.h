// Sound files decoded to signed 16-bit interleaved PCM: WAV with our own RIFF reader,
// Ogg Vorbis through libsndfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::audio {

class PcmStream {
public:
    virtual ~PcmStream() = default;
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    uint64_t frames() const { return frames_; }
    // Reads up to `frames` frames; returns the frames read (0 at the end).
    virtual size_t read(int16_t* out, size_t frames) = 0;
    virtual bool rewind() = 0;

protected:
    int rate_ = 0;
    int channels_ = 0;
    uint64_t frames_ = 0;
};

// Null when the file is missing or not a WAV (PCM or float) or Ogg Vorbis file.
std::unique_ptr<PcmStream> openPcmStream(const std::string& path);

// "\" becomes "/", runs of "/" collapse, "./" is dropped, and missing components are
// matched without regard to case. Empty when nothing matches, and for a path that could
// leave the working folder: absolute, with a drive, or with a ".." component.
std::string resolveSoundPath(const std::string& name);

} // namespace plat::audio
