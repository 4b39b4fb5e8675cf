#include "engine/material/MatOpDot.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpDot::inputs[] = {{0, L"vec1", L""}, {0, L"vec2", L""}};
const SlotInfo MatOpDot::outputs[] = {{1, L"resut", L""}};

SlotInfo MatOpDot::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpDot::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + L"dot( " + in0 + L" , " + in(1) + L" )";
}

} // namespace QNL
