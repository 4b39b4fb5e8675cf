#include "engine/scene/SkeletalCharacter.h"

#include "engine/core/Log.h"
#include "engine/scene/CharacterDescription.h"

namespace QNL {

SkeletalCharacter::SkeletalCharacter(const CharacterDescription& description)
    : bones_(description.bones), prefab_(description.prefab) {
    for (const CharacterDescription::Animation& animation : description.animations) {
        AnimationLine line;
        line.name = animation.name;
        line.length = animation.length > 0.0f ? animation.length : 1.0f;
        lines_.push_back(line);
    }
}

void SkeletalCharacter::attachModel(const std::string& name, const std::wstring& prefab) {
    std::lock_guard<std::mutex> lock(mutex_);
    models_.emplace(name, std::make_shared<ModelInstance>(ModelInstance{prefab}));
}

void SkeletalCharacter::removeModel(const std::string& name) {
    models_.erase(name);
}

void SkeletalCharacter::removeAllModels() {
    models_.clear();
}

int SkeletalCharacter::getAnimationIndex(const std::string& name) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].name == name)
            return static_cast<int>(i);
    QLOG_STOP << "Animation not found [" << name << "]";
    return -1;
}

void SkeletalCharacter::blendToAnimation(int index, float) {
    if (current_ >= 0 && current_ != index)
        lines_[static_cast<size_t>(current_)].running = false;
    current_ = index;
    lines_[static_cast<size_t>(index)].running = true;
}

std::string SkeletalCharacter::currentAnimationName() const {
    return current_ < 0 ? std::string() : lines_[static_cast<size_t>(current_)].name;
}

uint32_t SkeletalCharacter::currentLineLoops() const {
    return current_ < 0 ? 0 : lines_[static_cast<size_t>(current_)].loops;
}

void SkeletalCharacter::update(float seconds) {
    AnimationLine* playing = currentLine();
    if (!playing || !playing->running)
        return;
    playing->time += seconds;
    while (playing->time >= playing->length) {
        playing->time -= playing->length;
        ++playing->loops;
        if (playing->playOnce) {
            playing->time = playing->length;
            playing->running = false;
            break;
        }
    }
}

bool SkeletalCharacter::getBoneTransform(const std::string& name, D3DXMATRIX& out) const {
    const int index = findBone(name);
    if (index < 0)
        return false;
    out = getBoneTransformByIndex(index);
    return true;
}

int SkeletalCharacter::findBone(const std::string& name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace QNL
