#include "engine/material/MatOpASin.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpASin::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpASin::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpASin::create(MaterialSheme* owner, float x, float y) {
    MatOpASin* node = new MatOpASin(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpASin::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpASin::emitCode() {
    return head() + L"asin(" + in(0) + L")";
}

} // namespace QNL
