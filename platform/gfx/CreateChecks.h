// Checks shared by the resource creation calls of the device.
#pragma once

#include "plat/d3d11.h"

#include <string>

namespace plat::gfx {

// Journals "<call>: <reason>" as an error and gives E_INVALIDARG.
HRESULT refuse(const char* call, const std::string& reason);
// Levels of a full mip chain down to 1x1x1.
UINT fullMipCount(UINT width, UINT height, UINT depth = 1);
// Usage, CPU access and bind rules shared by buffers and textures; empty when they hold.
std::string usageProblem(D3D11_USAGE usage, UINT bind, UINT cpu, bool hasData);
// Format, bind and misc rules of a texture; empty when they hold.
std::string textureBindProblem(DXGI_FORMAT format, UINT bind, UINT allowedBinds, UINT misc);
// Copies initial data rows into a made subresource.
struct Subresource;
void copyInitialData(Subresource& sub, const D3D11_SUBRESOURCE_DATA& data);

} // namespace plat::gfx
