// Log lines for failed Direct3D and DXGI calls: the result code with its symbolic name and
// the system's text for it.
#pragma once

#include <plat/win.h>

#include <string>

namespace QNL {

// One level-0 line: "in [file, line N] HRESULT = <hex> = [<message>] [<name>]"; for
// DXGI_ERROR_DEVICE_REMOVED the name is followed by " reason=" and the text of the device's
// removal reason.
void logHRESULT(const char* file, int line, HRESULT code);

// The symbolic name of a result code ("E_INVALIDARG"), "UNKNOWN" for codes not in the table.
std::string getHRESULTName(HRESULT code);
// The system's text for the code, narrowed through the user's locale.
std::string getHRESULTMessage(HRESULT code);

} // namespace QNL
