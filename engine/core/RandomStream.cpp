#include "engine/core/RandomStream.h"

namespace QNL {

thread_local RandomStream* RandomStream::current_ = nullptr;

uint64_t RandomStream::seedFor(const char* name) const {
    // FNV-1a over the name's text: the seed is the same in every run, wherever the name lies.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char* c = name; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
    return mix(state_ ^ mix(hash));
}

} // namespace QNL
