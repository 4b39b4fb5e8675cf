#include "engine/material/MatOpSceneDepth.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpSceneDepth::outputs[] = {{1, L"depth", L""}};

SlotInfo MatOpSceneDepth::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpSceneDepth::emitCode() {
    return head() + L"/*sampleDepth(texDepth, screenPos.xy);*/texDepth.Sample( samPoint, screenPos.xy).r";
}

} // namespace QNL
