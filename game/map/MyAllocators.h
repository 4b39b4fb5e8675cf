// The allocator of many containers of world records: every block aligned to 16 bytes. An
// exhausted heap is logged; no exception leaves the allocator (it answers null).
#pragma once

#include <engine/core/Log.h>

#include <cstddef>
#include <exception>
#include <limits>
#include <new>

namespace QNL {

// The heap's answer to an exhausted request.
struct AlignedAllocFailure : std::bad_alloc {
    const char* what() const noexcept override { return "bad allocation"; }
};

template <class T>
class AlignedAllocator {
public:
    using value_type = T;
    static constexpr std::size_t alignment = 16;

    template <class U>
    struct rebind {
        using other = AlignedAllocator<U>;
    };

    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept {}

    // Storage for n elements, or null (n = 0, or the heap refused; the refusal is logged).
    T* allocate(std::size_t n) {
        if (n == 0)
            return nullptr;
        // A count whose size does not fit is refused like an exhausted heap.
        const bool fits = n <= std::numeric_limits<std::size_t>::max() / sizeof(T);
        const std::size_t bytes = fits ? n * sizeof(T) : std::numeric_limits<std::size_t>::max();
        const void* const noHint = nullptr;
        void* block = nullptr;
        try {
            if (fits)
                block = ::operator new(bytes, std::align_val_t(alignment), std::nothrow);
            if (!block)
                throw AlignedAllocFailure();
        } catch (const std::bad_alloc& e) {
            QLOG(3) << "allocate caught: [" << e.what() << "] on allocation " << bytes << " bytes (hint=" << noHint
                    << ")";
        } catch (...) {
            QLOG(3) << "bad allocation of " << bytes << " bytes (hint=" << noHint << ")";
        }
        return static_cast<T*>(block);
    }

    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t(alignment)); }

    template <class U>
    bool operator==(const AlignedAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const AlignedAllocator<U>&) const noexcept {
        return false;
    }
};

// The allocator of the map's containers: an AlignedAllocator whose missing block ends the
// program in order (after the allocator's own line) instead of handing a container null.
template <class T>
class AlignedContainerAllocator : public AlignedAllocator<T> {
public:
    template <class U>
    struct rebind {
        using other = AlignedContainerAllocator<U>;
    };

    AlignedContainerAllocator() noexcept = default;
    template <class U>
    AlignedContainerAllocator(const AlignedContainerAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        T* block = AlignedAllocator<T>::allocate(n);
        if (!block && n != 0) {
            QLOG_STOP << "Out of memory for a map container";
            stopProgram();
        }
        return block;
    }
};

} // namespace QNL
