#include "engine/render/LogHRESULT.h"

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"

#include <plat/d3d11.h>

#include <iomanip>
#include <sstream>

namespace QNL {

namespace {

constexpr HRESULT notImplemented = static_cast<HRESULT>(0x80004001u);

std::string hexCode(HRESULT code) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(code);
    return text.str();
}

const char* resultMessage(HRESULT code) {
    switch (code) {
    case S_OK:
        return "The operation completed successfully.";
    case E_FAIL:
        return "Unspecified error.";
    case E_INVALIDARG:
        return "One or more arguments are invalid.";
    case E_OUTOFMEMORY:
        return "Not enough memory.";
    case notImplemented:
        return "Not implemented.";
    case E_POINTER:
        return "Invalid pointer.";
    case DXGI_ERROR_INVALID_CALL:
        return "The application made a call that is invalid.";
    case DXGI_ERROR_NOT_FOUND:
        return "The object was not found.";
    case DXGI_ERROR_UNSUPPORTED:
        return "The requested functionality is not supported by the device or the driver.";
    case DXGI_ERROR_DEVICE_REMOVED:
        return "The video card has been physically removed from the system, or a driver upgrade occurred.";
    case DXGI_ERROR_WAS_STILL_DRAWING:
        return "The GPU was busy at the moment when a call was made.";
    default:
        return "Unknown error.";
    }
}

} // namespace

std::string resultCodeName(HRESULT code) {
    switch (code) {
    case S_OK:
        return "S_OK";
    case S_FALSE:
        return "S_FALSE";
    case E_FAIL:
        return "E_FAIL";
    case E_INVALIDARG:
        return "E_INVALIDARG";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case notImplemented:
        return "E_NOTIMPL";
    case E_POINTER:
        return "E_POINTER";
    case DXGI_ERROR_INVALID_CALL:
        return "DXGI_ERROR_INVALID_CALL";
    case DXGI_ERROR_NOT_FOUND:
        return "DXGI_ERROR_NOT_FOUND";
    case DXGI_ERROR_UNSUPPORTED:
        return "DXGI_ERROR_UNSUPPORTED";
    case DXGI_ERROR_DEVICE_REMOVED:
        return "DXGI_ERROR_DEVICE_REMOVED";
    case DXGI_ERROR_WAS_STILL_DRAWING:
        return "DXGI_ERROR_WAS_STILL_DRAWING";
    case DXGI_STATUS_OCCLUDED:
        return "DXGI_STATUS_OCCLUDED";
    default:
        break;
    }
    return hexCode(code);
}

void logHRESULT(const char* file, int line, HRESULT result) {
    if (getLogLevel() > 0)
        return;
    LogLine entry(file, line);
    entry.stream() << file << "(" << line << "): hr=" << hexCode(result) << " " << resultCodeName(result) << ": "
                   << resultMessage(result);
    if (result == DXGI_ERROR_DEVICE_REMOVED && Graphics::hasInstance() && Graphics::getInstance()->d3dDevice)
        entry.stream() << " reason=" << resultCodeName(Graphics::getInstance()->d3dDevice->GetDeviceRemovedReason());
}

} // namespace QNL
