#include "game/save/SaveDocumentArena.h"

#include <engine/core/Log.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace QNL {

namespace {

// Address space only: a page is made when first written, and then kept.
constexpr size_t rangeBytes = size_t(1) << 30;
constexpr size_t alignment = 16;

struct Range {
    uint8_t* first = nullptr;
    // Moved only by the thread with the open arena, and reset when it closes.
    size_t used = 0;
    // Pieces handed out and not given back yet, from any thread.
    std::atomic<size_t> held{0};
    std::atomic<bool> taken{false};
    // The XML library's memory functions before the range's (the program's own, installed at
    // its entry): everything outside the range goes through them.
    pugi::allocation_function outsideAllocate = nullptr;
    pugi::deallocation_function outsideDeallocate = nullptr;
};

Range& range() {
    static Range* const shared = new Range;
    return *shared;
}

thread_local bool arenaOpenHere = false;

bool inRange(const void* memory) {
    const Range& r = range();
    const auto* byte = static_cast<const uint8_t*>(memory);
    return r.first && byte >= r.first && byte < r.first + rangeBytes;
}

void* allocate(size_t size) {
    if (arenaOpenHere) {
        Range& r = range();
        const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
        if (rounded >= size && rounded <= rangeBytes - r.used) {
            void* memory = r.first + r.used;
            r.used += rounded;
            r.held.fetch_add(1, std::memory_order_relaxed);
            return memory;
        }
    }
    return range().outsideAllocate(size);
}

void deallocate(void* memory) {
    if (inRange(memory)) {
        range().held.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    range().outsideDeallocate(memory);
}

// The range and the XML library's memory functions, once. Memory outside the range still goes
// through the functions installed before, so earlier documents are released as before.
bool prepareRange() {
    static std::once_flag once;
    std::call_once(once, [] {
        // So large a block is mapped as it is first written, never made up front.
        void* memory = std::malloc(rangeBytes);
        if (!memory) {
            QLOG(2) << "save document memory: no range reserved, the usual memory is used";
            return;
        }
        Range& r = range();
        r.first = static_cast<uint8_t*>(memory);
        r.outsideAllocate = pugi::get_memory_allocation_function();
        r.outsideDeallocate = pugi::get_memory_deallocation_function();
        pugi::set_memory_management_functions(allocate, deallocate);
    });
    return range().first != nullptr;
}

} // namespace

SaveDocumentArena::SaveDocumentArena() {
    if (!prepareRange() || range().taken.exchange(true, std::memory_order_acquire))
        return;
    open = true;
    arenaOpenHere = true;
    // The last document may have been released after its arena closed (on another thread).
    Range& r = range();
    if (r.held.load(std::memory_order_acquire) == 0)
        r.used = 0;
}

SaveDocumentArena::~SaveDocumentArena() {
    if (!open)
        return;
    arenaOpenHere = false;
    Range& r = range();
    // A piece still held keeps the range as it is; the next arena goes on after it.
    if (r.held.load(std::memory_order_acquire) == 0)
        r.used = 0;
    r.taken.store(false, std::memory_order_release);
}

void SaveDocumentArena::prepare() {
    prepareRange();
}

size_t SaveDocumentArena::bytesInUse() {
    return range().used;
}

} // namespace QNL
