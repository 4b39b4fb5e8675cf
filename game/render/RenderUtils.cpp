#include "game/render/RenderUtils.h"

#include <cwctype>

namespace QNL {

std::wstring configWordOr(const std::wstring& value, const std::wstring& fallback) {
    if (value.empty())
        return fallback;
    size_t first = 0;
    while (first < value.size() && std::iswspace(value[first]))
        ++first;
    size_t last = first;
    while (last < value.size() && !std::iswspace(value[last]))
        ++last;
    return value.substr(first, last - first);
}

} // namespace QNL
