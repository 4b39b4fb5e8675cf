#include "engine/material/MatOpPixeDepth.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpPixeDepth::outputs[] = {{1, L"depth", L""}};

MatOp* MatOpPixeDepth::create(MaterialSheme* owner, float x, float y) {
    MatOpPixeDepth* node = new MatOpPixeDepth(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpPixeDepth::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpPixeDepth::emitCode() {
    return head() + L"Input.position.z/Input.position.w";
}

} // namespace QNL
