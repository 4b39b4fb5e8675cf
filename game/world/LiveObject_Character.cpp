#include "game/world/LiveObject.h"

#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/script/ShareToScripts.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/SkeletalCharacter.h>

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
            if (SkeletalCharacter::AnimationLine* line = character_->currentLine()) {
                animation = line->name;
                once = line->playOnce;
            }
            character_->callback = nullptr;
            AnimationManager::getInstance()->removeCharacter(character_);
        }
        skeletonName_ = name;
        const std::shared_ptr<CharacterDescription> description = loadCharFromConfig(widen("anim/" + name + ".xml"));
        if (!description)
            QLOG_STOP << "Can't create new skeletal " << name;
        character_ = AnimationManager::getInstance()->createCharacter(*description);
        character_->setBoundingSphere(getSphereCenter(), getSphereRadius());
        if (animation.empty())
            return;
        if (once)
            playAnimOnce(animation);
        else
            playAnim(animation, true);
    });
}

void LiveObject::changePrefab(const std::string& prefab) {
    character_->setPrefab(widen(prefab));
    character_->setBoundingSphere(getSphereCenter(), getSphereRadius());
}

void LiveObject::removeAllModels() {
    guardedStep(QNL_HERE, "LiveObject.removeAllModels", [&] { character_->removeAllModels(); });
}

void LiveObject::attachModel(const std::string& key, const std::string& model) {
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

void LiveObject::playAnim(const std::string& name, bool restart) {
    const int index = character_->getAnimationIndex(name);
    character_->blendToAnimation(index, 0.1f);
    SkeletalCharacter::AnimationLine& line = character_->line(index);
    line.playOnce = false;
    if (restart)
        line.time = 0.0f;
}

void LiveObject::playAnimOnce(const std::string& name) {
    const int index = character_->getAnimationIndex(name);
    character_->blendToAnimation(index, 0.1f);
    SkeletalCharacter::AnimationLine& line = character_->line(index);
    line.loops = 0;
    line.time = 0.0f;
    line.playOnce = true;
}

void LiveObject::playSound(const std::string& name) {
    std::string sound = name;
    playSound3D(sound, getPos3D());
}

void LiveObject::cleanupBrushes() {
    // Scene brushes on bones come with the scene's brush placement; none are placed yet.
    brushes_.clear();
}

void LiveObject::updateBrushes() {}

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

} // namespace QNL
