#include "game/store/ModId.h"

namespace QNL {

bool isPlainModId(const std::string& id) {
    if (id.empty() || id == "." || id.find("..") != std::string::npos)
        return false;
    for (const char c : id) {
        const unsigned char code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f || c == '/' || c == '\\' || c == '\'' || c == '"' || c == '|')
            return false;
    }
    return true;
}

} // namespace QNL
