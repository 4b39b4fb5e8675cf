// A math node that applies one function to its one input: it writes
// "<prefix><op><suffix>" and its output is as wide as its input. Derived gives
// `getTypeName` and `text` (slot names and the call around the input).
#pragma once

#include "engine/material/MatOpKind.h"

#include <string>

namespace QNL {

struct MatOpFunctionText {
    const wchar_t* input;
    const wchar_t* output;
    const wchar_t* prefix;
    const wchar_t* suffix;
};

template <class Derived> class MatOpFunction : public MatOpKind<Derived> {
public:
    using MatOpKind<Derived>::MatOpKind;

    int inSlotsCount() const override { return 1; }
    int outSlotsCount() const override { return 1; }
    int group() const override { return static_cast<int>(MatOpGroup::Math); }

    SlotInfo slotInfo(int slot) const override {
        if (slot == 0)
            return {this->dim(0), Derived::text.output, L""};
        if (slot == ~0)
            return {0, Derived::text.input, L""};
        return SlotInfo{};
    }

    std::wstring emitCode() override {
        return this->head() + Derived::text.prefix + this->in(0) + Derived::text.suffix;
    }
};

} // namespace QNL
