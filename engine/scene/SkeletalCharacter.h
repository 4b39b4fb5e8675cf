// An animated figure: a skeleton, a body prefab and further prefabs attached by name, a list
// of animation lines blended by weight, and a world transform. Always owned through a shared
// pointer (the animation manager's list). Its game object advances it with `update`; the
// animation manager's pose job computes the bone matrices with `updatePose`; drawing reads
// the copy `snapshotBones` takes. For one character, `update`, `updatePose`, the model
// operations and drawing are kept apart by the frame's job order; the models map has a lock
// of its own, as scripts and the map's jobs attach and remove models from other threads.
#pragma once

#include "engine/core/RefPtr.h"

#include <plat/anim.h>
#include <plat/d3dx.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class Camera;
class ModelPrefab;
class TriMesh;
struct PrefabLod;

// One clip playing on a character.
class AnimationLine {
public:
    // Takes the clip from the animation manager; a missing clip logs and stops.
    AnimationLine(const std::string& name, const std::wstring& file,
                  const boost::shared_ptr<ozz::animation::Skeleton>& skeleton);
    ~AnimationLine();
    AnimationLine(const AnimationLine&) = delete;
    AnimationLine& operator=(const AnimationLine&) = delete;

    // Samples the clip into `locals` when the pose is stale; a clip with more tracks than the
    // skeleton has joints is not sampled (the line holds the rest pose).
    void sample();
    float duration() const { return animation->duration(); }

    // Fixed with the line: the character looks lines up by a copy of it.
    const std::string name;
    boost::shared_ptr<ozz::animation::Skeleton> skeleton;
    boost::shared_ptr<ozz::animation::Animation> animation;
    ozz::animation::SamplingCache* samplingCache = nullptr;
    ozz::math::SoaTransform* locals = nullptr;
    float weight = 0.0f;
    float blendSpeed = 0.0f;
    int32_t loopCount = 0;
    float time = 0.0f;
    float speed = 1.0f;
    bool playing = true;
    // True: play once and hold near the end; false: loop.
    bool clampAtEnd = false;
    bool needsSampling = true;
    // False for a clip made for a larger skeleton (a mod's clip under another rig).
    bool fitsSkeleton = true;
};

class SkeletalCharacter : public std::enable_shared_from_this<SkeletalCharacter> {
public:
    // A model drawn at one level of detail with the character's bones.
    using DrawEntry = std::pair<const PrefabLod*, int32_t>;
    using AnimationCallback = std::function<void(std::shared_ptr<SkeletalCharacter>)>;

    SkeletalCharacter() = default;
    ~SkeletalCharacter();
    SkeletalCharacter(const SkeletalCharacter&) = delete;
    SkeletalCharacter& operator=(const SkeletalCharacter&) = delete;

    // Takes the skeleton from the animation manager, allocates the pose buffers and loads
    // the body; false (and nothing done) without a skeleton.
    bool setup(const std::wstring& skeletonName, const std::wstring& bodyPrefabName);
    void setPrefab(const std::wstring& prefabName);
    // Appends a line playing the clip file; the only line gets weight 1.
    uint32_t addAnimation(const std::string& name, const std::wstring& file);
    // The first line of that name; none logs and stops.
    uint32_t getAnimationIndex(const std::string& name) const;
    // Whether a line has that name.
    bool hasAnimation(const std::string& name) const;
    // Fades the line at index in and every other out over blendTime seconds (at once for 0).
    void blendToAnimation(float blendTime, uint32_t index);
    // Advances weights and times; an invalid current line logs and stops.
    bool update(float dt);
    // Samples, blends and converts to world matrices; before the first `update` logs
    // "No update" and stops.
    bool updatePose();
    // Whether `update` ran once, so that `updatePose` may.
    bool isUpdated() const { return updated; }
    // The current line; null while the character has no lines.
    AnimationLine* getCurrentLine() const;
    uint32_t getCurrentLineIndex() const { return currentLine; }
    size_t getLinesCount() const { return lines.size(); }
    AnimationLine& getLine(size_t index) const { return *lines[index]; }
    void setAnimationCallback(AnimationCallback callback);

    void setTransform(const float matrix[16]);
    // The world matrix of the engine's row-vector math has the same sixteen floats.
    void setTransform(const D3DXMATRIX& matrix) { setTransform(&matrix._11); }
    void resetTransform();
    const float* getTransform() const { return &transform._11; }
    // The same matrix in the engine's row-vector form (translation in row 4).
    const D3DXMATRIX& getWorldMatrix() const { return transform; }
    D3DXVECTOR3 getWorldCenter() const;
    float getBoundsRadius() const { return boundsRadius; }
    // The sphere of culling and picks, its centre in the character's own frame.
    void setBoundingSphere(const D3DXVECTOR3& center, float radius) {
        boundsCenter = center;
        boundsRadius = radius;
    }

    // The first joint of that name, or -1.
    int findBone(const std::string& name) const;
    // An unknown name logs and stops.
    D3DXMATRIX getBoneTransform(const std::string& name) const;
    // The joint's world matrix after the latest `updatePose`.
    D3DXMATRIX getBoneTransformByIndex(int index) const;
    int getBonesCount() const { return jointCount; }

    void attachModel(const std::string& name, const std::wstring& prefabName);
    void removeModel(const std::string& name);
    void removeAllModels();
    int getModelsCount() const;
    // The level-0 mesh of the first model by name; none logs "Incorrect index" and stops.
    RefPtr<TriMesh> getFirstModelMesh() const;
    // The attached models in name order.
    std::vector<std::pair<std::string, ModelPrefab*>> getModels() const;
    ModelPrefab* getBody() const { return body; }
    const boost::shared_ptr<ozz::animation::Skeleton>& getSkeleton() const { return skeleton; }

    // Appends one entry per attached model when the world sphere is in the camera's frustum.
    void collectDraws(std::vector<DrawEntry>& drawList, const Camera& camera) const;
    void snapshotBones();
    // Starts loading the bone matrices into the cache, ahead of a `snapshotBones` soon after.
    void prefetchBones() const;
    // Cache hints for a task step soon after: the fields up to the line list, and (once those
    // are loaded) the current line. They change nothing but the caches.
    void prefetchFields() const;
    void prefetchCurrentLine() const;
    const ozz::math::Float4x4* getRenderBones() const { return renderBones; }

    int32_t boneTexelStart = 0;
    D3DXVECTOR3 viewerPosition{0.0f, 0.0f, 0.0f};
    // Posed even when no camera sees it, so that items on its bones follow.
    bool alwaysPose = false;

private:
    std::string bodyName() const;
    // Fills `active` with the lines of weight above 0.01, in order.
    const std::vector<AnimationLine*>& activeLines(float& weightSum, size_t& lastActive);

    D3DXVECTOR3 boundsCenter{0.0f, 0.0f, 0.0f};
    float boundsRadius = 0.0f;
    bool updated = false;
    uint32_t currentLine = 0;
    float callbackTime = 0.0f;
    AnimationCallback animationCallback;
    std::vector<std::shared_ptr<AnimationLine>> lines;
    // The lines' names side by side, in line order: a lookup reads no line, as lines are
    // written by every update.
    std::vector<std::string> lineNames;
    // The lines of the pose being computed; kept to reuse its storage.
    std::vector<AnimationLine*> active;
    ozz::math::Float4x4* boneMatrices = nullptr;
    ozz::animation::BlendingJob::Layer* blendLayers = nullptr;
    size_t blendLayerCount = 0;
    ozz::math::SoaTransform* blendedLocals = nullptr;
    ozz::math::Float4x4* renderBones = nullptr;
    int jointCount = 0;
    // Column-major: the sixteen floats of the row-vector matrix, read by columns.
    D3DXMATRIX transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mutable std::mutex modelsMutex;
    std::map<std::string, ModelPrefab*> models;
    boost::shared_ptr<ozz::animation::Skeleton> skeleton;
    ModelPrefab* body = nullptr;
    std::wstring bodyPrefabName;
};

} // namespace QNL
