// Narrow text from wide text by keeping the low 8 bits of each character; no code-page
// conversion. Used for job names given as wide literals.
#pragma once

#include <string>

namespace QNL {

// A null pointer gives an empty string.
std::string wideToNarrow(const wchar_t* text);
std::string wideToNarrow(const std::wstring& text);

} // namespace QNL
