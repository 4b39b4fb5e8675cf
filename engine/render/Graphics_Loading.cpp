// Graphics: textures and meshes loaded from files, once per normalised name.
#include "engine/render/Graphics.h"
#include "engine/render/Utils.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/WideToNarrow.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

namespace {

// Adds the name unless the queue holds it already.
void queueOnce(std::vector<std::wstring>& queue, std::wstring name) {
    if (std::find(queue.begin(), queue.end(), name) == queue.end())
        queue.push_back(std::move(name));
}

} // namespace

void Graphics::onFileChanged(const std::wstring& directory, const std::wstring& fileName) {
    // Textures are named by their key, so the notice's path is queued in that form; the
    // reload itself runs on the main thread (reloadChangedTextures), where views are bound.
    std::wstring name = normalizePath(directory + L"\\" + fileName);
    std::lock_guard<std::mutex> lock(changedTexturesMutex);
    queueOnce(changedTextures, std::move(name));
    texturesChanged.store(true, std::memory_order_relaxed);
}

void Graphics::reloadChangedTextures() {
    if (!texturesChanged.load(std::memory_order_relaxed))
        return;
    std::vector<std::wstring> names;
    {
        std::lock_guard<std::mutex> lock(changedTexturesMutex);
        names.swap(changedTextures);
        texturesChanged.store(false, std::memory_order_relaxed);
    }
    std::vector<std::wstring> later;
    for (std::wstring& name : names) {
        const RefPtr<Texture> texture = findTexture(name);
        if (!texture)
            continue;
        // A texture whose load job has not ended is reloaded at a later frame, after the job.
        const TextureState state = texture->getState();
        if (state == TextureLoading || state == TextureReleased)
            later.push_back(std::move(name));
        else
            texture->reload();
    }
    if (later.empty())
        return;
    std::lock_guard<std::mutex> lock(changedTexturesMutex);
    for (std::wstring& name : later)
        queueOnce(changedTextures, std::move(name));
    texturesChanged.store(true, std::memory_order_relaxed);
}

RefPtr<Texture> Graphics::findTexture(const std::wstring& name) {
    // One hold of the registry mutex: a sweep on another thread cannot move entries past the scan.
    return textures.find([&name](const Texture& texture) { return texture.getName() == name; });
}

RefPtr<Texture> Graphics::LoadTexture(const std::wstring& fileName, bool async) {
    const std::wstring name = normalizePath(fileName);
    std::lock_guard<std::mutex> lock(textureLoadMutex);
    if (RefPtr<Texture> found = findTexture(name))
        return found;
    RefPtr<Texture> result;
    guardedStep(QNL_HERE, [&] {
        QLOG(0) << (async ? "LoadTextureAsync [" : "LoadTexture [") << wideToNarrow(name) << "]";
        RefPtr<Texture> texture = Texture::loadFile(name, async);
        result = textures.add(texture.get());
    });
    return result;
}

void Graphics::addTexLoaderJob(std::shared_ptr<AsyncJob> job) {
    constexpr uint64_t busyJobs = 4;
    while (texLoader.queue().size() + texLoader.runningCount.load() > busyJobs)
        Sleep(1);
    texLoader.addJob(job);
    job.reset();
}

RefPtr<TriMesh> Graphics::LoadTriMesh(const std::wstring& fileName,
                                      boost::shared_ptr<ozz::animation::Skeleton> skeleton) {
    const std::wstring name = normalizePath(fileName);
    std::lock_guard<std::mutex> lock(meshLoadMutex);
    if (RefPtr<TriMesh> found = meshes.find([&](const TriMesh& mesh) { return mesh.getName() == name; }))
        return found;
    const std::string asWritten = wideToNarrow(fileName);
    const std::string narrowName = wideToNarrow(name);
    RefPtr<TriMesh> result;
    guardedStep(QNL_HERE, "LoadTriMesh(" + asWritten + ")", [&] {
        RefPtr<TriMesh> mesh;
        bool loaded = false;
        guardedStep(QNL_HERE, "pMesh->Load(" + asWritten + ")", [&] {
            mesh = RefPtr<TriMesh>(new TriMesh());
            if (!mesh) {
                QLOG_STOP << "ERROR! Memory allocation failed";
            }
            loaded = mesh->Load(name);
        });
        // A model that is refused (a mod's as well as ours) gives no mesh; its holders draw nothing.
        if (!loaded) {
            QLOG(3) << "LoadTriMesh(" << asWritten << ") FAILED: no mesh";
            return;
        }
        if (skeleton) {
            guardedStep(QNL_HERE, "remapBonesOrder", [&] {
                std::vector<std::string> joints;
                const char* const* names = skeleton->joint_names();
                for (int i = 0; i < skeleton->num_joints(); ++i)
                    joints.emplace_back(names[i]);
                loaded = mesh->remapBonesOrder(joints);
            });
            if (!loaded) {
                QLOG(3) << "LoadTriMesh(" << asWritten << ") FAILED: no mesh";
                return;
            }
        }
        uint32_t vertexCount = 0, vertexSize = 0, indexCount = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        guardedStep(QNL_HERE, [&] {
            mesh->getBufferSizes(vertexCount, vertexSize, indexCount);
            if (vertexCount == 0) {
                QLOG(3) << "No vertices. FAILED!";
            } else if (vertexSize == 0) {
                QLOG(3) << "Zero vertex size. FAILED!";
            } else if (indexCount == 0) {
                QLOG(3) << "No indices. FAILED!";
            }
            loaded = vertexCount != 0 && vertexSize != 0 && indexCount != 0;
            if (!loaded)
                return;
            vertices.assign(size_t(vertexCount) * vertexSize, 0);
            indices.assign(indexCount, 0);
            mesh->fillBuffers(vertices.data(), indices.data());
        });
        if (!loaded) {
            QLOG(3) << "LoadTriMesh(" << asWritten << ") FAILED: no mesh";
            return;
        }
        guardedStep(QNL_HERE, [&] {
            RefPtr<DataBuffer> vertexBuffer = CreateStaticVertexBuffer(vertices.data(), vertexCount, vertexSize);
            RefPtr<DataBuffer> indexBuffer = CreateStaticIndexBuffer(indices.data(), indexCount, 2);
            if (vertexBuffer)
                vertexBuffer->setDebugName("VB for [" + narrowName + "] vc= " + std::to_string(vertexCount) +
                                           ", vsize=" + std::to_string(vertexSize));
            if (indexBuffer)
                indexBuffer->setDebugName("IB for [" + narrowName + "]");
            mesh->setBuffers(vertexBuffer, indexBuffer);
        });
        if (skeleton)
            mesh->createInvBindPoses();
        result = meshes.add(mesh.get());
    });
    skeleton.reset();
    return result;
}

} // namespace QNL
