// The work between frames on the main thread, outside the render lock: the coroutines (with
// the bodies other threads handed over), the store platform's callbacks and the answer of a
// confirmation window, in that order.
#pragma once

namespace QNL {

void interframeUpdate();

} // namespace QNL
