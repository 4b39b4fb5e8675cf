#include "game/world/LiveObject.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/citizens/TaskFactory.h"
#include "game/config/DiseaseConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/map/LevelSectionChecks.h"
#include "game/save/XmlNumbers.h"
#include "game/world/BaseObject.h"

#include <Navigation/PathAgent.h>

#include <engine/core/Log.h>
#include <engine/scene/SkeletalCharacter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace QNL {

namespace {

const char* const liveNodeName = "l_o";
const char* const buffsNodeName = "hb";
const char* const tasksNodeName = "tsks";

// Whether the text is a whole unsigned decimal number.
bool isUnsignedText(const char* text) {
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

bool isSignedText(const char* text) {
    return isUnsignedText(*text == '-' || *text == '+' ? text + 1 : text);
}

// An unsigned attribute, or the default when it is missing; a text that is not a number is
// logged and gives the default.
uint64_t readUnsigned(pugi::xml_node node, const char* key, uint64_t missing) {
    const pugi::xml_attribute attribute = node.attribute(key);
    if (!attribute)
        return missing;
    if (!isUnsignedText(attribute.value())) {
        QLOG(2) << "LiveObject.load: bad number [" << key << "=" << attribute.value() << "]";
        return missing;
    }
    return attribute.as_ullong(missing);
}

int64_t readSigned(pugi::xml_node node, const char* key, int64_t missing) {
    const pugi::xml_attribute attribute = node.attribute(key);
    if (!attribute)
        return missing;
    if (!isSignedText(attribute.value())) {
        QLOG(2) << "LiveObject.load: bad number [" << key << "=" << attribute.value() << "]";
        return missing;
    }
    return attribute.as_llong(missing);
}

// An object id attribute (a number or an older save's identifier); a number beyond 32 bits is
// logged and gives 0.
ObjectUID readUid(pugi::xml_node node, const char* key, ObjectUID owner) {
    try {
        return readObjectUID(node, key);
    } catch (const std::out_of_range&) {
        QLOG(2) << "LiveObject.load: bad object id [" << key << "=" << node.attribute(key).value()
                << "] of object " << owner;
        return 0;
    }
}

// True when the text begins with '1', 't', 'T', 'y' or 'Y'.
bool readFlag(pugi::xml_node node, const char* key) {
    const char first = node.attribute(key).value()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

} // namespace

void LiveObject::save(pugi::xml_node& node) const {
    pugi::xml_node live = node.append_child(liveNodeName);
    BaseObject::save(live);
    if (Building* house = getHouse())
        live.append_attribute("house_uid").set_value(house->getUID());
    if (childbearingChance_ != 0)
        live.append_attribute("birthCh").set_value(static_cast<int>(childbearingChance_));
    if (childbearingTimer_ != 0)
        live.append_attribute("birthT").set_value(childbearingTimer_.load());
    if (isMale())
        live.append_attribute("male").set_value("true");
    if (getSurvivalMode())
        live.append_attribute("surmode").set_value("true");
    if (isReserved())
        live.append_attribute("reserv").set_value("true");
    live.append_attribute("skeleton").set_value(skeletonName_.c_str());
    if (hasNeeds()) {
        live.append_attribute("thi").set_value(waterSatiety_.load());
        live.append_attribute("w").set_value(heat_.load());
        live.append_attribute("sat").set_value(satiety_.load());
    }
    live.append_attribute("health").set_value(getHealth());
    setFloatAttribute(live.append_attribute("dir_x"), facingX_);
    setFloatAttribute(live.append_attribute("dir_y"), facingY_);
    if (!isVisible())
        live.append_attribute("vsbl").set_value(0);
    setFloatAttribute(live.append_attribute("h"), height_.load());
    std::string animation;
    bool once = false;
    if (character_)
        if (const AnimationLine* line = character_->getCurrentLine()) {
            animation = line->name;
            once = line->clampAtEnd;
        }
    live.append_attribute("aniN").set_value(animation.c_str());
    if (once)
        live.append_attribute("aniO").set_value("true");
    live.append_attribute("dage").set_value(static_cast<int>(deadAge_));
    live.append_attribute("birth").set_value(static_cast<unsigned long long>(birthTime_.load()));
    if (Building* inside = getInsideBuilding())
        live.append_attribute("house_inside_uid").set_value(inside->getUID());
    if (immunityTime_ != 0)
        live.append_attribute("immunity_time").set_value(immunityTime_.load());
    // Kept so that a disease passes on at the same time after a load.
    live.append_attribute("infection_t").set_value(infectionCountdown_.load());
    if (const DiseaseConfig* disease = getDisease())
        live.append_attribute("disease").set_value(disease->getName().c_str());
    const std::string hint = getTextHint();
    if (!hint.empty())
        live.append_attribute("hint").set_value(hint.c_str());
    {
        std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
        taskQueue_.save(live);
    }
    if (!BuffList::isEmpty()) {
        pugi::xml_node buffs = node.append_child(buffsNodeName);
        BuffList::save(buffs);
    }
}

bool LiveObject::load(const pugi::xml_node& node, int version) {
    const pugi::xml_node live = node.child(liveNodeName);
    if (!live) {
        QLOG(3) << "LiveObject.load: no \"" << liveNodeName << "\" node, object " << getUID() << " keeps its state";
        return false;
    }
    BaseObject::load(live);
    GameMap* map = GameMap::getInstance();
    if (live.attribute("house_uid"))
        if (const std::shared_ptr<Building> house = map->findBuilding(readUid(live, "house_uid", getUID())))
            setHouse(house.get());
    childbearingChance_ = static_cast<uint8_t>(readSigned(live, "birthCh", 0));
    childbearingTimer_ = static_cast<uint32_t>(readUnsigned(live, "birthT", 0));
    setSurvivalMode(readFlag(live, "surmode"));
    reserved_.exchange(readFlag(live, "reserv") ? 1 : 0);
    heat_ = static_cast<uint32_t>(readUnsigned(live, "w", needsMax));
    waterSatiety_ = static_cast<uint32_t>(readUnsigned(live, "thi", needsMax));
    satiety_ = static_cast<uint32_t>(readUnsigned(live, "sat", needsMax));
    facingX_ = live.attribute("dir_x").as_float(0.0f);
    facingY_ = live.attribute("dir_y").as_float(0.0f);
    if (std::isnan(facingX_) || std::isnan(facingY_))
        setRandomFacing();
    const bool visible = version < 8 ? readFlag(live, "vsbl") : readSigned(live, "vsbl", 1) == 1;
    setVisible(visible);
    std::string animation = live.attribute("aniN").as_string("");
    if (animation == "beat" && kind_ == 0 && age_ < static_cast<Human*>(this)->getAdultAge())
        animation.clear();
    // A clip the skeleton no longer has (a changed mod) is not played.
    if (!animation.empty() && character_ && !character_->hasAnimation(animation)) {
        QLOG(2) << "WARNING! animation not found [" << animation << "] for object " << getUID() << ", not played";
        animation.clear();
    }
    if (!animation.empty() && character_) {
        if (readFlag(live, "aniO"))
            playAnimOnce(animation);
        else
            playAnim(animation, true);
    }
    immunityTime_ = static_cast<uint32_t>(readUnsigned(live, "immunity_time", 0));
    // An older save keeps the countdown drawn at construction; the step never sets more than 10 s.
    if (live.attribute("infection_t"))
        infectionCountdown_ = static_cast<uint32_t>(std::min<uint64_t>(readUnsigned(live, "infection_t", 0), 10000));
    const std::string disease = live.attribute("disease").as_string("");
    if (!disease.empty())
        setDisease(&GameConfig::getInstance()->getDiseaseCfg(disease));
    setHealth(static_cast<uint32_t>(readUnsigned(live, "health", 0)));
    if (live.attribute("dage"))
        deadAge_ = static_cast<uint8_t>(readSigned(live, "dage", 0));
    birthTime_ = readUnsigned(live, "birth", 0);
    updateAge();
    LiveObject::onNewAge();
    if (live.attribute("house_inside_uid"))
        setInsideBuilding(map->getBuilding(readUid(live, "house_inside_uid", getUID())));
    if (const pugi::xml_node buffs = node.child(buffsNodeName))
        BuffList::load(buffs);
    setTextHint(live.attribute("hint").as_string(""));
    loadTasks(live.child(tasksNodeName), version);
    recomputeSpeedAndEfficiency();
    return true;
}

void LiveObject::finishLoadedTasks() {
    std::lock_guard<std::recursive_mutex> lock(taskQueueMutex_);
    for (uint32_t i = 0; i < taskQueue_.count(); ++i)
        taskQueue_.at(i)->onLevelLoaded();
}

void LiveObject::loadTasks(pugi::xml_node tasks, int version) {
    if (!tasks)
        return;
    for (const pugi::xml_node& entry : levelchecks::numberedChildren(tasks, 't')) {
        // The queue holds one task less than its slots.
        if (getTasksCount() + 1 >= AiTaskQueue::slots) {
            QLOG(2) << "LiveObject.load: too many tasks, task " << entry.name() << " ["
                    << entry.attribute(version < 8 ? "task_name" : "name").as_string("") << "] of object "
                    << getUID() << " dropped";
            continue;
        }
        if (std::shared_ptr<AiTask> task = loadAiTask(entry, this, version))
            addTaskShared(task);
    }
}

} // namespace QNL
