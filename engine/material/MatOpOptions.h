// The editor's option elements of material-graph nodes.
#pragma once

#include <string>

namespace pugi {
class xml_node;
}

namespace QNL {

// Appends <value name="..." type="combo" variants="...">current</value> to element.
void writeComboOption(pugi::xml_node& element, const char* name, const char* variants,
                      const std::string& current);

} // namespace QNL
