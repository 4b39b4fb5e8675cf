#include "engine/render/LogHRESULT.h"

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Utils.h"

#include <plat/d3d11.h>

#include <sstream>

namespace QNL {

namespace {

struct ResultName {
    uint32_t code;
    const char* name;
};

const ResultName resultNames[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004005u, "E_FAIL"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x8876021Cu, "D3DERR_WASSTILLDRAWING"},
    {0x8876086Cu, "D3DERR_INVALIDCALL"},
    {0x887A0001u, "DXGI_ERROR_INVALID_CALL"},
    {0x887A0002u, "DXGI_ERROR_NOT_FOUND"},
    {0x887A0003u, "DXGI_ERROR_MORE_DATA"},
    {0x887A0004u, "DXGI_ERROR_UNSUPPORTED"},
    {0x887A0005u, "DXGI_ERROR_DEVICE_REMOVED"},
    {0x887A0006u, "DXGI_ERROR_DEVICE_HUNG"},
    {0x887A0007u, "DXGI_ERROR_DEVICE_RESET"},
    {0x887A000Au, "DXGI_ERROR_WAS_STILL_DRAWING"},
    {0x887A000Bu, "DXGI_ERROR_FRAME_STATISTICS_DISJOINT"},
    {0x887A000Cu, "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE"},
    {0x887A0020u, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
    {0x887A0021u, "DXGI_ERROR_NONEXCLUSIVE"},
    {0x887A0022u, "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
    {0x887A0026u, "DXGI_ERROR_ACCESS_LOST"},
    {0x887A0027u, "DXGI_ERROR_WAIT_TIMEOUT"},
    {0x887A0028u, "DXGI_ERROR_SESSION_DISCONNECTED"},
    {0x887A0029u, "DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE"},
    {0x887A002Au, "DXGI_ERROR_CANNOT_PROTECT_CONTENT"},
    {0x887A002Bu, "DXGI_ERROR_ACCESS_DENIED"},
    {0x887A002Cu, "DXGI_ERROR_NAME_ALREADY_EXISTS"},
    {0x887C0001u, "D3D11_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS"},
    {0x887C0002u, "D3D11_ERROR_FILE_NOT_FOUND"},
    {0x887C0003u, "D3D11_ERROR_TOO_MANY_UNIQUE_VIEW_OBJECTS"},
    {0x887C0004u, "D3D11_ERROR_DEFERRED_CONTEXT_MAP_WITHOUT_INITIAL_DISCARD"},
};

const char* knownName(HRESULT code) {
    for (const ResultName& entry : resultNames)
        if (entry.code == static_cast<uint32_t>(code))
            return entry.name;
    return nullptr;
}

} // namespace

std::string getHRESULTName(HRESULT code) {
    const char* name = knownName(code);
    return name ? name : "UNKNOWN";
}

std::string getHRESULTMessage(HRESULT code) {
    return narrowWithLocale(plat::win::ComError(code).ErrorMessage());
}

void logHRESULT(const char* file, int line, HRESULT code) {
    if (getLogLevel() > 0)
        return;
    std::string reason;
    if (static_cast<uint32_t>(code) == 0x887A0005u && Graphics::hasInstance() && Graphics::getInstance()->d3dDevice)
        reason = " reason=" + getHRESULTMessage(Graphics::getInstance()->d3dDevice->GetDeviceRemovedReason());
    std::ostringstream hex;
    hex << std::hex << static_cast<uint32_t>(code);
    LogLine("Utils", __LINE__).stream() << "in [" << file << ", line " << line << "] HRESULT = " << hex.str()
                                        << " = [" << getHRESULTMessage(code) << "] [" << getHRESULTName(code)
                                        << reason << "]";
}

} // namespace QNL
