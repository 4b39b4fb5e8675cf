// A node that reads a value the shader has: it writes Derived's fixed `expression`. Derived
// gives `getTypeName`, its `outputs` table and `expression`.
#pragma once

#include "engine/material/MatOpSlots.h"

#include <string>

namespace QNL {

template <class Derived, MatOpGroup Group> class MatOpShaderValue : public MatOpSlots<Derived, Group> {
public:
    using MatOpSlots<Derived, Group>::MatOpSlots;

    std::wstring emitCode() override { return this->head() + Derived::expression; }
};

} // namespace QNL
