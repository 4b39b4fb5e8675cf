#include "saver/BlockRegistry.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::map<KeyType, std::unique_ptr<BlockBuffer>> buffers;
};

Registry& blockRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

BlockBuffer& getBlockBuffer(KeyType key) {
    Registry& registry = blockRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::unique_ptr<BlockBuffer>& buffer = registry.buffers[key];
    if (!buffer)
        buffer = std::make_unique<BlockBuffer>(blockName(key));
    return *buffer;
}

void freeBlockBuffers() {
    Registry& registry = blockRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.buffers.clear();
}
