#include "engine/material/MatOpPixeDepth.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpPixeDepth::outputs[] = {{1, L"depth", L""}};

SlotInfo MatOpPixeDepth::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpPixeDepth::emitCode() {
    return head() + L"Input.position.z/Input.position.w";
}

} // namespace QNL
