// The size report of the first pass: one log line per engine and game type.
#pragma once

namespace QNL {

// Logs "sizeof(<type>) = <bytes>" for the 41 reported types, in their fixed order; a name
// that no type of this engine bears reports 0.
void logTypeSizes();

} // namespace QNL
