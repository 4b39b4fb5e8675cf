#include "engine/material/MatOpTime.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpTime::outputs[] = {{1, L"msec", L""}};

SlotInfo MatOpTime::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpTime::emitCode() {
    return head() + L"asuint(g_EngineParam.x)";
}

} // namespace QNL
