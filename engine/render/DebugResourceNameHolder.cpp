#include "engine/render/DebugResourceNameHolder.h"

#include <plat/d3d11.h>

#include <map>
#include <mutex>

namespace QNL {

namespace {

// Both live until the process ends: resources held by other files' process-wide objects
// forget their names during the exit.
std::map<const ID3D11DeviceChild*, std::string>& namesTable() {
    static auto* table = new std::map<const ID3D11DeviceChild*, std::string>();
    return *table;
}

std::mutex& namesLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

} // namespace

void DebugResourceNameHolder::setName(ID3D11DeviceChild* object, const std::string& name) {
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> lock(namesLock());
        namesTable()[object] = name;
    }
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(name.size()), name.data());
}

std::string DebugResourceNameHolder::getName(const ID3D11DeviceChild* object) {
    std::lock_guard<std::mutex> lock(namesLock());
    auto it = namesTable().find(object);
    return it == namesTable().end() ? std::string() : it->second;
}

void DebugResourceNameHolder::forget(const ID3D11DeviceChild* object) {
    std::lock_guard<std::mutex> lock(namesLock());
    namesTable().erase(object);
}

size_t DebugResourceNameHolder::count() {
    std::lock_guard<std::mutex> lock(namesLock());
    return namesTable().size();
}

} // namespace QNL
