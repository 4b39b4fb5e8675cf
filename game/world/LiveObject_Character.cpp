#include "game/world/LiveObject.h"

#include "game/buildings/Building.h"
#include "game/citizens/TaskEnter.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/SkeletalCharacter.h>

#include <memory>
#include <mutex>
#include <utility>

namespace QNL {

namespace {
std::wstring widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}
} // namespace

void LiveObject::setSkeleton(const std::string& name) {
    GameMap::getInstance()->queueSkeletonChange(this, name);
}

void LiveObject::initSkeleton(const std::string& name) {
    guardedStep(QNL_HERE, "LiveObject.initSkeleton", [&] {
        std::string animation;
        bool once = false;
        if (character_) {
            if (AnimationLine* line = character_->getCurrentLine()) {
                animation = line->name;
                once = line->clampAtEnd;
            }
            character_->setAnimationCallback(nullptr);
            AnimationManager::getInstance()->removeCharacter(character_);
        }
        skeletonName_ = name;
        std::unique_ptr<SkeletalCharacter> character = loadCharFromConfig(widen("anim/" + name + ".xml"));
        if (!character)
            QLOG_STOP << "Can't create new skeletal " << name;
        // Readied before it is published: the frame's focus test may copy it at once.
        std::shared_ptr<SkeletalCharacter> made =
            AnimationManager::getInstance()->createCharacter(character.release());
        made->setAnimationCallback(nullptr);
        made->setBoundingSphere(getSphereCenter(), getSphereRadius());
        // The frame may pose it before the object's next update (a script's call between
        // frames or while paused): an update without time makes it ready for that.
        made->update(0.0f);
        // The old character goes after the lock is let go.
        std::shared_ptr<SkeletalCharacter> replaced;
        {
            std::lock_guard<std::mutex> lock(characterMutex_);
            replaced = std::exchange(character_, std::move(made));
        }
        if (animation.empty())
            return;
        if (once)
            playAnimOnce(animation);
        else
            playAnim(animation, true);
    });
}

namespace {

// A script's prefab that no file or maker gives is logged, and the character keeps its models.
bool prefabFound(const std::string& prefab) {
    if (PrefabManager::getInstance()->canMake(widen(prefab)))
        return true;
    QLOG(3) << "ERROR! Can't load prefab [" << prefab << "] in live object";
    return false;
}

} // namespace

void LiveObject::changePrefab(const std::string& prefab) {
    if (!prefabFound(prefab))
        return;
    character_->setPrefab(widen(prefab));
    character_->setBoundingSphere(getSphereCenter(), getSphereRadius());
}

void LiveObject::removeAllModels() {
    guardedStep(QNL_HERE, "LiveObject.removeAllModels", [&] { character_->removeAllModels(); });
}

void LiveObject::attachModel(const std::string& key, const std::string& model) {
    if (!prefabFound(model))
        return;
    try {
        character_->attachModel(key, widen(model));
    } catch (...) {
        QLOG(3) << "[attachModel, " << key << ", " << model << "] ptr: " << static_cast<const void*>(character_.get());
        QLOG_STOP << "STOP";
    }
}

int LiveObject::getModelsCount() const {
    return character_ ? character_->getModelsCount() : 0;
}

std::string LiveObject::getCurrentAnimationName() const {
    const AnimationLine* line = character_ ? character_->getCurrentLine() : nullptr;
    return line ? line->name : std::string();
}

void LiveObject::playAnim(const std::string& name, bool restart) {
    character_->blendToAnimation(0.1f, character_->getAnimationIndex(name));
    AnimationLine& line = *character_->getCurrentLine();
    line.clampAtEnd = false;
    if (restart)
        line.time = 0.0f;
}

void LiveObject::playAnimOnce(const std::string& name) {
    character_->blendToAnimation(0.1f, character_->getAnimationIndex(name));
    AnimationLine& line = *character_->getCurrentLine();
    line.loopCount = 0;
    line.time = 0.0f;
    line.clampAtEnd = true;
}

void LiveObject::playSound(const std::string& name) {
    std::string sound = name;
    playSound3D(sound, getPos3D());
}

const D3DXMATRIX& hiddenBrushMatrix() {
    static std::once_flag once;
    static D3DXMATRIX hidden;
    std::call_once(once, [] { hidden = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1000.0f, 0, 1); });
    return hidden;
}

void placeBrushOnBone(const BrushHandle& brush, const SkeletalCharacter& character, const std::string& bone) {
    const int index = character.findBone(bone);
    if (brush.isValid() && index >= 0)
        brush.setTransform(character.getBoneTransformByIndex(index));
}

void placeBrushOnBoneIndex(const BrushHandle& brush, const SkeletalCharacter& character, int bone) {
    if (brush.isValid() && bone != -1)
        brush.setTransform(character.getBoneTransformByIndex(bone));
}

void hideBrush(const BrushHandle& brush) {
    if (brush.isValid())
        brush.setTransform(hiddenBrushMatrix());
}

uint32_t LiveObject::addBrush(const std::string& prefab) {
    uint32_t id = 0;
    guardedStep(QNL_HERE, "LiveObject.addBrush", [&] {
        const BrushHandle brush =
            GameMap::getInstance()->loadPrefab(widen(prefab), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false, 0.0f, 1.0f);
        // A script's missing prefab or bone is logged and changes nothing (no brush has id 0).
        if (!brush.isValid()) {
            QLOG(3) << "ERROR! Can't load prefab [" << prefab << "] in live object";
            return;
        }
        BrushRecord record;
        record.brush = brush;
        record.id = newObjectUID();
        brushes_.push_back(record);
        id = record.id;
    });
    return id;
}

void LiveObject::attachBrush(uint32_t id, const std::string& bone) {
    guardedStep(QNL_HERE, "LiveObject.attachBrush", [&] {
        for (BrushRecord& record : brushes_) {
            if (record.id != id)
                continue;
            const int index = character_ ? character_->findBone(bone) : -1;
            if (index == -1) {
                QLOG(3) << "ERROR! Can't load bone [" << bone << "] in live object";
                return;
            }
            record.bone = index;
            return;
        }
    });
}

void LiveObject::removeBrush(uint32_t id) {
    guardedStep(QNL_HERE, "LiveObject.removeBrush", [&] {
        for (auto it = brushes_.begin(); it != brushes_.end(); ++it) {
            if (it->id != id)
                continue;
            if (it->brush.isValid())
                GameMap::getInstance()->removeBrush(it->brush);
            brushes_.erase(it);
            return;
        }
    });
}

void LiveObject::cleanupBrushes() {
    if (!brushes_.empty() && GameMap::hasInstance())
        for (const BrushRecord& record : brushes_)
            if (record.brush.isValid())
                GameMap::getInstance()->removeBrush(record.brush);
    brushes_.clear();
}

int32_t LiveObject::getBrushBone(uint32_t id) const {
    for (const BrushRecord& record : brushes_)
        if (record.id == id)
            return record.bone;
    return -1;
}

BrushHandle LiveObject::getBrushHandle(uint32_t id) const {
    for (const BrushRecord& record : brushes_)
        if (record.id == id)
            return record.brush;
    return BrushHandle();
}

void LiveObject::updateBrushes() {
    for (const BrushRecord& record : brushes_) {
        if (isVisible()) {
            if (character_)
                placeBrushOnBoneIndex(record.brush, *character_, record.bone);
        } else {
            hideBrush(record.brush);
        }
    }
}

void queueWalkTo(LiveObject& object, const D3DXVECTOR3& point, const std::string& animation) {
    object.addTaskWalkTo(point, animation, GameConfig::getInstance()->params.getFloat("pathDefaultLenMax"));
}

void queueWalkToPivot(LiveObject& object, const D3DXVECTOR3& point, const std::string& animation) {
    object.addTaskWalkTo(point, animation, GameConfig::getInstance()->params.getFloat("pathPivotLenMax"));
}

void queueWalkForward(LiveObject& object, const D3DXVECTOR3& point) {
    queueWalkTo(object, point, "forward");
}

void queueWalkForwardToPivot(LiveObject& object, const D3DXVECTOR3& point) {
    queueWalkToPivot(object, point, "forward");
}

void queueWalkToDoor(LiveObject& object, const Building& building, const std::string& animation) {
    // Without a walking target the walk heads for the building itself and fails there.
    queueWalkTo(object, building.getDoorPositionFor(&object), animation);
    const BuildingConfig* config = building.getConfig();
    if (config && config->haveDoor &&
        (building.getState() == BUILDING_BUILT || (building.getState() == BUILDING_DEMOLITION && building.hasFlag(DEMOLISH_ORDERED))))
        object.addTask(new TaskEnter(&object, building.getUID()));
}

void queueGoToBuilding(LiveObject& object, const Building& building) {
    queueWalkToDoor(object, building, "forward");
}

void queueGoToBuildingIfOutside(LiveObject& object, const Building& building) {
    if (object.getInsideBuilding() != &building)
        queueGoToBuilding(object, building);
}

void queueSitDownDeposit(LiveObject& object, const Building& building, const std::string& resource, unsigned count) {
    object.addTaskPlayAnimationOnce("sitdown", std::string());
    object.addTaskDepositInventory(building, resource, count);
    object.addTaskPlayAnimationOnce("standup", std::string());
}

void queueSitDownRetrieve(LiveObject& object, const Building& building, const std::string& resource,
                          unsigned count) {
    object.addTaskPlayAnimationOnce("sitdown", std::string());
    object.addTaskRetrieveFromStorage(building, resource, count);
    object.addTaskPlayAnimationOnce("standup", std::string());
}

void queueCarryToDeposit(LiveObject& object, const Building& building, const std::string& resource, unsigned count) {
    if (object.getInsideBuilding() != &building)
        queueWalkToDoor(object, building, GameConfig::getInstance()->getResourceCfg(resource).transportAnimation);
    queueSitDownDeposit(object, building, resource, count);
}

void queueCarryToRetrieve(LiveObject& object, const Building& building, const std::string& resource,
                          unsigned count) {
    queueWalkToDoor(object, building, GameConfig::getInstance()->getResourceCfg(resource).transportAnimation);
    queueSitDownRetrieve(object, building, resource, count);
}

} // namespace QNL
