// Asks the NVIDIA driver to run the program on the discrete card. (The least that the
// shell needs.)
#pragma once

namespace QNL {

// A failing driver call logs its own line and ends the attempt; never stops the program.
void applyDiscreteCardSetting();

} // namespace QNL
