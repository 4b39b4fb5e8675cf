#include "engine/material/MatOpCross.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpCross::inputs[] = {{3, L"vec1", L""}, {3, L"vec2", L""}};
const SlotInfo MatOpCross::outputs[] = {{3, L"resut", L""}};

SlotInfo MatOpCross::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpCross::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + L"cross( " + in0 + L" , " + in(1) + L" )";
}

} // namespace QNL
