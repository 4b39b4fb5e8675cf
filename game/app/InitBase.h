// The one-time initialisation of the renderer and the user interface on the first pass of
// the main loop.
#pragma once

namespace QNL {

void initBase();

} // namespace QNL
