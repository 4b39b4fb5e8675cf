#include "game/terrain/ResourceGridBase.h"

#include "game/config/GameConfig.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

constexpr float resourceGridAngleUnit = 6.283185307f / 256.0f;

// Sets the update flag for the length of a change; the caller holds the grid's mutex.
class ResourceGridChange {
public:
    explicit ResourceGridChange(ResourceGridBase& grid) : grid_(grid) {
        grid_.checkNotInUpdate();
        grid_.inUpdate.store(true, std::memory_order_release);
    }
    ~ResourceGridChange() { grid_.inUpdate.store(false, std::memory_order_release); }
    ResourceGridChange(const ResourceGridChange&) = delete;
    ResourceGridChange& operator=(const ResourceGridChange&) = delete;

private:
    ResourceGridBase& grid_;
};

bool resourceSourceLess(const GameResourceSource& source, ObjectUID uid) {
    return source.getUID() < uid;
}

std::wstring resourceGridWideName(const ResourceSourceConfig& config) {
    return config.wideName.empty() ? utf8ToWide(config.name) : config.wideName;
}

// One "r" entry of a document: a temporary source of the configuration, loaded and added.
void loadResourceGridEntry(ResourceGridBase& grid, const ResourceSourceConfig& config, const pugi::xml_node& entry) {
    GameResourceSource source(config, entry.attribute("lT").as_uint(0));
    source.load(entry);
    grid.addResource(source);
}

// The configuration a document names, after the replacement table; null when it was
// replaced by nothing.
const ResourceSourceConfig* resourceGridConfigOf(const pugi::xml_node& node) {
    const std::wstring wide = utf8ToWide(node.attribute("n").as_string(""));
    GameConfig* config = GameConfig::getInstance();
    const std::string name = config->getResourceReplacement(wideToUtf8(wide));
    if (name.empty())
        return nullptr;
    return &config->getResourceSourceCfg(name);
}

} // namespace

ResourceGridBase::ResourceGridBase(const Landscape& landscape, uint32_t splits, std::string gridName)
    : ResourceGridBase(landscape.getLandSize(), splits, std::move(gridName)) {}

ResourceGridBase::ResourceGridBase(uint32_t land, uint32_t splits, std::string gridName)
    : name(std::move(gridName)), landSize(land), gridSplits(splits) {
    if (gridSplits == 0 || static_cast<int32_t>(landSize) % static_cast<int32_t>(gridSplits) != 0)
        QLOG_STOP << "Land size must be a multiple of grid splits";
    cellSize = landSize / gridSplits;
    const size_t reserve = 4u * static_cast<size_t>(gridSplits) * gridSplits;
    QLOG(0) << static_cast<const void*>(this) << " grid reserve = " << reserve;
    resources.reserve(reserve);
}

ResourceGridBase::~ResourceGridBase() {
    GameMap* map = nullptr;
    for (const GameResourceSource& source : resources) {
        if (!source.getBrush().isValid())
            continue;
        if (!map)
            map = GameMap::getInstance();
        map->removeBrush(source.getBrush());
    }
}

void ResourceGridBase::onRemoveResource(GameResourceSource&) {}

void ResourceGridBase::onAddResource(GameResourceSource&) {}

void ResourceGridBase::checkNotInUpdate() const {
    if (inUpdate.load(std::memory_order_acquire))
        QLOG_STOP << "ERROR! Resource grid[" << name << "] is in update state";
}

uint32_t ResourceGridBase::getBucketKey(const GameResourceSource& source) const {
    const D3DXVECTOR2 pos = source.getPos();
    const int32_t cell = static_cast<int32_t>(cellSize);
    return static_cast<uint32_t>(
        makeBucketKey(truncatedCoordinate(pos.y) / cell, truncatedCoordinate(pos.x) / cell));
}

std::vector<uint32_t>::const_iterator ResourceGridBase::findBucketStart(std::vector<uint32_t>::const_iterator first,
                                                                        std::vector<uint32_t>::const_iterator last,
                                                                        int32_t key) const {
    const auto base = searchMap.cbegin();
    const auto keys = searchKeys.cbegin();
    return base + (std::lower_bound(keys + (first - base), keys + (last - base), key) - keys);
}

void ResourceGridBase::addResource(GameResourceSource& source) {
    guardedStep(QNL_HERE, "ResourceGridBase.addResource", [&] {
        bool accepted = false;
        guardedStep(QNL_HERE, "ResourceGridBase.addResource(acceptResource)", [&] { accepted = acceptResource(source); });
        if (!accepted)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ResourceGridChange change(*this);
        addUnderLock(source);
    });
}

void ResourceGridBase::beginBulk() {
    std::lock_guard<std::mutex> lock(mutex);
    bulk = true;
}

void ResourceGridBase::endBulk() {
    std::lock_guard<std::mutex> lock(mutex);
    ResourceGridChange change(*this);
    mergeWaiting();
    bulk = false;
}

void ResourceGridBase::mergeWaiting() {
    if (waitingCount == 0)
        return;
    // The waiting positions by key, the last added of a cell first; on equal keys they come
    // before the mapped ones, as each one added alone would have gone to its bucket's start.
    std::vector<uint32_t> mergedMap;
    std::vector<int32_t> mergedKeys;
    mergedMap.reserve(searchMap.size() + waitingCount);
    mergedKeys.reserve(searchMap.size() + waitingCount);
    size_t old = 0;
    for (size_t cell = 0; cell < waiting.size(); ++cell) {
        std::vector<Waiting>& added = waiting[cell];
        if (added.empty())
            continue;
        const int32_t key =
            makeBucketKey(static_cast<int32_t>(cell / gridSplits), static_cast<int32_t>(cell % gridSplits));
        for (; old < searchMap.size() && searchKeys[old] < key; ++old) {
            mergedMap.push_back(searchMap[old]);
            mergedKeys.push_back(searchKeys[old]);
        }
        for (auto it = added.rbegin(); it != added.rend(); ++it) {
            mergedMap.push_back(it->index);
            mergedKeys.push_back(key);
        }
        added.clear();
    }
    mergedMap.insert(mergedMap.end(), searchMap.begin() + static_cast<std::ptrdiff_t>(old), searchMap.end());
    mergedKeys.insert(mergedKeys.end(), searchKeys.begin() + static_cast<std::ptrdiff_t>(old),
                      searchKeys.end());
    searchMap.swap(mergedMap);
    searchKeys.swap(mergedKeys);
    waitingCount = 0;
}

void ResourceGridBase::addUnderLock(GameResourceSource& source) {
    guardedStep(QNL_HERE, "ResourceGridBase.addResource(onAddResource)", [&] { onAddResource(source); });
    if (bulk) {
        const uint32_t key = getBucketKey(source);
        const uint32_t row = key >> 16, column = key & 0xFFFFu;
        const bool appends = resources.empty() || resources.back().getUID() < source.getUID();
        if (appends && row < gridSplits && column < gridSplits) {
            if (waiting.empty())
                waiting.resize(static_cast<size_t>(gridSplits) * gridSplits);
            const D3DXVECTOR2 at = source.getPos();
            waiting[static_cast<size_t>(row) * gridSplits + column].push_back(
                Waiting{static_cast<uint32_t>(resources.size()), at.x, at.y, source.getResourceClass()});
            resources.push_back(source);
            ++waitingCount;
            return;
        }
        // Anything else goes the single way, which shifts the mapped positions.
        mergeWaiting();
    }
    const uint32_t p = static_cast<uint32_t>(
        std::lower_bound(resources.begin(), resources.end(), source.getUID(), resourceSourceLess) - resources.begin());
    guardedStep(QNL_HERE, "ResourceGridBase.addResource(insert)",
                [&] { resources.insert(resources.begin() + p, source); });
    guardedStep(QNL_HERE,
                "ResourceGridBase.addResource(transform: " + std::to_string(p) + "/" + std::to_string(resources.size()),
                [&] {
                    // Appending (a new, largest id) moves no source.
                    if (p + 1 == resources.size())
                        return;
                    for (uint32_t& entry : searchMap)
                        if (entry >= p)
                            ++entry;
                });
    guardedStep(QNL_HERE, "ResourceGridBase.addResource(insert idx)", [&] {
        const int32_t key = static_cast<int32_t>(getBucketKey(resources[p]));
        const auto at = findBucketStart(searchMap.cbegin(), searchMap.cend(), key);
        searchKeys.insert(searchKeys.cbegin() + (at - searchMap.cbegin()), key);
        searchMap.insert(at, p);
    });
}

void ResourceGridBase::removeResources(UIDList& uids) {
    std::sort(uids.begin(), uids.end());
    for (size_t i = 1; i < uids.size(); ++i)
        if (uids[i] == uids[i - 1])
            QLOG_STOP << "duplicated UID's to remove";
    std::lock_guard<std::mutex> lock(mutex);
    ResourceGridChange change(*this);
    mergeWaiting();

    // Find and announce, in one forward sweep.
    std::vector<uint32_t> positions;
    positions.reserve(uids.size());
    size_t start = 0;
    size_t front = 0;
    while (front < uids.size()) {
        const ObjectUID u = uids[front];
        if (start > resources.size())
            QLOG_STOP << "Bad findStart";
        const auto it = std::lower_bound(resources.begin() + static_cast<std::ptrdiff_t>(start), resources.end(), u,
                                         resourceSourceLess);
        if (it == resources.end())
            QLOG_STOP << "ResourceSource not found";
        const size_t at = static_cast<size_t>(it - resources.begin());
        if (at >= resources.size())
            QLOG_STOP << "Bad it";
        if (it->getUID() != u)
            QLOG_STOP << "UID's doesn't mach";
        positions.push_back(static_cast<uint32_t>(at));
        onRemoveResource(*it);
        ++front;
        start = at;
    }
    uids.clear();
    if (positions.empty())
        return;

    // Their slots in the search map.
    const size_t k = positions.size();
    std::vector<size_t> slots;
    slots.reserve(k);
    for (size_t i = 0; i < k; ++i) {
        const uint32_t p = positions[i];
        const int32_t key = static_cast<int32_t>(getBucketKey(resources[p]));
        const auto first = findBucketStart(searchMap.cbegin(), searchMap.cend(), key);
        const auto last = findBucketStart(first, searchMap.cend(), key + 1);
        const auto found = std::find(first, last, p);
        if (found == last)
            QLOG_STOP << "resource (i=" << i << ", index=" << p << ", ID=[" << resources[p].getUID()
                      << "]) not found in search map";
        slots.push_back(static_cast<size_t>(found - searchMap.cbegin()));
    }
    // Erase the slots in one pass, keeping the order of the rest.
    std::sort(slots.begin(), slots.end());
    size_t kept = slots[0];
    for (size_t j = 0; j < k; ++j) {
        const size_t to = j + 1 < k ? slots[j + 1] : searchMap.size();
        for (size_t e = slots[j] + 1; e < to; ++e, ++kept) {
            searchMap[kept] = searchMap[e];
            searchKeys[kept] = searchKeys[e];
        }
    }
    searchMap.resize(kept);
    searchKeys.resize(kept);
    // Every remaining entry drops by the number of removed positions below it (the same as
    // lowering, for each removal in turn, the entries above its shifted position).
    for (uint32_t& entry : searchMap)
        entry -= static_cast<uint32_t>(std::lower_bound(positions.begin(), positions.end(), entry) - positions.begin());

    // Close the gaps, keeping the order.
    size_t write = positions[0];
    for (size_t i = 0; i < k; ++i) {
        const size_t from = positions[i] + 1;
        const size_t to = i + 1 < k ? positions[i + 1] : resources.size();
        for (size_t r = from; r < to; ++r)
            resources[write++] = resources[r];
    }
    resources.erase(resources.end() - static_cast<std::ptrdiff_t>(k), resources.end());
}

void ResourceGridBase::sortByUID() {
    std::lock_guard<std::mutex> lock(mutex);
    ResourceGridChange change(*this);
    mergeWaiting();
    const auto byUid = [](const GameResourceSource& a, const GameResourceSource& b) {
        return a.getUID() < b.getUID();
    };
    if (std::is_sorted(resources.begin(), resources.end(), byUid))
        return;
    std::vector<uint32_t> order(resources.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        return resources[a].getUID() < resources[b].getUID();
    });
    std::vector<uint32_t> moved(order.size());
    const SourceArray sorted = [&] {
        SourceArray out;
        out.reserve(order.size());
        for (uint32_t at = 0; at < order.size(); ++at) {
            out.push_back(resources[order[at]]);
            moved[order[at]] = at;
        }
        return out;
    }();
    // Copied back slot by slot: the array keeps its storage.
    std::copy(sorted.begin(), sorted.end(), resources.begin());
    for (uint32_t& entry : searchMap)
        entry = moved[entry];
}

GameResourceSource* ResourceGridBase::getResourceByUID(ObjectUID uid) {
    checkNotInUpdate();
    const auto it = std::lower_bound(resources.begin(), resources.end(), uid, resourceSourceLess);
    if (it == resources.end() || it->getUID() != uid)
        return nullptr;
    return &*it;
}

void ResourceGridBase::load(const pugi::xml_node& node, std::atomic<int32_t>& counter, uint32_t version,
                            const std::function<bool(const ResourceSourceConfig&)>& accept) {
    if (version >= 8) {
        for (const pugi::xml_node group : node.children("res")) {
            if (const ResourceSourceConfig* config = resourceGridConfigOf(group)) {
                if (accept(*config))
                    for (const pugi::xml_node entry : group.children("r"))
                        loadResourceGridEntry(*this, *config, entry);
            }
            counter.fetch_add(1);
        }
        return;
    }
    for (const pugi::xml_node entry : node.children("r")) {
        if (const ResourceSourceConfig* config = resourceGridConfigOf(entry))
            if (accept(*config))
                loadResourceGridEntry(*this, *config, entry);
        counter.fetch_add(1);
    }
}

void ResourceGridBase::save(pugi::xml_node& node, UIDList leftOut,
                            const std::vector<const GameResourceSource*>& waiting) const {
    std::sort(leftOut.begin(), leftOut.end());
    std::vector<const GameResourceSource*> sources;
    sources.reserve(resources.size() + waiting.size());
    for (const GameResourceSource& source : resources)
        sources.push_back(&source);
    sources.insert(sources.end(), waiting.begin(), waiting.end());
    // Sources of one kind mostly follow each other: the last kind's group is kept.
    const ResourceSourceConfig* lastConfig = nullptr;
    pugi::xml_node group;
    for (const GameResourceSource* listed : sources) {
        const GameResourceSource& source = *listed;
        const ResourceSourceConfig* config = source.getCfg();
        if (!config || std::binary_search(leftOut.begin(), leftOut.end(), source.getUID()))
            continue;
        if (config != lastConfig) {
            const std::string name8 = wideToUtf8(resourceGridWideName(*config));
            group = node.find_child_by_attribute("res", "n", name8.c_str());
            if (!group) {
                group = node.append_child("res");
                group.append_attribute("n") = name8.c_str();
            }
            lastConfig = config;
        }
        pugi::xml_node entry = group.append_child("r");
        source.save(entry);
    }
}

void ResourceGridBase::updateResources(uint32_t amount) {
    checkNotInUpdate();
    const float temperature = GameTime::getInstance()->getTemperature();
    for (GameResourceSource& source : resources)
        source.grow(temperature, amount);
}

void ResourceGridBase::updateVisual(bool all) {
    checkNotInUpdate();
    if (all) {
        for (GameResourceSource& source : resources)
            source.updateTransform(false);
        return;
    }
    const uint32_t n = static_cast<uint32_t>(resources.size());
    const uint32_t start = (n * visualCursor) / 8;
    const uint32_t stop = std::min(start + n / 8 + 8, n);
    for (uint32_t i = start; i < stop; ++i)
        resources[i].updateTransform(false);
    visualCursor = (visualCursor + 1) & 7;
}

void ResourceGridBase::initResources() {
    checkNotInUpdate();
    GameMap* map = GameMap::getInstance();
    for (GameResourceSource& source : resources) {
        source.onTransform();
        source.updateTransform(true);
        if (source.getTerrainHeight() < 0.0f)
            map->removeResourceInstance(&source, false, false,
                                        static_cast<float>(randomNumber() & 255) * resourceGridAngleUnit);
    }
}

} // namespace QNL
