// Test controls of the offline store.
#pragma once

#include <plat/steam.h>

#include <cstdint>
#include <map>
#include <string>

namespace plat::testing::store {

// Pumps between a call and its answer (BRK_STORE_LATENCY otherwise).
void setLatency(int pumps);
// SteamAPI_RunCallbacks calls since the process started.
uint64_t pumpCount();
// Answers still queued.
size_t pendingCount();

// Publishes an item as another author would: public, with these key-value tags and a copy
// of contentFolder (may be empty) and of the preview image file (may be empty; queries give
// its file URL). Needs a started store; returns the new id.
PublishedFileId_t publishItem(const std::string& title, const std::multimap<std::string, std::string>& tags,
                              const std::string& contentFolder, AccountID_t owner = 7,
                              const std::string& previewFile = "");

} // namespace plat::testing::store
