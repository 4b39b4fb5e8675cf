// The engine's text options and the user's locale. (The least that the shell needs: the
// option table that the material-scheme generation reads, and narrowing with the locale.)
#pragma once

#include <locale>
#include <string>

namespace QNL {

// Stores value under name, replacing an earlier value.
void setShaderOption(const std::string& name, const std::string& value);
// The stored value, or "default" when the name was never set.
const std::string& getShaderOption(const std::string& name);

// The locale of the user's default settings, made with the process.
const std::locale& userLocale();
// Narrows with the user's locale; characters without a narrow form become '?'.
std::string narrowString(const std::wstring& text);

} // namespace QNL
