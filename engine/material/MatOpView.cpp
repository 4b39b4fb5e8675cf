#include "engine/material/MatOpView.h"

#include "engine/material/MatOpOptions.h"
#include "engine/material/MaterialSheme.h"

#include <pugixml.hpp>

namespace QNL {

const SlotInfo MatOpView::outputs[] = {{3, L"xyz", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}};

SlotInfo MatOpView::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpView::emitCode() {
    m_pSheme->addDefine(L"USE_TEXTURES");
    if (m_coordSpace == "View")
        return head() + L"View";
    if (m_coordSpace == "World")
        return head() + L"View.xyz/*mul(View.xyz, (float3x3)g_mViewInv)*/";
    return head() + L"mul(View.xyz, transpose(local2view))";
}

void MatOpView::resetOptions() {
    m_coordSpace = "TBN";
}

void MatOpView::loadOptions(const pugi::xml_node& element) {
    if (const pugi::xml_attribute space = element.attribute("coordspace"))
        m_coordSpace = space.value();
}

void MatOpView::saveOptions(pugi::xml_node& element) {
    element.append_attribute("coordspace").set_value(m_coordSpace.c_str());
}

void MatOpView::describeOptions(pugi::xml_node& element) {
    writeComboOption(element, "Coord Space", "TBN|View|World", m_coordSpace);
}

void MatOpView::applyOption(const pugi::xml_node& value) {
    if (std::string(value.attribute("name").value()) == "Coord Space")
        m_coordSpace = value.text().get();
}

} // namespace QNL
