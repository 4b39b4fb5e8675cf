// A math node that writes its inputs in order between fixed texts:
// "<prefix><input 0><separator><input 1>...<suffix>". Derived gives `getTypeName`, its slot
// tables and `text`.
#pragma once

#include "engine/material/MatOpSlots.h"

#include <string>

namespace QNL {

struct MatOpOperatorText {
    const wchar_t* prefix;
    const wchar_t* separator;
    const wchar_t* suffix;
};

template <class Derived> class MatOpOperator : public MatOpSlots<Derived, MatOpGroup::Math> {
public:
    using MatOpSlots<Derived, MatOpGroup::Math>::MatOpSlots;

    // The head comes first: working out the width writes the sources' lines.
    std::wstring emitCode() override {
        std::wstring code = this->head() + Derived::text.prefix;
        for (int input = 0; input < this->inSlotsCount(); ++input) {
            if (input > 0)
                code += Derived::text.separator;
            code += this->in(input);
        }
        return code + Derived::text.suffix;
    }
};

} // namespace QNL
