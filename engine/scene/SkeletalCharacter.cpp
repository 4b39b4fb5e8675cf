#include "engine/scene/SkeletalCharacter.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/render/Utils.h"
#include "engine/scene/AnimationManager.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/PrefabManager.h"

#include <plat/trace.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

namespace QNL {

namespace {

template <class T> T* allocateArray(size_t count) {
    void* block = ozz::memory::default_allocator()->Allocate(sizeof(T) * (count ? count : 1), alignof(T));
    if (!block)
        throw std::bad_alloc();
    T* array = static_cast<T*>(block);
    for (size_t i = 0; i < count; ++i)
        new (array + i) T();
    return array;
}

template <class T> void freeArray(T*& array) {
    ozz::memory::default_allocator()->Deallocate(array);
    array = nullptr;
}

constexpr float activeWeight = 0.01f;
constexpr float blendThreshold = 0.99f;
constexpr float clampEnd = 0.9999f;
// Turns of a looping line below this many fit the loop count.
constexpr float loopCountRange = 2147483648.0f;

// The loop count after more loops, held to its 32-bit range.
int addLoops(int count, int loops) {
    const int64_t sum = int64_t(count) + loops;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

// Writes the value unless the field holds its very bits already, so that an unchanged line
// stays clean in the caches of other threads.
void storeIfChanged(float& field, float value) {
    uint32_t held, wanted;
    std::memcpy(&held, &field, sizeof held);
    std::memcpy(&wanted, &value, sizeof wanted);
    if (held != wanted)
        field = value;
}

} // namespace

AnimationLine::AnimationLine(const std::string& lineName, const std::wstring& file,
                             const boost::shared_ptr<ozz::animation::Skeleton>& lineSkeleton)
    : name(lineName), skeleton(lineSkeleton) {
    const std::wstring path = normalizePath(file);
    animation = AnimationManager::getInstance()->getAnimation(path);
    if (!animation) {
        QLOG_STOP << "Load animation from file [" << wideToNarrow(path) << "] FAILED!";
        return;
    }
    const int joints = skeleton ? skeleton->num_joints() : 0;
    const size_t soaJoints = static_cast<size_t>((joints + 3) / 4);
    locals = allocateArray<ozz::math::SoaTransform>(soaJoints);
    // The joints a clip has no track for keep the rest pose.
    if (skeleton) {
        const auto rest = skeleton->joint_rest_poses();
        std::copy(rest.begin(), rest.begin() + std::min(rest.size(), soaJoints), locals);
    }
    if (static_cast<size_t>(animation->num_soa_tracks()) > soaJoints) {
        fitsSkeleton = false;
        QLOG(3) << "Animation [" << wideToNarrow(path) << "] has " << animation->num_tracks()
                << " tracks, more than the " << joints << " joints of its skeleton: the line keeps the rest pose";
    }
    void* cache = ozz::memory::default_allocator()->Allocate(sizeof(ozz::animation::SamplingCache),
                                                             alignof(ozz::animation::SamplingCache));
    samplingCache = new (cache) ozz::animation::SamplingCache(animation->num_tracks());
}

AnimationLine::~AnimationLine() {
    freeArray(locals);
    if (samplingCache) {
        samplingCache->~SamplingCache();
        freeArray(samplingCache);
    }
}

void AnimationLine::sample() {
    if (!needsSampling)
        return;
    if (!fitsSkeleton) {
        needsSampling = false;
        return;
    }
    std::optional<plat::misc::Span> span;
    if (animationPerfSeries)
        span.emplace(*animationPerfSeries, "updateBones");
    ozz::animation::SamplingJob job;
    job.animation = animation.get();
    job.cache = samplingCache;
    job.time = time;
    job.output = ozz::make_span(locals, static_cast<size_t>(skeleton ? skeleton->num_soa_joints() : 0));
    if (!job.Run()) {
        QLOG_STOP << "Sampling FAILED!";
        return;
    }
    needsSampling = false;
}

SkeletalCharacter::~SkeletalCharacter() {
    freeArray(boneMatrices);
    freeArray(blendedLocals);
    freeArray(renderBones);
    freeArray(blendLayers);
}

bool SkeletalCharacter::setup(const std::wstring& skeletonName, const std::wstring& bodyPrefab) {
    skeleton = AnimationManager::getInstance()->getSkeleton(skeletonName);
    if (!skeleton)
        return false;
    jointCount = skeleton->num_joints();
    const size_t joints = static_cast<size_t>(jointCount);
    boneMatrices = allocateArray<ozz::math::Float4x4>(joints);
    renderBones = allocateArray<ozz::math::Float4x4>(joints);
    for (size_t j = 0; j < joints; ++j)
        boneMatrices[j] = renderBones[j] = ozz::math::Float4x4::identity();
    blendedLocals = allocateArray<ozz::math::SoaTransform>(static_cast<size_t>(skeleton->num_soa_joints()));
    setPrefab(bodyPrefab);
    return true;
}

void SkeletalCharacter::setPrefab(const std::wstring& prefabName) {
    guardedStep(QNL_HERE, "SkeletalCharacter.setPrefab", [&] {
        body = PrefabManager::getInstance()->getPrefab(prefabName, skeleton);
        bodyPrefabName = prefabName;
        if (body && body->lods[0].lodMesh) {
            boundsCenter = body->lods[0].lodMesh->sphereCenter;
            boundsRadius = body->lods[0].lodMesh->sphereRadius;
        }
        attachModel("body", prefabName);
    });
}

uint32_t SkeletalCharacter::addAnimation(const std::string& name, const std::wstring& file) {
    lines.push_back(std::make_shared<AnimationLine>(name, file, skeleton));
    lineNames.push_back(name);
    if (lines.size() == 1)
        lines.front()->weight = 1.0f;
    return static_cast<uint32_t>(lines.size() - 1);
}

std::string SkeletalCharacter::bodyName() const {
    return wideToNarrow(bodyPrefabName);
}

bool SkeletalCharacter::hasAnimation(const std::string& name) const {
    return std::find(lineNames.begin(), lineNames.end(), name) != lineNames.end();
}

uint32_t SkeletalCharacter::getAnimationIndex(const std::string& name) const {
    for (size_t i = 0; i < lineNames.size(); ++i)
        if (lineNames[i] == name)
            return static_cast<uint32_t>(i);
    QLOG_STOP << "No animation named [" << name << ", prefab: " << bodyName() << "]";
    return 0;
}

void SkeletalCharacter::blendToAnimation(float blendTime, uint32_t index) {
    // A blend time of 0 (or less) switches at once instead of dividing by it.
    const bool atOnce = !(blendTime > 0.0f);
    for (size_t i = 0; i < lines.size(); ++i) {
        AnimationLine& line = *lines[i];
        const bool target = i == index;
        // Lines already so are left unwritten, as in update.
        storeIfChanged(line.blendSpeed, atOnce ? 0.0f : (target ? 1.0f : -1.0f) / blendTime);
        if (atOnce)
            storeIfChanged(line.weight, target ? 1.0f : 0.0f);
    }
    currentLine = index;
}

bool SkeletalCharacter::update(float dt) {
    if (!updated)
        updated = true;
    if (currentLine >= lines.size()) {
        QLOG_STOP << "Animation index [" << currentLine << " of " << lines.size() << ", prefab: " << bodyName()
                  << "] NOT VALID!";
        return true;
    }
    for (const std::shared_ptr<AnimationLine>& pointer : lines) {
        AnimationLine& line = *pointer;
        const float blended = line.blendSpeed * dt + line.weight;
        const float weight = !(blended > 0.0f) ? 0.0f : blended >= 1.0f ? 1.0f : blended;
        // A line at rest is left unwritten, so that the next reader on another thread finds
        // its memory clean.
        if (weight != line.weight)
            line.weight = weight;
        if (!(line.weight > activeWeight) || !line.playing)
            continue;
        const float t = line.speed * dt + line.time;
        const float duration = line.duration();
        if (line.clampAtEnd) {
            line.time = t <= duration * clampEnd ? t : duration * clampEnd;
        } else if (duration > 0.0f) {
            const float turns = std::floor(t / duration);
            if (std::fabs(turns) < loopCountRange) {
                const int loops = static_cast<int>(turns);
                line.loopCount = addLoops(line.loopCount, loops);
                line.time = t - static_cast<float>(loops) * duration;
            } else if (std::isnan(t)) {
                line.time = 0.0f;
            } else {
                // A clip so short beside the step (a mod's archive) that its turns overflow
                // the count: the count saturates and the time keeps the remainder.
                line.loopCount = addLoops(line.loopCount, turns > 0.0f ? INT_MAX : INT_MIN);
                const float rest = std::fmod(t, duration);
                line.time = rest < 0.0f ? rest + duration : rest;
            }
        } else {
            // A clip without length has only the one pose.
            line.time = 0.0f;
        }
        line.needsSampling = line.needsSampling || std::fabs(dt) > 0.0001f;
    }
    return true;
}

const std::vector<AnimationLine*>& SkeletalCharacter::activeLines(float& weightSum, size_t& lastActive) {
    active.clear();
    weightSum = 0.0f;
    lastActive = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i]->weight > activeWeight) {
            active.push_back(lines[i].get());
            weightSum += lines[i]->weight;
            lastActive = i;
        }
    if (weightSum == 0.0f)
        weightSum = 1.0f;
    return active;
}

bool SkeletalCharacter::updatePose() {
    if (!updated) {
        QLOG_STOP << "No update";
        return true;
    }
    float weightSum = 1.0f;
    size_t lastActive = 0;
    activeLines(weightSum, lastActive);
    for (AnimationLine* line : active)
        line->sample();
    const size_t soaJoints = static_cast<size_t>(skeleton ? skeleton->num_soa_joints() : 0);
    if (active.size() > 1) {
        if (blendLayerCount != active.size()) {
            freeArray(blendLayers);
            blendLayers = allocateArray<ozz::animation::BlendingJob::Layer>(active.size());
            blendLayerCount = active.size();
        }
        for (size_t i = 0; i < active.size(); ++i) {
            blendLayers[i].weight = active[i]->weight / weightSum;
            blendLayers[i].transform = ozz::make_span<const ozz::math::SoaTransform>(active[i]->locals, soaJoints);
            blendLayers[i].joint_weights = {};
        }
        ozz::animation::BlendingJob blend;
        blend.threshold = blendThreshold;
        blend.layers = ozz::make_span<const ozz::animation::BlendingJob::Layer>(blendLayers, blendLayerCount);
        blend.rest_pose = skeleton->joint_rest_poses();
        blend.output = ozz::make_span(blendedLocals, soaJoints);
        if (!blend.Run()) {
            QLOG_STOP << "Blend FAILED!";
            return true;
        }
    }
    // The world transform goes in at the roots: every joint gets transform x its model matrix.
    ozz::math::Float4x4 world;
    std::memcpy(world.cols, &transform._11, sizeof world.cols);
    ozz::animation::LocalToModelJob toModel;
    toModel.skeleton = skeleton.get();
    toModel.root = &world;
    const ozz::math::SoaTransform* input =
        active.size() > 1 ? blendedLocals : lines.empty() ? nullptr : lines[lastActive]->locals;
    toModel.input = ozz::make_span(input, input ? soaJoints : 0);
    toModel.output = ozz::make_span(boneMatrices, static_cast<size_t>(jointCount));
    if (!toModel.Run()) {
        QLOG_STOP << "Local to Model FAILED!";
        return true;
    }
    return true;
}

void SkeletalCharacter::prefetchFields() const {
    const char* const first = reinterpret_cast<const char*>(this);
    const char* const last = reinterpret_cast<const char*>(&lines + 1);
    for (const char* at = first; at < last; at += 64)
        __builtin_prefetch(at, 1);
    __builtin_prefetch(last - 1, 1);
}

void SkeletalCharacter::prefetchCurrentLine() const {
    if (currentLine >= lines.size())
        return;
    const char* const line = reinterpret_cast<const char*>(lines[currentLine].get());
    for (size_t offset = 0; offset < sizeof(AnimationLine); offset += 64)
        __builtin_prefetch(line + offset, 1);
    __builtin_prefetch(line + sizeof(AnimationLine) - 1, 1);
}

AnimationLine* SkeletalCharacter::getCurrentLine() const {
    return currentLine < lines.size() ? lines[currentLine].get() : nullptr;
}

void SkeletalCharacter::setAnimationCallback(AnimationCallback callback) {
    animationCallback = std::move(callback);
    callbackTime = 0.0f;
}

void SkeletalCharacter::setTransform(const float matrix[16]) {
    std::memcpy(&transform._11, matrix, sizeof(float) * 16);
}

void SkeletalCharacter::resetTransform() {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    setTransform(identity);
}

D3DXVECTOR3 SkeletalCharacter::getWorldCenter() const {
    const float* m = getTransform();
    const float c[4] = {boundsCenter.x, boundsCenter.y, boundsCenter.z, 1.0f};
    float out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = m[0 * 4 + r] * c[0] + m[1 * 4 + r] * c[1] + m[2 * 4 + r] * c[2] + m[3 * 4 + r] * c[3];
    return D3DXVECTOR3(out[0], out[1], out[2]);
}

int SkeletalCharacter::findBone(const std::string& name) const {
    if (!skeleton)
        return -1;
    const char* const* names = skeleton->joint_names();
    for (int j = 0; j < skeleton->num_joints(); ++j)
        if (name == names[j])
            return j;
    return -1;
}

D3DXMATRIX SkeletalCharacter::getBoneTransform(const std::string& name) const {
    const int index = findBone(name);
    if (index < 0) {
        QLOG_STOP << "Bone [" << name << "] NOT FOUND in skeleton! getBoneTransform FAILED!";
        return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    return getBoneTransformByIndex(index);
}

D3DXMATRIX SkeletalCharacter::getBoneTransformByIndex(int index) const {
    D3DXMATRIX result;
    // A joint the skeleton lacks sits at the character's own place.
    const float* source = index >= 0 && index < jointCount ? &boneMatrices[index].cols[0][0] : getTransform();
    std::memcpy(&result._11, source, sizeof(float) * 16);
    return result;
}

void SkeletalCharacter::attachModel(const std::string& name, const std::wstring& prefabName) {
    ModelPrefab* prefab = PrefabManager::getInstance()->getPrefab(prefabName, skeleton);
    std::lock_guard<std::mutex> lock(modelsMutex);
    models[name] = prefab;
}

void SkeletalCharacter::removeModel(const std::string& name) {
    std::lock_guard<std::mutex> lock(modelsMutex);
    models.erase(name);
}

void SkeletalCharacter::removeAllModels() {
    std::lock_guard<std::mutex> lock(modelsMutex);
    models.clear();
}

int SkeletalCharacter::getModelsCount() const {
    std::lock_guard<std::mutex> lock(modelsMutex);
    return static_cast<int>(models.size());
}

std::vector<std::pair<std::string, ModelPrefab*>> SkeletalCharacter::getModels() const {
    std::lock_guard<std::mutex> lock(modelsMutex);
    return {models.begin(), models.end()};
}

RefPtr<TriMesh> SkeletalCharacter::getFirstModelMesh() const {
    std::lock_guard<std::mutex> lock(modelsMutex);
    if (models.empty()) {
        QLOG_STOP << "Incorrect index";
        return {};
    }
    return models.begin()->second->lods[0].lodMesh;
}

void SkeletalCharacter::collectDraws(std::vector<DrawEntry>& drawList, const Camera& camera) const {
    if (!testSphereInFrustum(camera.frustum, getWorldCenter(), boundsRadius))
        return;
    const float dx = viewerPosition.x - transform._41, dy = viewerPosition.y - transform._42,
                dz = viewerPosition.z - transform._43;
    const float distanceSq = dx * dx + dy * dy + dz * dz;
    std::lock_guard<std::mutex> lock(modelsMutex);
    for (const auto& [name, prefab] : models)
        drawList.emplace_back(&prefab->lods[prefab->selectLod(distanceSq)], boneTexelStart);
}

void SkeletalCharacter::snapshotBones() {
    if (jointCount > 0)
        std::memcpy(static_cast<void*>(renderBones), boneMatrices, sizeof(ozz::math::Float4x4) * static_cast<size_t>(jointCount));
}

void SkeletalCharacter::prefetchBones() const {
    const char* bytes = reinterpret_cast<const char*>(boneMatrices);
    const size_t size = sizeof(ozz::math::Float4x4) * static_cast<size_t>(jointCount);
    for (size_t offset = 0; offset < size; offset += 64)
        __builtin_prefetch(bytes + offset);
}

} // namespace QNL
