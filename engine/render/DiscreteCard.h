// Asks the NVIDIA driver to run the program on the discrete card of a switchable-graphics
// machine: three settings written into the driver's base profile, once per start, before
// the main window and the device exist.
#pragma once

namespace QNL {

// Every driver call is checked; the first that fails logs its line and ends the attempt
// (without the driver that is the first call). Never stops the program.
void applyDiscreteCardSetting();

} // namespace QNL
