// The handle table: every HANDLE the layer gives out points to an Object registered here.
#pragma once

#include "plat/win/types.h"

#include <memory>

namespace plat::win {

// Base of everything a HANDLE refers to. The object lives while its handle is registered
// or while an operation that looked it up still holds it.
struct Object {
    virtual ~Object() = default;
};

// Registers the object and returns its handle.
HANDLE addHandle(std::shared_ptr<Object> object);

// The object behind a live handle, or null.
std::shared_ptr<Object> findHandle(HANDLE handle);
// The object behind a live handle of type T, or null with the last error ERROR_INVALID_HANDLE.
template <class T> std::shared_ptr<T> findHandleAs(HANDLE handle) {
    auto found = std::dynamic_pointer_cast<T>(findHandle(handle));
    if (!found)
        SetLastError(ERROR_INVALID_HANDLE);
    return found;
}

} // namespace plat::win
