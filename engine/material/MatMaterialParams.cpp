#include "engine/material/MatMaterialParams.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatMaterialParams::outputs[] = {
    {4, L"v4", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}, {1, L"w", L"w"}};

SlotInfo MatMaterialParams::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatMaterialParams::emitCode() {
    return head() + L"g_currMaterialParams";
}

} // namespace QNL
