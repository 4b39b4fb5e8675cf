#include "game/app/BloomConfig.h"

#include "game/app/BloomConfigReader.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/post/PostEffectBloom.h>

#include <string>

namespace QNL {

PostEffectBloom* g_postEffectBloom = nullptr;

namespace {

// The values of the last file read: low, high, small, medium, large.
PostEffectBloom::Params lastLoaded;

bool same(float a, float b) { return a == b; }

} // namespace

void loadBloomConfig(std::wstring path) {
    if (!readBloomConfig(FS::readFile(path), lastLoaded)) {
        QLOG(3) << "parsing config [bloom.cfg] FAILED!";
        stopProgram();
    }

    PostEffectBloom::Params& current = g_postEffectBloom->params;
    const bool unchanged = same(lastLoaded.lowThreshold, current.lowThreshold) &&
                           same(lastLoaded.highThreshold, current.highThreshold) &&
                           same(lastLoaded.weightLarge, current.weightLarge) &&
                           same(lastLoaded.weightMedium, current.weightMedium) &&
                           same(lastLoaded.weightSmall, current.weightSmall);
    if (unchanged)
        return;
    current = lastLoaded;
    g_postEffectBloom->createShaders();
}

} // namespace QNL
