#include "engine/material/MatOpScreenCoord.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpScreenCoord::outputs[] = {{2, L"xy", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}};

MatOp* MatOpScreenCoord::create(MaterialSheme* owner, float x, float y) {
    MatOpScreenCoord* node = new MatOpScreenCoord(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpScreenCoord::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpScreenCoord::emitCode() {
    return head() + L"screenPos";
}

} // namespace QNL
