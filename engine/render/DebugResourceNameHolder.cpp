#include "engine/render/DebugResourceNameHolder.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"

#include <plat/d3d11.h>

#include <mutex>

namespace QNL {

namespace {

constexpr UINT longestReadableName = 256;

// Serialises setName and getName; both live until the process ends.
std::mutex& debugNameMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Held around the Direct3D call that attaches a name.
std::mutex& privateDataMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

} // namespace

bool DebugResourceNameHolder::setName(ID3D11DeviceChild* object, const std::string& name) {
    bool named = false;
    guardedStep(QNL_HERE, [&] {
        std::lock_guard<std::mutex> guard(debugNameMutex());
        m_lastName = name;
        if (!object) {
            QLOG(2) << "resource [" << name << "] in null. Set Name FAILED!";
            return;
        }
        m_namedObject = object;
        std::lock_guard<std::mutex> dataGuard(privateDataMutex());
        object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(name.size()),
                               name.empty() ? nullptr : name.data());
        named = true;
    });
    return named;
}

bool DebugResourceNameHolder::setName(ID3D11DeviceChild* object, const std::wstring& name) {
    std::string narrow;
    narrow.reserve(name.size());
    for (wchar_t c : name)
        narrow.push_back(static_cast<char>(static_cast<unsigned char>(c & 0xFF)));
    return setName(object, narrow);
}

std::string DebugResourceNameHolder::getName(ID3D11DeviceChild* object) {
    std::string name;
    guardedStep(QNL_HERE, [&] {
        std::lock_guard<std::mutex> guard(debugNameMutex());
        if (!object)
            return;
        char bytes[longestReadableName];
        UINT size = longestReadableName;
        if (SUCCEEDED(object->GetPrivateData(WKPDID_D3DDebugObjectName, &size, bytes)) && size >= 1 &&
            size <= longestReadableName)
            name.assign(bytes, size);
    });
    return name;
}

} // namespace QNL
