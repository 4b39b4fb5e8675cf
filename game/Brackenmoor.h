// The start-up of the game program.
#pragma once

// Mounts every pack that exists over its folder, in the fixed order. Returns false at the
// first pack that exists but cannot be mounted; missing packs are skipped.
bool mountDataPacks();
