#include "engine/material/MatOpLog.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpLog::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpLog::outputs[] = {{0, L"result", L""}};

MatOp* MatOpLog::create(MaterialSheme* owner, float x, float y) {
    MatOpLog* node = new MatOpLog(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpLog::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpLog::emitCode() {
    return head() + L"log(" + in(0) + L")";
}

} // namespace QNL
