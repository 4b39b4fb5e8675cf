// A workshop item (mod, scenario, map or colour correction) by its folder name. (The least
// that the colour grading needs: the folder and the table file.)
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

class WorkshopItem {
public:
    // type: 1 mod, 2 scenario, 3 map, 4 colour correction.
    WorkshopItem(const std::string& name, std::string text, int type);

    // The type's folder, a slash and the item's name.
    std::string getFolder() const;
    std::string getLutPath() const;

    std::string name;
    std::string text;
    int type;
    int64_t storeId = 0;
};

} // namespace QNL
