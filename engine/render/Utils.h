// Small services shared by the render core and its neighbours: registry keys of resource
// paths, narrowing through the user's locale, integer text, usage names for log lines and
// the text form of a three-float vector. Free of shared state but the module locale, which
// is made once and only read afterwards.
#pragma once

#include <plat/d3d11.h>
#include <plat/d3dx.h>

#include <ostream>
#include <string>

namespace QNL {

// The registry key of a resource path: backslashes become slashes, then each character is
// replaced by the lower case of its low 8 bits ("Textures\Grass.DDS" -> "textures/grass.dds").
std::wstring normalizePath(std::wstring path);

// Narrows through the user's default locale; a character it cannot represent becomes '?'.
std::string narrowWithLocale(const std::wstring& text);

// True for a non-empty text of only '+', '-' and decimal digits (signs anywhere).
bool isIntegerText(const std::wstring& text);

// "default", "immutable", "dynamic", "staging", or "unknown".
std::string getUsageName(D3D11_USAGE usage);

} // namespace QNL

// "(x, y, z)" in the stream's current float formatting. Beside the vector type, so that any
// stream output (the log's included) finds it.
std::ostream& operator<<(std::ostream& out, const D3DXVECTOR3& vector);
