#include "engine/render/DebugResourceNameHolder.h"

#include "engine/core/Log.h"

#include <plat/d3d11.h>

#include <vector>

namespace QNL {

bool DebugResourceNameHolder::setName(ID3D11DeviceChild* object, const std::string& name) {
    name_ = name;
    if (!object) {
        QLOG(2) << "resource [" << name << "] in null. Set Name FAILED!";
        return false;
    }
    return SUCCEEDED(
        object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(name.size()), name.data()));
}

std::string DebugResourceNameHolder::getName(ID3D11DeviceChild* object) {
    if (!object)
        return {};
    UINT size = 0;
    if (FAILED(object->GetPrivateData(WKPDID_D3DDebugObjectName, &size, nullptr)) || size == 0)
        return {};
    std::vector<char> bytes(size);
    if (FAILED(object->GetPrivateData(WKPDID_D3DDebugObjectName, &size, bytes.data())))
        return {};
    return std::string(bytes.data(), size);
}

} // namespace QNL
