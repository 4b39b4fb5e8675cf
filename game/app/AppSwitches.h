// Process-wide flags of the command line: "-debug" and "-console".
#pragma once

namespace QNL {

extern bool debugModeEnabled;
extern bool consoleEnabled;

} // namespace QNL
