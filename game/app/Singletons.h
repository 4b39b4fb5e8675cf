// The shell's accessors of its process-wide references and the deletion of the global
// singletons in their fixed order.
#pragma once

#include <engine/core/RefPtr.h>

namespace QNL {

class HardwareQuery;

// Empties frameQuery; the query goes with its last reference.
RefPtr<HardwareQuery>* releaseFrameQuery();
// True while there is no render view.
bool isRenderViewMissing();
// Deletes the eleven singletons that the shutdown ends, in their fixed order.
void deleteSingletons();

} // namespace QNL
