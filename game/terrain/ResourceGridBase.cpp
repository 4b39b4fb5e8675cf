#include "game/terrain/ResourceGridBase.h"

#include "game/world/GameTime.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <numeric>
#include <utility>

namespace QNL {

namespace {

// Marks the grid as being changed for the length of a scope.
class ResourceGridUpdateScope {
public:
    explicit ResourceGridUpdateScope(ResourceGridBase& grid) : grid_(grid) { grid_.setUpdating(true); }
    ~ResourceGridUpdateScope() { grid_.setUpdating(false); }
    ResourceGridUpdateScope(const ResourceGridUpdateScope&) = delete;
    ResourceGridUpdateScope& operator=(const ResourceGridUpdateScope&) = delete;

private:
    ResourceGridBase& grid_;
};

} // namespace

ResourceGridBase::ResourceGridBase(std::string gridName, uint16_t cells, uint16_t bucket)
    : name(std::move(gridName)), size(cells), bucketSize(std::max<uint16_t>(bucket, 1)) {}

uint32_t ResourceGridBase::bucketKey(const D3DXVECTOR2& pos) const {
    const uint32_t x = static_cast<uint32_t>(std::max(0, static_cast<int>(pos.x)));
    const uint32_t y = static_cast<uint32_t>(std::max(0, static_cast<int>(pos.y)));
    return (y / bucketSize) * 65536u + x / bucketSize;
}

void ResourceGridBase::addResource(std::unique_ptr<GameResourceSource> source) {
    if (!source)
        return;
    ResourceGridUpdateScope scope(*this);
    resources.push_back(std::move(source));
    rebuildIndex();
    refreshMark = true;
}

void ResourceGridBase::removeResources(std::vector<ObjectUID> uids) {
    if (uids.empty())
        return;
    ResourceGridUpdateScope scope(*this);
    std::sort(uids.begin(), uids.end());
    for (size_t i = 1; i < uids.size(); ++i) {
        if (uids[i] == uids[i - 1]) {
            QLOG(3) << "ERROR! Resource grid[" << name << "] duplicated UID " << uids[i];
        }
    }
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    size_t removed = 0;
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const std::unique_ptr<GameResourceSource>& r) {
                                       const bool listed =
                                           std::binary_search(uids.begin(), uids.end(), r->getUID());
                                       removed += listed ? 1 : 0;
                                       return listed;
                                   }),
                    resources.end());
    if (removed != uids.size()) {
        QLOG(3) << "ERROR! Resource grid[" << name << "] misses " << uids.size() - removed << " resources";
    }
    rebuildIndex();
    refreshMark = true;
}

void ResourceGridBase::updateResources(uint32_t step) {
    refuseWhileUpdating();
    const float temperature = GameTime::getInstance()->getTemperature();
    for (const auto& resource : resources) {
        resource->grow(temperature, step);
        if (resource->isTransformDirty())
            refreshMark = true;
    }
}

void ResourceGridBase::updateVisual(bool all) {
    refuseWhileUpdating();
    const size_t n = resources.size();
    if (all) {
        for (const auto& resource : resources)
            resource->updateTransform(true);
        return;
    }
    const size_t first = n * visualPhase / 8;
    const size_t last = std::min(n, first + n / 8 + 8);
    for (size_t i = first; i < last; ++i)
        resources[i]->updateTransform(true);
    visualPhase = (visualPhase + 1) % 8;
}

void ResourceGridBase::refuseWhileUpdating() const {
    if (isUpdating())
        QLOG_STOP << "ERROR! Resource grid[" << name << "] is in update state";
}

GameResourceSource* ResourceGridBase::getResourceByUID(ObjectUID uid) const {
    for (const auto& resource : resources)
        if (resource->getUID() == uid)
            return resource.get();
    return nullptr;
}

void ResourceGridBase::rebuildIndex() {
    sortedIndex.resize(resources.size());
    std::iota(sortedIndex.begin(), sortedIndex.end(), 0u);
    std::stable_sort(sortedIndex.begin(), sortedIndex.end(), [this](uint32_t a, uint32_t b) {
        return bucketKey(resources[a]->getPos()) < bucketKey(resources[b]->getPos());
    });
}

} // namespace QNL
