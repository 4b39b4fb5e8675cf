#include "engine/material/MatOpCameraVector.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpCameraVector::outputs[] = {{3, L"vec", L""}};

MatOp* MatOpCameraVector::create(MaterialSheme* owner, float x, float y) {
    MatOpCameraVector* node = new MatOpCameraVector(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpCameraVector::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpCameraVector::emitCode() {
    return head() + L"CameraVector";
}

} // namespace QNL
