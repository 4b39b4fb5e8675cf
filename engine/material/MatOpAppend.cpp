#include "engine/material/MatOpAppend.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

int MatOpAppend::resultDimension() const {
    return dim(0) + dim(1) + dim(2) + dim(3);
}

std::wstring MatOpAppend::emitCode() {
    const int total = slotDimension(0);
    std::wstring expression = L"float" + std::to_wstring(total) + L"(";
    int written = 0;
    for (int input = 0; input < 4; ++input) {
        const int width = dim(input);
        if (width <= 0)
            continue;
        expression += in(input);
        written += width;
        if (written != total)
            expression += L", ";
    }
    return head() + expression + L")";
}

} // namespace QNL
