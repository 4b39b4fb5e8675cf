// A vector constant of Width components, val0 onwards: output 0 is the vector ("val"), outputs
// 1 to Width its components, labelled with their values.
#pragma once

#include "engine/material/MatOpKind.h"

#include <string>

namespace QNL {

template <class Derived, int Width> class MatOpConstantVector : public MatOpKind<Derived> {
public:
    static_assert(Width >= 2 && Width <= 4, "a constant vector has 2 to 4 components");
    using MatOpKind<Derived>::MatOpKind;

    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return Width + 1; }
    int group() const override { return static_cast<int>(MatOpGroup::Constant); }

    SlotInfo slotInfo(int slot) const override {
        if (slot == 0)
            return SlotInfo{Width, L"val", L""};
        if (slot >= 1 && slot <= Width)
            return SlotInfo{1, this->formatConstantLabel(this->m_val[slot - 1]),
                            std::wstring(1, L"xyzw"[slot - 1])};
        return SlotInfo{};
    }

    std::wstring emitCode() override {
        std::wstring code = this->head() + L"float" + std::to_wstring(Width) + L"(";
        for (int i = 0; i < Width; ++i) {
            if (i > 0)
                code += L", ";
            code += this->valueText(this->m_val[i]);
        }
        return code + L")";
    }
};

} // namespace QNL
