#include "engine/scene/AnimationManager.h"

#include "engine/core/FS.h"
#include "engine/core/FileData.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"
#include "engine/jobs/JobTemplates.h"
#include "engine/jobs/TaskManager.h"
#include "engine/material/Material.h"
#include "engine/material/Shader.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/Utils.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/SkeletalCharacter.h"

#include <plat/trace.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <optional>

namespace QNL {

plat::misc::MarkerSeries* animationPerfSeries = nullptr;

// The work of one `updateSkeletons`: the visibility pass it poses and the shared index.
struct CharUpdateParams {
    std::shared_ptr<const AnimationManager::VisiblePass> pass;
    std::atomic<size_t> next{0};
};

namespace {

// A profiling span in the animation series, when there is one.
class PerfSpan {
public:
    explicit PerfSpan(const char* name) {
        if (animationPerfSeries)
            span_.emplace(*animationPerfSeries, name);
    }

private:
    std::optional<plat::misc::Span> span_;
};

// Reads an archive object of type T from a file's bytes.
template <class T> bool readArchive(const FileData& file, T& object) {
    ozz::io::MemoryStream stream;
    stream.Write(file.data.get(), file.size);
    stream.Seek(0, ozz::io::MemoryStream::kSet);
    ozz::io::IArchive archive(&stream);
    if (!archive.TestTag<T>())
        return false;
    archive >> object;
    return !archive.failed();
}

template <class T, class Load>
boost::shared_ptr<T> cached(std::map<std::wstring, boost::shared_ptr<T>>& cache, const std::wstring& path,
                            const char* what, Load load) {
    const std::wstring key = normalizePath(path);
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    auto object = boost::make_shared<T>();
    if (!load(key, *object)) {
        QLOG(2) << "Loading " << what << " [" << wideToNarrow(key) << "] FAILED!";
        return {};
    }
    cache.emplace(key, object);
    return object;
}

} // namespace

boost::shared_ptr<ozz::animation::Skeleton> AnimationManager::getSkeleton(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(skeletonsMutex);
    return cached(skeletons, path, "skeleton",
                  [this](const std::wstring& key, ozz::animation::Skeleton& s) { return LoadSkeleton(key, s); });
}

boost::shared_ptr<ozz::animation::Animation> AnimationManager::getAnimation(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(animationsMutex);
    return cached(animations, path, "animation",
                  [this](const std::wstring& key, ozz::animation::Animation& a) { return LoadAnimation(key, a); });
}

bool AnimationManager::LoadSkeleton(const std::wstring& path, ozz::animation::Skeleton& skeleton) {
    const PerfSpan span("LoadSkeleton");
    const FileData file = FS::readFile(path);
    if (file.size == 0) {
        QLOG(2) << "Failed to open skeleton file " << wideToNarrow(path) << ".";
        return false;
    }
    if (!readArchive(file, skeleton)) {
        QLOG(2) << "Failed to load skeleton instance from file " << wideToNarrow(path) << ".";
        return false;
    }
    return true;
}

bool AnimationManager::LoadAnimation(const std::wstring& path, ozz::animation::Animation& animation) {
    const PerfSpan span("LoadAnimation");
    const FileData file = FS::readFile(path);
    if (file.size == 0) {
        QLOG(2) << "Failed to open animation file " << wideToNarrow(path) << ".";
        return false;
    }
    if (!readArchive(file, animation)) {
        QLOG(2) << "Failed to load animation instance from file " << wideToNarrow(path) << ".";
        return false;
    }
    return true;
}

std::shared_ptr<SkeletalCharacter> AnimationManager::createCharacter(SkeletalCharacter* character) {
    return addCharacter(std::shared_ptr<SkeletalCharacter>(character));
}

std::shared_ptr<SkeletalCharacter> AnimationManager::addCharacter(const std::shared_ptr<SkeletalCharacter>& character) {
    std::lock_guard<std::mutex> lock(charactersMutex);
    characters.push_back(character);
    return character;
}

void AnimationManager::removeCharacter(const std::shared_ptr<SkeletalCharacter>& character) {
    std::lock_guard<std::mutex> lock(charactersMutex);
    const auto found = std::find(characters.begin(), characters.end(), character);
    if (found != characters.end())
        characters.erase(found);
}

size_t AnimationManager::characterCount() const {
    std::lock_guard<std::mutex> lock(charactersMutex);
    return characters.size();
}

std::shared_ptr<const AnimationManager::VisiblePass> AnimationManager::latestPass() const {
    std::lock_guard<std::mutex> lock(charactersMutex);
    if (visiblePass)
        return visiblePass;
    static const std::shared_ptr<const VisiblePass> none = std::make_shared<VisiblePass>();
    return none;
}

std::vector<std::shared_ptr<SkeletalCharacter>> AnimationManager::allCharacters() const {
    std::lock_guard<std::mutex> lock(charactersMutex);
    return characters;
}

void AnimationManager::setViewerPosition(const D3DXVECTOR3& position) {
    for (const std::shared_ptr<SkeletalCharacter>& character : allCharacters())
        character->viewerPosition = position;
}

bool AnimationManager::isCharacterVisible(const SkeletalCharacter& character, const Camera& camera) const {
    const ModelPrefab* body = character.getBody();
    if (!body)
        return false;
    const float* t = character.getTransform();
    const float dx = character.viewerPosition.x - t[12], dy = character.viewerPosition.y - t[13],
                dz = character.viewerPosition.z - t[14];
    if (!body->lods[body->selectLod(dx * dx + dy * dy + dz * dz)].lodMesh)
        return false;
    return testSphereInFrustum(camera.frustum, character.getWorldCenter(), character.getBoundsRadius());
}

void AnimationManager::computeVisibility(const std::vector<Camera*>& cameras) {
    auto pass = std::make_shared<VisiblePass>();
    pass->characters = allCharacters();
    const std::vector<std::shared_ptr<SkeletalCharacter>>& list = pass->characters;
    pass->visibilityMasks.assign(list.size(), 0);
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = 0; j < cameras.size(); ++j)
            if (isCharacterVisible(*list[i], *cameras[j]))
                pass->visibilityMasks[i] |= 1u << (j % 32);
    std::lock_guard<std::mutex> lock(charactersMutex);
    visiblePass = std::move(pass);
}

uint32_t AnimationManager::visibilityMask(size_t index) const {
    const std::shared_ptr<const VisiblePass> pass = latestPass();
    return index < pass->visibilityMasks.size() ? pass->visibilityMasks[index] : 0;
}

void AnimationManager::poseCharacters(const std::shared_ptr<CharUpdateParams>& params, float) {
    const PerfSpan span("updateSkeletons");
    const VisiblePass& pass = *params->pass;
    for (;;) {
        const size_t i = params->next.fetch_add(1);
        if (i >= pass.characters.size())
            return;
        if (toPose(pass, i))
            pass.characters[i]->updatePose();
    }
}

bool AnimationManager::toPose(const VisiblePass& pass, size_t index) {
    return pass.visibilityMasks[index] != 0 || pass.characters[index]->alwaysPose;
}

std::vector<std::shared_ptr<AsyncJob>> AnimationManager::makeUpdateJobs(float step, unsigned workers, size_t* toPoseCount) {
    auto params = std::make_shared<CharUpdateParams>();
    params->pass = latestPass();
    const VisiblePass& pass = *params->pass;
    size_t posed = 0;
    for (size_t i = 0; i < pass.characters.size(); ++i)
        posed += toPose(pass, i) ? 1 : 0;
    if (toPoseCount)
        *toPoseCount = posed;
    const unsigned count = std::max(1u, batchJobCount(posed, poseGrain, workers));
    std::vector<std::shared_ptr<AsyncJob>> jobs;
    for (unsigned j = 0; j < count; ++j)
        jobs.push_back(std::make_shared<AsynJobRunFunc2<std::shared_ptr<CharUpdateParams>, float>>(
            "updateSkeletons", &AnimationManager::poseCharacters, params, step));
    return jobs;
}

std::vector<std::shared_ptr<AsyncJob>> AnimationManager::updateSkeletons(float step) {
    const PerfSpan span("AM:updateSkeletons");
    TaskManager* tasks = TaskManager::getInstance();
    size_t posed = 0;
    std::vector<std::shared_ptr<AsyncJob>> jobs = makeUpdateJobs(step, tasks->workerCount, &posed);
    // Fewer poses than a grain: a hand-over costs more than their work.
    if (posed < poseGrain)
        TaskManager::runTasksHere(jobs);
    else
        tasks->addTasks(jobs);
    return jobs;
}

int32_t AnimationManager::bonesTextureHeight(int32_t lines) {
    for (int32_t height = 1; height <= maxBonesLines; height *= 2)
        if (lines <= height)
            return height;
    return 0;
}

int32_t AnimationManager::countBonesLines(const std::vector<int>& jointCounts) {
    int32_t lines = 1, column = 0;
    for (int joints : jointCounts)
        for (int j = 0; j < joints; ++j) {
            column += 4;
            if (column == bonesTextureWidth) {
                ++lines;
                column = 0;
            }
        }
    return lines;
}

void AnimationManager::copyBones(uint8_t* texels, size_t rowPitch, int32_t& line, int32_t& column,
                                 const ozz::math::Float4x4* bones, int count) {
    constexpr int32_t texelsPerBone = 4;
    // The bones up to the end of each line go in one copy.
    for (int done = 0; done < count;) {
        const int run = std::min(count - done, (bonesTextureWidth - column) / texelsPerBone);
        std::memcpy(texels + size_t(line) * rowPitch + size_t(column) * 16, bones + done,
                    sizeof(ozz::math::Float4x4) * size_t(run));
        done += run;
        column += run * texelsPerBone;
        if (column == bonesTextureWidth) {
            ++line;
            column = 0;
        }
    }
}

uint32_t AnimationManager::startIndexEntries(uint32_t instances) {
    return instances < 64 ? instances : (instances | 7u) + 1;
}

RefPtr<Texture> AnimationManager::getBonesTexture(int32_t lines) {
    const int32_t height = bonesTextureHeight(lines);
    if (height == 0) {
        QLOG_STOP << "Too many bones (" << lines << ") lines";
        return {};
    }
    const auto found = bonesTextures.find(height);
    if (found != bonesTextures.end())
        return found->second;
    D3D11_TEXTURE2D_DESC description{};
    description.Width = bonesTextureWidth;
    description.Height = static_cast<UINT>(height);
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    description.SampleDesc.Count = 1;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    RefPtr<Texture> texture = Graphics::getInstance()->CreateTexture(description, nullptr);
    if (texture)
        texture->setDebugName("Bones texture [" + std::to_string(bonesTextureWidth) + "x" + std::to_string(height) + "]");
    bonesTextures[height] = texture;
    return texture;
}

RefPtr<DataBuffer> AnimationManager::getStartIndexBuffer(uint32_t instances) {
    const uint32_t bytes = startIndexEntries(instances) * 4;
    for (const RefPtr<DataBuffer>& buffer : startIndexBuffers)
        if (buffer->description().ByteWidth == bytes)
            return buffer;
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = bytes;
    description.Usage = D3D11_USAGE_DYNAMIC;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    description.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    description.StructureByteStride = 4;
    RefPtr<DataBuffer> buffer = Graphics::getInstance()->CreateDataBuffer(description, nullptr);
    if (!buffer || !buffer->get() || FAILED(buffer->createView(DXGI_FORMAT_R32_UINT))) {
        QLOG_STOP << "CB creation bufer FAILED!";
        return {};
    }
    buffer->setDebugName("CB for animation");
    startIndexBuffers.push_back(buffer);
    return buffer;
}

void AnimationManager::drawSkeletons(RenderDevice* device, const Camera& camera) {
    const PerfSpan span("drawSkeletons");
    const std::shared_ptr<const VisiblePass> pass = latestPass();
    const std::vector<std::shared_ptr<SkeletalCharacter>>& list = pass->characters;
    std::vector<std::shared_ptr<SkeletalCharacter>> drawn;
    for (size_t i = 0; i < list.size(); ++i)
        if (pass->visibilityMasks[i] != 0 && list[i]->getModelsCount() > 0 &&
            testSphereInFrustum(camera.frustum, list[i]->getWorldCenter(), list[i]->getBoundsRadius()))
            drawn.push_back(list[i]);
    if (!drawn.empty())
        renderCharacters(device, camera, drawn);
}

void AnimationManager::renderCharacters(RenderDevice* device, const Camera& camera,
                                        const std::vector<std::shared_ptr<SkeletalCharacter>>& list) {
    constexpr uint32_t bonesSlot = 11;
    std::vector<int> jointCounts;
    for (const std::shared_ptr<SkeletalCharacter>& character : list)
        jointCounts.push_back(character->getBonesCount());
    RefPtr<Texture> bones = getBonesTexture(countBonesLines(jointCounts));
    if (!bones)
        return;
    device->BindVSTexture(bonesSlot, RefPtr<Texture>());
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (FAILED(device->Map(bones, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return;
    std::vector<SkeletalCharacter::DrawEntry> drawList;
    int32_t line = 0, column = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        SkeletalCharacter* character = list[i].get();
        // The bones were posed on other workers: the next ones start loading while these copy.
        if (i + 1 < list.size())
            list[i + 1]->prefetchBones();
        character->boneTexelStart = line * bonesTextureWidth + column;
        // A character without models (a script has just removed them all, maybe on another
        // thread since the caller counted them) adds no draw: its models are not asked for.
        character->collectDraws(drawList, camera);
        character->snapshotBones();
        copyBones(static_cast<uint8_t*>(mapped.pData), mapped.RowPitch, line, column, character->getRenderBones(),
                  character->getBonesCount());
    }
    device->unmapTexture(bones, 0);
    std::sort(drawList.begin(), drawList.end(), [](const auto& a, const auto& b) {
        if (a.first->lodMesh.get() != b.first->lodMesh.get())
            return std::less<const TriMesh*>()(a.first->lodMesh.get(), b.first->lodMesh.get());
        for (size_t s = 0; s < PrefabMaterials::slotCount; ++s)
            if (a.first->lodMaterials[s].get() != b.first->lodMaterials[s].get())
                return std::less<const Material*>()(a.first->lodMaterials[s].get(), b.first->lodMaterials[s].get());
        return false;
    });
    device->BindVSTexture(bonesSlot, bones);
    if (drawList.empty())
        return;
    device->bindVertexBuffer(1, RefPtr<DataBuffer>());
    for (size_t start = 0; start < drawList.size();) {
        const PrefabLod* lod = drawList[start].first;
        size_t end = start + 1;
        while (end < drawList.size() && drawList[end].first == lod)
            ++end;
        const uint32_t count = static_cast<uint32_t>(end - start);
        TriMesh* mesh = lod->lodMesh.get();
        RefPtr<DataBuffer> starts = mesh ? getStartIndexBuffer(count) : RefPtr<DataBuffer>();
        D3D11_MAPPED_SUBRESOURCE startMap{};
        if (starts && SUCCEEDED(device->Map(starts, 0, D3D11_MAP_WRITE_DISCARD, 0, &startMap))) {
            auto* out = static_cast<uint32_t*>(startMap.pData);
            for (size_t i = start; i < end; ++i)
                out[i - start] = static_cast<uint32_t>(drawList[i].second);
            device->Unmap(starts, 0);
            for (uint32_t s = 0; s < static_cast<uint32_t>(mesh->subMeshes().size()); ++s) {
                const uint32_t id = mesh->subMeshes()[s].materialId;
                Material* material = id < PrefabMaterials::slotCount ? lod->lodMaterials[id].get() : nullptr;
                if (!material || !device->setMaterial(material))
                    continue;
                const RefPtr<VertexShader>& shader = material->m_passes[device->getRenderPass()].vertexShader;
                const UINT startSlot = shader->getResourceSlot("g_startBoneIndex").BindPoint;
                const UINT invBindSlot = shader->getResourceSlot("g_invBindPose").BindPoint;
                device->BindVSTexture(startSlot, starts);
                device->BindVSTexture(invBindSlot, mesh->getInvBindPoseBuffer());
                device->drawSubmeshInstanced(mesh, s, count);
            }
        }
        start = end;
    }
}

} // namespace QNL
