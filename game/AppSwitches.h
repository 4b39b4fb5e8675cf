// Process-wide flags of the command line: "-debug" and "-console".
#pragma once

namespace QNL {

extern bool debugSwitch;
extern bool consoleSwitch;

} // namespace QNL
