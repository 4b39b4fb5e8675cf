#include "engine/material/MatOpTime.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpTime::outputs[] = {{1, L"msec", L""}};

MatOp* MatOpTime::create(MaterialSheme* owner, float x, float y) {
    MatOpTime* node = new MatOpTime(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpTime::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpTime::emitCode() {
    return head() + L"asuint(g_EngineParam.x)";
}

} // namespace QNL
