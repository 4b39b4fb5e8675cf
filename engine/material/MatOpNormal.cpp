#include "engine/material/MatOpNormal.h"

#include "engine/material/MatOpOptions.h"
#include "engine/material/MaterialSheme.h"

#include <pugixml.hpp>

namespace QNL {

const SlotInfo MatOpNormal::outputs[] = {{3, L"xyz", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}};

SlotInfo MatOpNormal::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpNormal::emitCode() {
    m_pSheme->addDefine(L"USE_TEXTURES");
    if (m_coordSpace == "View")
        return head() + L"MatParams.Normal.xyz/*mul(MatParams.Normal.xyz, local2view)*/";
    if (m_coordSpace == "World")
        return head() + L"mul(MatParams.Normal.xyz, local2world)";
    return head() + L"MatParams.Normal.xyz";
}

void MatOpNormal::resetOptions() {
    m_coordSpace = "TBN";
}

void MatOpNormal::loadOptions(const pugi::xml_node& element) {
    if (const pugi::xml_attribute space = element.attribute("coordspace"))
        m_coordSpace = space.value();
}

void MatOpNormal::saveOptions(pugi::xml_node& element) {
    element.append_attribute("coordspace").set_value(m_coordSpace.c_str());
}

void MatOpNormal::describeOptions(pugi::xml_node& element) {
    writeComboOption(element, "Coord Space", "TBN|View|World", m_coordSpace);
}

void MatOpNormal::applyOption(const pugi::xml_node& value) {
    if (std::string(value.attribute("name").value()) == "Coord Space")
        m_coordSpace = value.text().get();
}

} // namespace QNL
