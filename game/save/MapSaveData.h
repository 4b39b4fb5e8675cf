// The block reader of a level load: the save writer's first answer (version and land size)
// and one request per block over the load's channel. The level-load thread uses it alone.
#pragma once

#include "game/render/Landscape.h"
#include "game/save/ShareDataServer.h"

#include <cstdint>
#include <vector>

namespace QNL {

class MapSaveData : public LandscapeBlockSource {
public:
    // Waits up to 5 s for the first answer and logs "get version: V", "get land size: N";
    // version and land size stay 0 (nothing logged) when none came.
    explicit MapSaveData(ShareDataServer& channel);

    uint32_t getVersion() const override { return version_; }
    uint32_t getLandSize() const { return landSize_; }
    bool answered() const { return requestWord_ != nullptr; }

    // The block of key in the shared memory, valid until the next request; null (size 0)
    // after the two log lines when no answer came within 100 s.
    const uint8_t* waitData(uint32_t key, uint32_t& size);
    // The same block copied out; false when it did not come.
    bool waitData(uint32_t key, std::vector<uint8_t>& bytes) override;
    // Stores the end key; nothing is awaited. Only after an answer.
    void end();

private:
    ShareDataServer& channel_;
    uint32_t version_ = 0;
    uint32_t landSize_ = 0;
    uint32_t* requestWord_ = nullptr;
};

} // namespace QNL
