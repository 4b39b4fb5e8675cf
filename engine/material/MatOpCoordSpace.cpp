#include "engine/material/MatOpCoordSpace.h"

#include "engine/material/MatOpOptions.h"
#include "engine/material/MaterialSheme.h"

#include <pugixml.hpp>

namespace QNL {

std::wstring MatOpCoordSpace::emitSpaceCode(const MatOpCoordSpaceText& text) {
    m_pSheme->addDefine(L"USE_TEXTURES");
    if (m_coordSpace == "View")
        return head() + text.view;
    if (m_coordSpace == "World")
        return head() + text.world;
    return head() + text.tbn;
}

void MatOpCoordSpace::resetOptions() {
    m_coordSpace = "TBN";
}

void MatOpCoordSpace::loadOptions(const pugi::xml_node& element) {
    if (const pugi::xml_attribute space = element.attribute("coordspace"))
        m_coordSpace = space.value();
}

void MatOpCoordSpace::saveOptions(pugi::xml_node& element) {
    element.append_attribute("coordspace").set_value(m_coordSpace.c_str());
}

void MatOpCoordSpace::describeOptions(pugi::xml_node& element) {
    writeComboOption(element, "Coord Space", "TBN|View|World", m_coordSpace);
}

void MatOpCoordSpace::applyOption(const pugi::xml_node& value) {
    if (std::string(value.attribute("name").value()) == "Coord Space")
        m_coordSpace = value.text().get();
}

} // namespace QNL
