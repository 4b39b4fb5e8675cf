#include "win/Handles.h"

#include "plat/win/ipc.h"

#include <mutex>
#include <unordered_map>

namespace plat::win {

namespace {
std::mutex tableLock;
std::unordered_map<Object*, std::shared_ptr<Object>>& table() {
    static auto* handles = new std::unordered_map<Object*, std::shared_ptr<Object>>;
    return *handles;
}
} // namespace

HANDLE addHandle(std::shared_ptr<Object> object) {
    Object* key = object.get();
    std::lock_guard<std::mutex> lock(tableLock);
    table().emplace(key, std::move(object));
    return key;
}

std::shared_ptr<Object> findHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(tableLock);
    auto it = table().find(handle);
    return it == table().end() ? nullptr : it->second;
}

} // namespace plat::win

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<plat::win::Object> closed;
    {
        std::lock_guard<std::mutex> lock(plat::win::tableLock);
        auto it = plat::win::table().find(handle);
        if (it == plat::win::table().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        closed = std::move(it->second);
        plat::win::table().erase(it);
    }
    // The object goes (outside the table lock) once no running wait holds it.
    return TRUE;
}
