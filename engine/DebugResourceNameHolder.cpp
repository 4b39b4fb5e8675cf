#include "DebugResourceNameHolder.h"

#include <plat/d3d11.h>

#include <map>
#include <mutex>

namespace QNL {

namespace {
std::map<const ID3D11DeviceChild*, std::string> names;
std::mutex namesMutex;
} // namespace

void DebugResourceNameHolder::setName(ID3D11DeviceChild* object, const std::string& name) {
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> lock(namesMutex);
        names[object] = name;
    }
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(name.size()), name.data());
}

std::string DebugResourceNameHolder::getName(const ID3D11DeviceChild* object) {
    std::lock_guard<std::mutex> lock(namesMutex);
    auto it = names.find(object);
    return it == names.end() ? std::string() : it->second;
}

void DebugResourceNameHolder::forget(const ID3D11DeviceChild* object) {
    std::lock_guard<std::mutex> lock(namesMutex);
    names.erase(object);
}

size_t DebugResourceNameHolder::count() {
    std::lock_guard<std::mutex> lock(namesMutex);
    return names.size();
}

} // namespace QNL
