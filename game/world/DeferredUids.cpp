#include "game/world/DeferredUids.h"

#include "game/world/BaseObject.h"

#include <algorithm>
#include <iterator>

namespace QNL {

namespace {

thread_local DeferredUids* openList = nullptr;

} // namespace

DeferredUids::~DeferredUids() {
    number();
}

DeferredUids::Scope::Scope(DeferredUids& list) : previous_(openList) {
    openList = &list;
}

DeferredUids::Scope::~Scope() {
    openList = previous_;
}

void DeferredUids::number() {
    for (BaseObject* object : made_)
        object->uid = newObjectUID();
    made_.clear();
}

bool DeferredUids::defer(BaseObject* object) {
    if (!openList)
        return false;
    openList->made_.push_back(object);
    return true;
}

void DeferredUids::forget(BaseObject* object) {
    if (!openList)
        return;
    std::vector<BaseObject*>& made = openList->made_;
    const auto at = std::find(made.rbegin(), made.rend(), object);
    if (at != made.rend())
        made.erase(std::next(at).base());
}

} // namespace QNL
