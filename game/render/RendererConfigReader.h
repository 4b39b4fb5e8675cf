// The renderer's small settings files, "cfg/ao.cfg" and "cfg/shadows.cfg": XML documents of
// top-level elements, each holding one number. A missing element keeps its default; a text
// that is not a number gives 0.
//
//   AmbientOcclusionParams params;
//   if (!readAmbientOcclusionConfig(FS::readFile(L"cfg/ao.cfg"), params)) { ... }
#pragma once

#include "engine/core/FileData.h"

namespace QNL {

struct AmbientOcclusionParams;

// Fills every field but variant and highQuality from the file; false (params untouched) when
// the file is not an XML document.
bool readAmbientOcclusionConfig(const FileData& file, AmbientOcclusionParams& params);
// "lambda" (default 0.5) and "scale" (default 0.1); false (both untouched) when the file is
// not an XML document.
bool readShadowConfig(const FileData& file, float& lambda, float& scale);

} // namespace QNL
