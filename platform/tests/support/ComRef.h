// A test's owning reference to a COM-style object of the layer: released at scope end.
#pragma once

namespace testsupport {

template <class T> struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { reset(); }
    void reset() {
        if (p)
            p->Release();
        p = nullptr;
    }
    // The slot for a call that makes the object; drops the one held.
    T** out() {
        reset();
        return &p;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    T* operator->() const { return p; }
    operator T*() const { return p; }
};

} // namespace testsupport
