// The registry of one kind of resource: entries {id, counted reference} in ascending id
// order under the registry's own mutex, which each operation holds for its own length only.
// The registry holds one reference to each resource, so a registered resource lives until
// it is swept (freeUnused) or the registry is cleared. Ids come from allocateResourceId and
// are unique over all registries and all time.
//
// Lookups by content scan with size() and get() (one mutex round trip each) or with find()
// (one hold of the mutex for the whole scan); whoever must not create a thing twice
// serialises its scan and its add with a lock of its own, taken before the registry's.
// A sweep destroys resources under the registry mutex: a resource's destructor must not
// call back into its own registry.
#pragma once

#include "engine/core/Guarded.h"
#include "engine/core/LockWithin.h"
#include "engine/core/RefPtr.h"
#include "engine/render/ResourceId.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace QNL {

namespace internal {

// The registered type's name as the registry reports it ("class QNL::Texture"), cut out of
// the compiler's decorated name of GetTypeName.
template <class T> struct GetTypeNameHelper {
    static std::string GetTypeName() {
        const std::string decorated = __PRETTY_FUNCTION__;
        std::string name;
        const size_t with = decorated.find("T = ");
        if (with != std::string::npos) {
            const size_t begin = with + 4;
            const size_t end = decorated.find_first_of(";]", begin);
            name = decorated.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        }
        return std::is_class<T>::value ? "class " + name : name;
    }
};

} // namespace internal

template <class T> class ResourceManager {
public:
    struct Entry {
        uint32_t id;
        RefPtr<T> object;
    };

    ResourceManager() : typeName_(internal::GetTypeNameHelper<T>::GetTypeName()) { entries_.reserve(reservedEntries); }
    // The short name is only a label for the reader: the type name is always the type's own.
    explicit ResourceManager(const char* /*shortName*/) : ResourceManager() {}
    ~ResourceManager() { clear(); }
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Registers a resource that no registry holds yet: gives it the next id and keeps one
    // reference; returns another. A null resource is not registered.
    RefPtr<T> add(T* resource) {
        if (!resource)
            return RefPtr<T>();
        std::lock_guard<std::mutex> lock(mutex_);
        // The id is taken under the mutex so that entries stay in ascending id order.
        guardedStep(SourceLocation{"ResourceManager", 94}, [&] {
            const uint32_t id = allocateResourceId();
            entries_.push_back(Entry{id, RefPtr<T>(resource)});
        });
        resource->setResourceId(entries_.back().id);
        return entries_.back().object;
    }

    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }
    size_t count() const { return size(); }
    // The entry count into count, waiting at most wait for the mutex; false (count untouched)
    // when another thread held it all that time (a report while a crashed thread holds it).
    bool sizeWithin(std::chrono::milliseconds wait, size_t& count) const {
        std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
        if (!lockWithin([&lock] { return lock.try_lock(); }, wait))
            return false;
        count = entries_.size();
        return true;
    }

    // The resource of entry index, or an empty reference when the registry has shrunk below
    // it since the caller read its size.
    RefPtr<T> get(size_t index) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return index < entries_.size() ? entries_[index].object : RefPtr<T>();
    }

    // The registered resource with that id, or an empty reference.
    RefPtr<T> getById(uint32_t id) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::lower_bound(entries_.begin(), entries_.end(), id,
                                            [](const Entry& entry, uint32_t wanted) { return entry.id < wanted; });
        return found != entries_.end() && found->id == id ? found->object : RefPtr<T>();
    }

    // The first entry (lowest index) that the predicate accepts, scanned under one hold of
    // the mutex so a concurrent sweep cannot move entries under the scan.
    template <class Predicate> RefPtr<T> find(Predicate&& predicate) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& entry : entries_)
            if (predicate(*entry.object))
                return entry.object;
        return RefPtr<T>();
    }

    // Drops every entry whose resource only the registry references (count exactly 1);
    // the entries left are in ascending id order again. Returns the number dropped.
    uint32_t freeUnused() {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t freed = 0;
        size_t i = 0;
        while (i < entries_.size()) {
            if (entries_[i].object->refCount() == 1) {
                std::swap(entries_[i], entries_.back());
                entries_.pop_back();
                ++freed;
            } else {
                ++i;
            }
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
        return freed;
    }

    // Releases every reference; a resource held elsewhere lives on with its holder. The
    // resources are destroyed after the mutex is given back.
    void clear() {
        std::vector<Entry> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            dropped.reserve(std::max(entries_.capacity(), reservedEntries));
            dropped.swap(entries_);
        }
    }

    const std::string& typeName() const { return typeName_; }

private:
    static constexpr size_t reservedEntries = 4096;

    std::vector<Entry> entries_;
    mutable std::mutex mutex_;
    std::string typeName_;
};

} // namespace QNL
