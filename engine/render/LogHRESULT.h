// Log lines for failed Direct3D and DXGI calls.
#pragma once

#include <plat/win.h>

#include <string>

namespace QNL {

// One level-0 line at the caller's file and line: the code in hexadecimal, its name and
// its message text; for DXGI_ERROR_DEVICE_REMOVED also " reason=" and the device's reason.
void logHRESULT(const char* file, int line, HRESULT result);

// The symbolic name of a result code ("E_INVALIDARG"), or its hexadecimal value.
std::string resultCodeName(HRESULT code);

} // namespace QNL
