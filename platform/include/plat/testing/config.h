// Overrides of the layer's environment settings (BRK_WINDOW, BRK_DESKTOP, BRK_CONFIG_DIR,
// BRK_MSGBOX, BRK_AUTOQUIT_FRAMES, ...), which are otherwise read once.
#pragma once

#include <string>

namespace plat::testing {

void setConfig(const std::string& name, const std::string& value);
// Drops every override and reads the environment again at the next use.
void resetConfig();

} // namespace plat::testing
