// A sound file (WAV or Ogg Vorbis) as the sound kit opens it: decoded whole into one buffer of
// the length its header gives, as a small file is, then rewound and read again in pieces.
#include "tests/fuzz/FuzzFile.h"

#include "audio/Decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// libsndfile 1.2.0 keeps the Vorbis stream information of an Ogg file whose headers it then
// refuses (sf_open returns null, nothing is left to close); the sound kit cannot free it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<plat::audio::PcmStream> stream = plat::audio::openPcmStream(fuzzfile::write(data, size, ".snd"));
    if (!stream)
        return 0;
    if (stream->channels() < 1 || stream->rate() <= 0)
        __builtin_trap();
    std::vector<int16_t> pcm(static_cast<size_t>(stream->frames()) * static_cast<size_t>(stream->channels()));
    const size_t whole = stream->read(pcm.data(), static_cast<size_t>(stream->frames()));
    if (whole > stream->frames())
        __builtin_trap();
    if (!stream->rewind())
        return 0;
    std::vector<int16_t> piece(256 * static_cast<size_t>(stream->channels()));
    size_t again = 0;
    while (size_t got = stream->read(piece.data(), 256)) {
        if (got > 256)
            __builtin_trap();
        again += got;
        if (again > whole)
            break;
    }
    return 0;
}
