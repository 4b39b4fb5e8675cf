#include "engine/material/MatOpMaterial.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpMaterial::inputs[] = {{4, L"Diffuse", L""},   {4, L"Normal", L""}, {4, L"Specular", L""},
                                          {4, L"SpecPower", L""}, {4, L"Glow", L""},   {1, L"Alpha", L""},
                                          {4, L"VertPos", L""}};

SlotInfo MatOpMaterial::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpMaterial::emitCode() {
    return std::wstring();
}

} // namespace QNL
