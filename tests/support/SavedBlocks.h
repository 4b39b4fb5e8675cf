// The blocks of a save in memory, served by key; records the keys asked for. And the bytes of
// a block as the running game's save hands it to the writer.
#pragma once

#include <game/render/Landscape.h>
#include <game/save/SaveBlocks.h>

#include <cstdint>
#include <map>
#include <vector>

namespace testsupport {

class SavedBlocks : public QNL::LandscapeBlockSource {
public:
    uint32_t version = 10;
    std::map<uint32_t, std::vector<uint8_t>> blocks;
    std::vector<uint32_t> asked;

    uint32_t getVersion() const override { return version; }
    bool waitData(uint32_t key, std::vector<uint8_t>& bytes) override {
        asked.push_back(key);
        const auto found = blocks.find(key);
        if (found == blocks.end())
            return false;
        bytes = found->second;
        return true;
    }
    template <class T> void put(uint32_t key, const std::vector<T>& values) {
        blocks[key].assign(reinterpret_cast<const uint8_t*>(values.data()),
                           reinterpret_cast<const uint8_t*>(values.data() + values.size()));
    }
};

// The bytes the save hands the writer for the key, the block's work finished; none without data.
inline std::vector<uint8_t> producedBlock(uint32_t key) {
    QNL::SaveBlock block = QNL::produceSaveBlock(key);
    if (block.finish)
        block.finish(block);
    const auto* data = static_cast<const uint8_t*>(block.data);
    return data ? std::vector<uint8_t>(data, data + block.size) : std::vector<uint8_t>();
}

} // namespace testsupport
