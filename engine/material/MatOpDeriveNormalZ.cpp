#include "engine/material/MatOpDeriveNormalZ.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpDeriveNormalZ::emitCode() {
    const std::wstring xy = in(0);
    const std::wstring x = xy + L".x";
    const std::wstring y = xy + L".y";
    return head() + L"float3( " + xy + L".xy, sqrt(1-(" + x + L"*" + x + L" + " + y + L"*" + y + L")) )";
}

} // namespace QNL
