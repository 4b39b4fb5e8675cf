// A bloom strength file ("cfg/bloom*.cfg"): an XML document of five top-level elements,
// "lowThresold", "highThresold", "wieghtLarge", "wieghtMedium" and "wieghtSmall", each holding
// one number.
#pragma once

#include "engine/core/FileData.h"
#include "engine/post/PostEffectBloom.h"

#include <string>

namespace QNL {

// The five values of the file (a missing element or a text that does not start with a number
// gives 0.5, 1.0 for "highThresold"); false (params untouched) when the file is not an XML
// document.
bool readBloomConfig(const FileData& file, PostEffectBloom::Params& params);
// The float at the start of the text, or defaultValue for an empty text or one that does
// not start with a number.
float textToFloat(const std::wstring& text, float defaultValue);

} // namespace QNL
