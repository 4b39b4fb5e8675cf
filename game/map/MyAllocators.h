// The allocator of many containers of world records: every block aligned to 16 bytes. An
// exhausted heap is logged; no exception leaves the allocator (it answers null).
#pragma once

#include <engine/core/Log.h>

#include <cstddef>
#include <exception>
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

    T* allocate(std::size_t n, const void* hint = nullptr) {
        if (n == 0)
            return nullptr;
        const std::size_t bytes = n * sizeof(T);
        void* block = nullptr;
        try {
            block = ::operator new(bytes, std::align_val_t(alignment), std::nothrow);
            if (!block)
                throw AlignedAllocFailure();
        } catch (const std::bad_alloc& e) {
            QLOG(3) << "allocate caught: [" << e.what() << "] on allocation " << bytes << " bytes (hint=" << hint
                    << ")";
        } catch (...) {
            QLOG(3) << "bad allocation of " << bytes << " bytes (hint=" << hint << ")";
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
