// The workshop service. (The least that the start-up needs: the content folders and the mod
// sync, which does nothing while the store platform is not initialised.)
#pragma once

#include <engine/core/TheSingleton.h>

namespace QNL {

class Workshop : public TheSingleton<Workshop> {
public:
    // Creates the folders "mods", "scenarios", "maps" and "colorcorrection" that are missing.
    Workshop();
    // Brings the local copies of the subscribed items up to date (store platform only).
    void syncMods();
    int syncCount() const { return syncs_; }

private:
    int syncs_ = 0;
};

} // namespace QNL
