// UTF-8 and wide (UTF-32 on Linux) text at the layer's OS boundaries.
#pragma once

#include <string>

namespace plat::base {

// Decodes UTF-8; malformed bytes become U+FFFD.
std::wstring utf8ToWide(const std::string& text);
// Encodes wide text as UTF-8; values that are no code point become U+FFFD.
std::string wideToUtf8(const std::wstring& text);

} // namespace plat::base
