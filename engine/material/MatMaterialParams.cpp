#include "engine/material/MatMaterialParams.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatMaterialParams::outputs[] = {
    {4, L"v4", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}, {1, L"w", L"w"}};

MatOp* MatMaterialParams::create(MaterialSheme* owner, float x, float y) {
    MatMaterialParams* node = new MatMaterialParams(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatMaterialParams::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatMaterialParams::emitCode() {
    return head() + L"g_currMaterialParams";
}

} // namespace QNL
