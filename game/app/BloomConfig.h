// The bloom strength files "cfg/bloom*.cfg": five values handed to the bloom effect.
#pragma once

#include "game/app/BloomConfigReader.h"

#include <string>

namespace QNL {

class PostEffectBloom;

// The one bloom effect; the start-up creates it.
extern PostEffectBloom* g_postEffectBloom;

// Reads the file and hands its values to the bloom effect when they differ from what it
// holds. A file that does not parse stops the program.
void loadBloomConfig(std::wstring path);

} // namespace QNL
