#include "engine/material/MatOpNorm.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpNorm::inputs[] = {{0, L"vec", L""}};
const SlotInfo MatOpNorm::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpNorm::create(MaterialSheme* owner, float x, float y) {
    MatOpNorm* node = new MatOpNorm(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpNorm::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpNorm::emitCode() {
    return head() + L"normalize( " + in(0) + L" )";
}

} // namespace QNL
