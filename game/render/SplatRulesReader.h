// The splatting rules file ("cfg/splat.xml"): top-level "layer" elements, each with a
// "texIndex" attribute (the layer it paints) and "slope", "height" and "ao" curves.
#pragma once

#include "game/render/SplatRule.h"

#include <cstddef>
#include <vector>

namespace QNL {

// The rules of the text in file order; none for an empty text or one that is not an XML
// document. A rule whose index is past the layer table is logged and dropped.
std::vector<SplatRule> readSplatRules(const char* text, size_t length);

} // namespace QNL
