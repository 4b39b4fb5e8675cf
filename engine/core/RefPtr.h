// Intrusive counted references to engine objects: RefCountable holds the count, RefPtr
// holds one reference and deletes the object when it drops the last one.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace QNL {

class RefCountable {
public:
    RefCountable() = default;
    RefCountable(const RefCountable&) = delete;
    RefCountable& operator=(const RefCountable&) = delete;
    virtual ~RefCountable() = default;

    void addRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; deletes the object at zero.
    void release() const {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t refCount() const { return count_.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<int32_t> count_{0};
};

template <class T> class RefPtr {
public:
    RefPtr() = default;
    // Takes a reference to the object (a new object starts at zero references).
    RefPtr(T* object) : object_(object) {
        if (object_)
            object_->addRef();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U> RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    // Drops the reference held; the object goes with its last reference.
    void reset() {
        if (T* object = std::exchange(object_, nullptr))
            object->release();
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const RefPtr& other) const { return object_ == other.object_; }
    bool operator!=(const RefPtr& other) const { return object_ != other.object_; }

private:
    T* object_ = nullptr;
};

// Makes a new object and the first reference to it.
template <class T, class... Args> RefPtr<T> makeRef(Args&&... args) {
    return RefPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace QNL
