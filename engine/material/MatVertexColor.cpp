#include "engine/material/MatVertexColor.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatVertexColor::outputs[] = {
    {4, L"color", L""}, {1, L"r", L"r"}, {1, L"g", L"g"}, {1, L"b", L"b"}, {1, L"a", L"a"}};

SlotInfo MatVertexColor::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatVertexColor::emitCode() {
    return head() + L"Input.vertexColor";
}

} // namespace QNL
