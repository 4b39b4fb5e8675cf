// An animated character, shared, owned by the animation manager. (Stand-in: the map of
// attached models, the animation lines with their timing, the bones by name, the bounding
// sphere, the body prefab and the model matrix; skinning and blending come with the scene
// and animation code.)
#pragma once

#include <plat/d3dx.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

struct CharacterDescription;

class SkeletalCharacter : public std::enable_shared_from_this<SkeletalCharacter> {
public:
    // The model instance of a prefab attached under a name.
    struct ModelInstance {
        std::wstring prefab;
        // First person hides the controlled citizen's models.
        bool visible = true;
    };

    // One animation of the character and how it plays.
    struct AnimationLine {
        std::string name;
        float length = 1.0f;
        uint32_t loops = 0;
        float time = 0.0f;
        bool running = false;
        bool playOnce = false;
    };

    SkeletalCharacter() = default;
    explicit SkeletalCharacter(const CharacterDescription& description);

    void attachModel(const std::string& name, const std::wstring& prefab);
    void removeModel(const std::string& name);
    void removeAllModels();
    int getModelsCount() const { return static_cast<int>(models_.size()); }
    const std::multimap<std::string, std::shared_ptr<ModelInstance>>& models() const { return models_; }

    // The index of a named animation; an unknown name stops the program.
    int getAnimationIndex(const std::string& name) const;
    // Makes the line current and running.
    void blendToAnimation(int index, float blendTime);
    AnimationLine& line(int index) { return lines_[static_cast<size_t>(index)]; }
    int currentLineIndex() const { return current_; }
    // The current line, or null before the first animation.
    AnimationLine* currentLine() { return current_ < 0 ? nullptr : &lines_[static_cast<size_t>(current_)]; }
    std::string currentAnimationName() const;
    // Loops of the current line played through; a play-once line stops after its first.
    uint32_t currentLineLoops() const;
    // Advances the current line by seconds.
    void update(float seconds);

    // The bone index, -1 when there is none.
    int findBone(const std::string& name) const;
    // A bone's world transform (stand-in: every bone sits at the character's model matrix).
    D3DXMATRIX getBoneTransformByIndex(int index) const { return (void)index, world_; }
    // False when the character has no bone of that name.
    bool getBoneTransform(const std::string& name, D3DXMATRIX& out) const;

    void setWorldMatrix(const D3DXMATRIX& matrix) { world_ = matrix; }
    const D3DXMATRIX& getWorldMatrix() const { return world_; }
    void setBoundingSphere(const D3DXVECTOR3& centre, float radius) {
        sphereCentre_ = centre;
        sphereRadius_ = radius;
    }
    D3DXVECTOR3 getSphereCentre() const { return sphereCentre_; }
    float getSphereRadius() const { return sphereRadius_; }
    void setPrefab(const std::wstring& prefab) { prefab_ = prefab; }
    const std::wstring& getPrefab() const { return prefab_; }
    // Posed even when not visible, so that models on its bones follow it.
    bool alwaysUpdate = false;
    // The stored callback; its owner clears it before removing the character.
    std::function<void()> callback;

private:
    std::mutex mutex_;
    std::multimap<std::string, std::shared_ptr<ModelInstance>> models_;
    std::vector<AnimationLine> lines_;
    std::vector<std::string> bones_;
    int current_ = -1;
    D3DXMATRIX world_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    D3DXVECTOR3 sphereCentre_{0.0f, 0.0f, 0.0f};
    float sphereRadius_ = 0.0f;
    std::wstring prefab_;
};

} // namespace QNL
