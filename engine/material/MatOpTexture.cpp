#include "engine/material/MatOpTexture.h"

#include "engine/core/WideToNarrow.h"
#include "engine/material/MaterialSheme.h"

#include <cstdlib>

namespace QNL {

std::wstring MatOpTexture::emitCode() {
    // The slot: m_str read as a C decimal integer, 0 when empty.
    int slot = 0;
    if (!m_str.empty())
        slot = std::atoi(wideToNarrow(m_str).c_str());
    if (static_cast<unsigned>(slot) < 8u)
        m_pSheme->getPassTextureMask() |= static_cast<uint16_t>(1u << slot);
    const std::wstring texture = L"texSlot" + std::to_wstring(slot);
    std::wstring coords = in(0);
    if (coords.empty())
        coords = L"Input.tc.xy";
    if (dim(1) > 0)
        coords += L"+" + in(1);
    std::wstring expression;
    if (dim(2) <= 0)
        expression = texture + L".Sample( samLinear, " + coords + L" )";
    else
        expression = texture + L".SampleLevel( samLinear, " + coords + L", " + in(2) + L" )";
    m_pSheme->addDefine(L"USE_TEXTURES");
    return head() + expression;
}

} // namespace QNL
