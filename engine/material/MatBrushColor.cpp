#include "engine/material/MatBrushColor.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatBrushColor::outputs[] = {
    {4, L"color", L""}, {1, L"r", L"r"}, {1, L"g", L"g"}, {1, L"b", L"b"}, {1, L"a", L"a"}};

SlotInfo MatBrushColor::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatBrushColor::emitCode() {
    return head() + L"Input.brushColor";
}

} // namespace QNL
