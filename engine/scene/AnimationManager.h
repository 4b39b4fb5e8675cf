// The owner of skeletal animation: the skeleton and clip caches by normalised file name, the
// list of every character, their visibility per camera, the parallel posing jobs and the
// skinned drawing through one bones texture per pass.
//
// Threads and locks: `skeletonsMutex` guards the skeleton cache, `animationsMutex` the clip
// cache (lines load clips from any thread), `charactersMutex` the character list. The frame's
// steps (`setViewerPosition`, `computeVisibility`, `updateSkeletons`, drawing) read the list
// under its lock for their copy of it; a character added after the latest visibility pass
// counts as not visible. Drawing runs where the render device allows it.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/core/TheSingleton.h"

#include <plat/anim.h>
#include <plat/d3dx.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::misc {
class MarkerSeries;
}

namespace QNL {

class AsyncJob;
class Camera;
class DataBuffer;
class RenderDevice;
class SkeletalCharacter;
class Texture;

// The profiling marker series of the loads, posing and drawing; null until set.
extern plat::misc::MarkerSeries* animationPerfSeries;

class AnimationManager : public TheSingleton<AnimationManager> {
public:
    static constexpr int32_t bonesTextureWidth = 1024;
    static constexpr int32_t maxBonesLines = 2048;

    AnimationManager() = default;
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Cached by normalised path; empty on failure, which is tried again next time.
    boost::shared_ptr<ozz::animation::Skeleton> getSkeleton(const std::wstring& path);
    boost::shared_ptr<ozz::animation::Animation> getAnimation(const std::wstring& path);
    bool LoadSkeleton(const std::wstring& path, ozz::animation::Skeleton& skeleton);
    bool LoadAnimation(const std::wstring& path, ozz::animation::Animation& animation);

    // Takes ownership of a new character and lists it.
    std::shared_ptr<SkeletalCharacter> createCharacter(SkeletalCharacter* character);
    std::shared_ptr<SkeletalCharacter> addCharacter(const std::shared_ptr<SkeletalCharacter>& character);
    // Removes the first entry of that character; others keep their order.
    void removeCharacter(const std::shared_ptr<SkeletalCharacter>& character);
    size_t characterCount() const;

    void setViewerPosition(const D3DXVECTOR3& position);
    // Bit j of a character's mask: visible to camera j.
    void computeVisibility(const std::vector<Camera*>& cameras);
    bool isCharacterVisible(const SkeletalCharacter& character, const Camera& camera) const;
    // One posted job per worker; each poses the next visible (or always-posed) character.
    std::vector<std::shared_ptr<AsyncJob>> updateSkeletons(float step);
    // The same jobs, not posted: `workers` of them sharing the list.
    std::vector<std::shared_ptr<AsyncJob>> makeUpdateJobs(float step, unsigned workers);
    // The mask of the character at a list position after the latest visibility pass.
    uint32_t visibilityMask(size_t index) const;

    void drawSkeletons(RenderDevice* device, const Camera& camera);
    void renderCharacters(RenderDevice* device, const Camera& camera,
                          const std::vector<std::shared_ptr<SkeletalCharacter>>& list);
    RefPtr<Texture> getBonesTexture(int32_t lines);
    RefPtr<DataBuffer> getStartIndexBuffer(uint32_t instances);

    // The texture height for that many lines of bones (0 above the limit).
    static int32_t bonesTextureHeight(int32_t lines);
    // The lines of bones that characters of these joint counts fill, 256 bones a line.
    static int32_t countBonesLines(const std::vector<int>& jointCounts);
    // The entries of a start-index buffer for that many instances.
    static uint32_t startIndexEntries(uint32_t instances);

private:
    // The list as the frame's steps see it, with the masks of the latest visibility pass.
    std::vector<std::shared_ptr<SkeletalCharacter>> snapshot(std::vector<uint32_t>* masks) const;
    static void poseCharacters(const std::shared_ptr<struct CharUpdateParams>& params, float step);

    std::map<std::wstring, boost::shared_ptr<ozz::animation::Animation>> animations;
    std::map<std::wstring, boost::shared_ptr<ozz::animation::Skeleton>> skeletons;
    std::vector<std::shared_ptr<SkeletalCharacter>> characters;
    // The characters of the latest visibility pass and their masks.
    std::vector<std::shared_ptr<SkeletalCharacter>> visibleList;
    std::vector<uint32_t> visibilityMasks;
    std::map<int32_t, RefPtr<Texture>> bonesTextures;
    mutable std::mutex charactersMutex;
    std::mutex skeletonsMutex;
    std::mutex animationsMutex;
    std::vector<RefPtr<DataBuffer>> startIndexBuffers;
};

} // namespace QNL
