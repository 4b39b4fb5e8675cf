#include "engine/material/MatOpCameraVector.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpCameraVector::outputs[] = {{3, L"vec", L""}};

SlotInfo MatOpCameraVector::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpCameraVector::emitCode() {
    return head() + L"CameraVector";
}

} // namespace QNL
