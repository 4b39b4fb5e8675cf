#include "game/world/GameObject.h"

namespace QNL {

GameObject::GameObject(ObjectUID uid, std::string luaClassName) : ResourceStorage(uid, std::move(luaClassName)) {
    globalEnter[1].handlers.push_back(makeFuncPtr(this, &GameObject::onEnterState));
}

GameObject::~GameObject() = default;

void GameObject::onEnterState(StateNotification notification) {
    timeInState = 0;
    onStateEnter(notification);
}

void GameObject::update(uint64_t gameStep, uint64_t step) {
    if (gameStep != 0) {
        timeInState += gameStep;
        doGameUpdate(gameStep);
    }
    if (step != 0)
        doUpdate(step);
}

void GameObject::save(pugi::xml_node& node) const {
    pugi::xml_node own = node.append_child("gO");
    BaseObject::save(own);
    own.append_attribute("st") = static_cast<unsigned long long>(timeInState);
    own.append_attribute("s") = getCurrentState();
}

void GameObject::load(const pugi::xml_node& node) {
    BaseObject::load(node.child("gO"));
    loadState(node);
}

void GameObject::loadState(const pugi::xml_node& node) {
    const pugi::xml_node own = node.child("gO");
    timeInState = own.attribute("st").as_ullong(0);
    setCurrentState(own.attribute("s").as_uint(0));
}

} // namespace QNL
