// The work between frames on the main thread: the coroutines, the store platform's callbacks
// and the answer of a confirmation window.
#pragma once

namespace QNL {

void interframeUpdate();

} // namespace QNL
