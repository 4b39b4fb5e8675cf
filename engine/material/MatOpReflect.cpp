#include "engine/material/MatOpReflect.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpReflect::inputs[] = {{0, L"src", L""}, {0, L"normal", L""}};
const SlotInfo MatOpReflect::outputs[] = {{0, L"reflect", L""}};

SlotInfo MatOpReflect::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpReflect::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + L"reflect( " + in0 + L" , " + in(1) + L" )";
}

} // namespace QNL
