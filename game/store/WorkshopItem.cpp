#include "game/store/WorkshopItem.h"

#include <boost/lexical_cast.hpp>

namespace QNL {

WorkshopItem::WorkshopItem(const std::string& name, std::string text, int type)
    : name(name), text(std::move(text)), type(type) {
    boost::conversion::try_lexical_convert(name, storeId);
}

std::string WorkshopItem::getFolder() const {
    const char* folder = "mods";
    switch (type) {
    case 2:
        folder = "scenarios";
        break;
    case 3:
        folder = "maps";
        break;
    case 4:
        folder = "colorcorrection";
        break;
    default:
        break;
    }
    return std::string(folder) + "/" + name;
}

std::string WorkshopItem::getLutPath() const {
    return getFolder() + "/data.cube";
}

} // namespace QNL
