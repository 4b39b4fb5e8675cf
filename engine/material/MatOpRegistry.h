// The node types of material schemes by name: every type enters itself before the program's
// entry point; the scheme loader then makes nodes by name.
#pragma once

#include "engine/material/MatOp.h"

#include <cstddef>
#include <string>

namespace QNL {

// Appends an entry; an existing entry of the same name is not looked for.
void registerMatOp(const std::wstring& name, MatOpFactory factory);
// A new node of the first type registered under exactly this name, or null.
MatOp* createMatOp(const std::wstring& name, MaterialSheme* owner, float x, float y);
// The registered names in registration order.
size_t registeredMatOpCount();
const std::wstring& registeredMatOpName(size_t index);

} // namespace QNL
