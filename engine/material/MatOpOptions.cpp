#include "engine/material/MatOpOptions.h"

#include <pugixml.hpp>

namespace QNL {

void writeComboOption(pugi::xml_node& element, const char* name, const char* variants,
                      const std::string& current) {
    pugi::xml_node value = element.append_child("value");
    value.append_attribute("name").set_value(name);
    value.append_attribute("type").set_value("combo");
    value.append_attribute("variants").set_value(variants);
    value.append_child(pugi::node_pcdata).set_value(current.c_str());
}

} // namespace QNL
