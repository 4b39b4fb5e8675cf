// A registry of one kind of resource: an ordered list of (resource id, counted reference)
// under its own mutex. Every operation holds the mutex for its own length only. Ids come
// from the one process-wide counter (nextResourceId), so they are unique over all kinds.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/ResourceId.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

template <class T> class ResourceManager {
public:
    struct Entry {
        uint32_t id;
        RefPtr<T> object;
    };

    explicit ResourceManager(const char* typeName) : typeName_(std::string("class QNL::") + typeName) {
        entries_.reserve(4096);
    }
    ~ResourceManager() { clear(); }
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Gives the resource the next id and keeps a reference to it.
    RefPtr<T> add(T* resource) {
        RefPtr<T> held(resource);
        if (!resource)
            return held;
        std::lock_guard<std::mutex> lock(mutex_);
        const uint32_t id = nextResourceId();
        resource->setResourceId(id);
        entries_.push_back(Entry{id, held});
        return held;
    }

    // Releases every reference; a resource held elsewhere stays alive with its holder.
    void clear() {
        std::vector<Entry> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(entries_);
        dropped.clear();
    }

    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }

    // The entry at index, or an empty reference when the registry has shrunk below it.
    RefPtr<T> get(size_t index) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return index < entries_.size() ? entries_[index].object : RefPtr<T>();
    }

    // The registered resource with the id, or an empty reference. Entries lie in
    // ascending id order, so the search halves the range.
    RefPtr<T> getById(uint32_t id) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = std::lower_bound(entries_.begin(), entries_.end(), id,
                                      [](const Entry& entry, uint32_t wanted) { return entry.id < wanted; });
        return found != entries_.end() && found->id == id ? found->object : RefPtr<T>();
    }

    // The first entry (lowest index) that the predicate accepts, scanned under one hold of
    // the mutex so a concurrent sweep cannot shrink the list under the scan.
    template <class Predicate> RefPtr<T> find(Predicate&& predicate) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& entry : entries_)
            if (predicate(*entry.object))
                return entry.object;
        return RefPtr<T>();
    }

    // Drops every entry that only the registry holds (count exactly 1); the entries left
    // are in ascending id order. Returns the number dropped.
    uint32_t freeUnused() {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t dropped = 0;
        size_t i = 0;
        while (i < entries_.size()) {
            if (entries_[i].object->refCount() == 1) {
                std::swap(entries_[i], entries_.back());
                entries_.pop_back();
                ++dropped;
            } else {
                ++i;
            }
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return dropped;
    }

    const std::string& typeName() const { return typeName_; }

private:
    std::string typeName_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace QNL
