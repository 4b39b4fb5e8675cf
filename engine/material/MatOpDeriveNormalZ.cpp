#include "engine/material/MatOpDeriveNormalZ.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpDeriveNormalZ::inputs[] = {{2, L"xy", L""}};
const SlotInfo MatOpDeriveNormalZ::outputs[] = {{3, L"xyz", L""}};

SlotInfo MatOpDeriveNormalZ::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpDeriveNormalZ::emitCode() {
    const std::wstring xy = in(0);
    const std::wstring x = xy + L".x";
    const std::wstring y = xy + L".y";
    return head() + L"float3( " + xy + L".xy, sqrt(1-(" + x + L"*" + x + L" + " + y + L"*" + y + L")) )";
}

} // namespace QNL
