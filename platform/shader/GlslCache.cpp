#include "shader/Container.h"
#include "shader/Glsl.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace plat::shader {

namespace {

// FNV-1a, 64 bits: the key only picks the bucket, a hit compares the bytes.
uint64_t hashBytes(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

struct Entry {
    std::vector<uint8_t> bytes;
    std::shared_ptr<const GlslStage> stage;
};

} // namespace

struct GlslCache::State {
    mutable std::mutex mutex;
    std::unordered_multimap<uint64_t, Entry> entries;

    std::shared_ptr<const GlslStage> find(uint64_t key, const uint8_t* p, size_t n) const {
        auto [first, last] = entries.equal_range(key);
        for (auto it = first; it != last; ++it)
            if (it->second.bytes.size() == n && (n == 0 || std::memcmp(it->second.bytes.data(), p, n) == 0))
                return it->second.stage;
        return nullptr;
    }
};

GlslCache::GlslCache() : state_(std::make_unique<State>()) {}
GlslCache::~GlslCache() = default;

std::shared_ptr<const GlslStage> GlslCache::get(const void* bytes, size_t size, std::string* error) {
    if (!bytes && size != 0) {
        if (error)
            *error = "GLSL translation: no bytes";
        return nullptr;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint64_t key = hashBytes(p, size);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (auto hit = state_->find(key, p, size))
            return hit;
    }
    // Translated outside the lock: other shaders need not wait for this one.
    std::optional<Container> container = decode(bytes, size);
    if (!container) {
        if (error)
            *error = "GLSL translation: the bytes are not a shader container";
        return nullptr;
    }
    std::optional<GlslStage> stage = translateToGlsl(*container, error);
    if (!stage)
        return nullptr;
    auto made = std::make_shared<const GlslStage>(std::move(*stage));
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A thread that translated the same bytes meanwhile has won: everyone shares its result.
    if (auto hit = state_->find(key, p, size))
        return hit;
    state_->entries.emplace(key, Entry{std::vector<uint8_t>(p, p + size), made});
    return made;
}

size_t GlslCache::size() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->entries.size();
}

void GlslCache::clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->entries.clear();
}

} // namespace plat::shader
