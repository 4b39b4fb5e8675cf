// The owner of skeletal animation: the skeleton and clip caches by normalised file name, the
// list of every character, their visibility per camera, the parallel posing jobs and the
// skinned drawing through one bones texture per pass.
//
// Threads and locks: `skeletonsMutex` guards the skeleton cache, `animationsMutex` the clip
// cache (lines load clips from any thread), `charactersMutex` the character list and the
// latest visibility pass. `setViewerPosition` and `computeVisibility` copy the list under the
// lock; the posing jobs and drawing share the latest pass, which is never changed once made;
// a character added after it counts as not visible. Drawing runs where the render device
// allows it.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/render/Texture.h"
#include "engine/core/TheSingleton.h"

#include <plat/anim.h>
#include <plat/d3dx.h>

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstddef>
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
    // The fewest characters to pose worth a job of their own (a hand-over to a worker costs
    // some microseconds): some 20 us of posing, at about 1.3 us a character of 40 joints
    // blending two lines (bench_anim, PoseCharactersOnOneThread/0).
    static constexpr size_t poseGrain = 16;

    // The posing jobs, one per grain of characters to pose (visible or always posed), at most
    // one per worker; each poses the next such character of the list. Posted, or already run
    // on the calling thread when there are fewer than a grain to pose; the caller waits for
    // them either way.
    std::vector<std::shared_ptr<AsyncJob>> updateSkeletons(float step);
    // The same jobs, not posted: one per grain of characters to pose, at least one, at most
    // `workers`, sharing the list; the number to pose goes to toPoseCount when given.
    std::vector<std::shared_ptr<AsyncJob>> makeUpdateJobs(float step, unsigned workers, size_t* toPoseCount = nullptr);
    // The mask of the character at a list position after the latest visibility pass.
    uint32_t visibilityMask(size_t index) const;

    void drawSkeletons(RenderDevice* device, const Camera& camera);
    void renderCharacters(RenderDevice* device, const Camera& camera,
                          const std::vector<std::shared_ptr<SkeletalCharacter>>& list);
    RefPtr<Texture> getBonesTexture(int32_t lines);
    RefPtr<DataBuffer> getStartIndexBuffer(uint32_t instances);

    // Copies a character's bones into a mapped bones texture at line and column (in texels),
    // four texels a bone, 1024 a line, and moves them past the last bone.
    static void copyBones(uint8_t* texels, size_t rowPitch, int32_t& line, int32_t& column,
                          const ozz::math::Float4x4* bones, int count);
    // The texture height for that many lines of bones (0 above the limit).
    static int32_t bonesTextureHeight(int32_t lines);
    // The lines of bones that characters of these joint counts fill, 256 bones a line.
    static int32_t countBonesLines(const std::vector<int>& jointCounts);
    // The entries of a start-index buffer for that many instances.
    static uint32_t startIndexEntries(uint32_t instances);

    // The characters of a visibility pass and their masks; never changed once made, so the
    // frame's steps and jobs share it without copying the list.
    struct VisiblePass {
        std::vector<std::shared_ptr<SkeletalCharacter>> characters;
        std::vector<uint32_t> visibilityMasks;
    };

private:
    // The latest visibility pass (an empty one before the first).
    std::shared_ptr<const VisiblePass> latestPass() const;
    std::vector<std::shared_ptr<SkeletalCharacter>> allCharacters() const;
    static void poseCharacters(const std::shared_ptr<struct CharUpdateParams>& params, float step);
    // Whether the pass poses the character at the list position: seen, or always posed.
    static bool toPose(const VisiblePass& pass, size_t index);

    std::map<std::wstring, boost::shared_ptr<ozz::animation::Animation>> animations;
    std::map<std::wstring, boost::shared_ptr<ozz::animation::Skeleton>> skeletons;
    std::vector<std::shared_ptr<SkeletalCharacter>> characters;
    std::shared_ptr<const VisiblePass> visiblePass;
    std::map<int32_t, RefPtr<Texture>> bonesTextures;
    mutable std::mutex charactersMutex;
    std::mutex skeletonsMutex;
    std::mutex animationsMutex;
    std::vector<RefPtr<DataBuffer>> startIndexBuffers;
};

} // namespace QNL
