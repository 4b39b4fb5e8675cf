// The engine's text options (the table that the material-scheme generation reads) and the
// user's locale with narrowing through it.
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
