#include "engine/material/MaterialSheme.h"

namespace QNL {

namespace {
uint32_t materialShemeBlockSize() {
    return static_cast<uint32_t>(MaterialSheme::cellsPerBlock * sizeof(MaterialSheme));
}
} // namespace

FixedObjectPool<> MaterialSheme::pool(sizeof(MaterialSheme), materialShemeBlockSize);

MaterialSheme::MaterialSheme(std::string name) : name(std::move(name)) {}

MaterialSheme::~MaterialSheme() {
    for (MatOp* op : ops)
        delete op;
}

} // namespace QNL
