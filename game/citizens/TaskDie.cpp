#include "game/citizens/TaskDie.h"

#include "game/world/LiveObject.h"

#include <engine/core/StringUtils.h>

namespace QNL {

namespace {
constexpr char dieNamesSeparator = '\x1f';
}

TaskDie::TaskDie(LiveObject* owner, const std::string& animation, const std::string& logText)
    : AiTask(owner, std::string()), names_(animation + dieNamesSeparator + logText) {}

std::string TaskDie::animation() const {
    return names_.substr(0, names_.find(dieNamesSeparator));
}

std::string TaskDie::logText() const {
    const size_t at = names_.find(dieNamesSeparator);
    return at == std::string::npos ? std::string() : names_.substr(at + 1);
}

void TaskDie::doTask(uint64_t) {
    if (started)
        return;
    started = true;
    LiveObject* owner = getOwner();
    owner->setHealth(0);
    const std::string dieAnimation = animation();
    if (!dieAnimation.empty() && owner->getCharacter())
        owner->playAnimOnce(dieAnimation);
    const std::string text = logText();
    if (!text.empty())
        owner->logDeath(std::wstring(text.begin(), text.end()), owner->getPos());
}

void TaskDie::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(animation().c_str());
    node.append_attribute("log").set_value(logText().c_str());
}

void TaskDie::load(const pugi::xml_node& node) {
    AiTask::load(node);
    names_ = std::string(node.attribute("anim").as_string("")) + dieNamesSeparator + node.attribute("log").as_string("");
}

} // namespace QNL
