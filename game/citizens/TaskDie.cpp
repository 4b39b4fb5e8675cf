#include "game/citizens/TaskDie.h"

#include "game/citizens/Human.h"
#include "game/config/AnimalConfig.h"
#include "game/world/Animal.h"
#include "game/world/LiveObject.h"

#include <engine/core/StringUtils.h>
#include <engine/scene/SkeletalCharacter.h>

namespace QNL {

static_assert(sizeof(TaskDie) <= AiTaskPool::cellSize, "a task must fit a cell of the task pool");

namespace {
constexpr char dieNamesSeparator = '\x1f';
}

bool isAnimationAtEnd(const LiveObject& owner) {
    SkeletalCharacter* character = owner.getSkeleton();
    if (!character)
        return true;
    const AnimationLine* line = character->getCurrentLine();
    return !line || line->duration() - line->time < 0.01f;
}

TaskDie::TaskDie(LiveObject* owner_, const std::string& logText, const std::string& animation)
    : AiTask(owner_, std::string()), names_(animation + dieNamesSeparator + logText) {}

TaskDie::~TaskDie() {
    if (!owner)
        return;
    owner->initDieStatus();
    owner->setHealth(0);
}

std::string TaskDie::getAnimation() const {
    return names_.substr(0, names_.find(dieNamesSeparator));
}

std::string TaskDie::getLogText() const {
    const size_t at = names_.find(dieNamesSeparator);
    return at == std::string::npos ? std::string() : names_.substr(at + 1);
}

void TaskDie::doTask(uint64_t ms) {
    if (ms == 0)
        return;
    const std::string animation = getAnimation();
    if (totalTime == 0) {
        if (!owner->isAnimal()) {
            owner->clearStorage();
            static_cast<Human*>(owner)->attachTool(std::string());
        } else {
            const AnimalConfig* config = static_cast<Animal*>(owner)->getConfig();
            if (config && !config->dieSound.empty())
                owner->playSound(config->dieSound);
        }
        const std::string text = getLogText();
        if (!text.empty())
            owner->logDeath(utf8ToWide(text), owner->getPos());
        if (!animation.empty() && owner->getSkeleton())
            owner->playAnimOnce(animation);
    }
    if (animation.empty() || isAnimationAtEnd(*owner))
        finished = true;
}

void TaskDie::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("anim").set_value(getAnimation().c_str());
    node.append_attribute("log").set_value(getLogText().c_str());
}

void TaskDie::load(const pugi::xml_node& node) {
    AiTask::load(node);
    const std::string animation = getAnimation();
    if (totalTime != 0 && !animation.empty() && owner && owner->getSkeleton())
        owner->playAnimOnce(animation);
}

} // namespace QNL
