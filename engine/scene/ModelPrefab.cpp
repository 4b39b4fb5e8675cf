#include "engine/scene/ModelPrefab.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WideToNarrow.h"
#include "engine/material/MaterialSheme.h"
#include "engine/render/Graphics.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <stdexcept>
#include <string>

namespace QNL {

float lodDistanceScale = 1.0f;

namespace {

constexpr int firstMaterialId = 1;
constexpr int lastMaterialId = static_cast<int>(PrefabMaterials::slotCount);

// An element's "res" as a wide path; text that is not UTF-8 (a mod's file saved in another
// encoding) is logged with the prefab and read as empty, which loads nothing.
std::wstring resPath(const pugi::xml_node& element, const std::string& prefab) {
    try {
        return utf8ToWide(element.attribute("res").value());
    } catch (const std::range_error&) {
        QLOG(3) << "prefab [" << prefab << "]: the " << element.name() << " res is not UTF-8 text, read as empty";
        return std::wstring();
    }
}

} // namespace

ModelPrefab::ModelPrefab(const std::wstring& name, boost::shared_ptr<ozz::animation::Skeleton> skeleton)
    : prefabName(name) {
    guardedStep(QNL_HERE, [&] {
        const FileData file = FS::readFile(prefabName);
        if (file.size == 0)
            QLOG_STOP << "prefab [" << narrowName() << "] not found on disk";
        auto document = std::make_unique<pugi::xml_document>();
        bool parsed = false;
        guardedStep(QNL_HERE, [&] {
            parsed =
                document->load_buffer(file.data.get(), file.size, pugi::parse_default, pugi::encoding_auto);
        });
        if (!parsed)
            QLOG_STOP << "parsing prefab [" << narrowName() << "] FAILED!";
        const pugi::xml_node model = document->child("model");
        if (!model)
            QLOG_STOP << "Mesh for LOD-0 not specified! LOAD FAILED!";
        loadLevels(model, skeleton);
        findAlphaClip();
    });
}

ModelPrefab::ModelPrefab(const std::wstring& name, RefPtr<TriMesh> mesh) : prefabName(name) {
    addLod(0.0f, mesh, PrefabMaterials());
}

void ModelPrefab::loadLevels(const pugi::xml_node& model,
                             const boost::shared_ptr<ozz::animation::Skeleton>& skeleton) {
    const bool skinned = static_cast<bool>(skeleton);
    Graphics* graphics = Graphics::getInstance();
    guardedStep(QNL_HERE, [&] {
        RefPtr<TriMesh> mesh = graphics->LoadTriMesh(resPath(model, narrowName()), skeleton);
        addLod(0.0f, mesh, loadMaterials(model, skinned));
    });
    guardedStep(QNL_HERE, [&] {
        for (const pugi::xml_node& lod : model.children("lod")) {
            PrefabMaterials materials;
            RefPtr<TriMesh> mesh;
            const std::wstring res = resPath(lod, narrowName());
            if (!res.empty()) {
                mesh = graphics->LoadTriMesh(res, skeleton);
                if (mesh)
                    materials = loadMaterials(lod, skinned);
            }
            const float distance = lod.attribute("distance").as_float(FLT_MAX);
            if (distance == FLT_MAX)
                continue;
            if (lodCount >= maxLods) {
                QLOG(3) << "prefab [" << narrowName() << "]: more than " << maxLods - 1
                        << " levels of detail with a distance, the lod res=\"" << lod.attribute("res").value()
                        << "\" distance=" << distance << " is left out";
                continue;
            }
            addLod(distance, mesh, materials);
        }
    });
    guardedStep(QNL_HERE, [&] {
        if (lodCount > 1)
            std::sort(lods, lods + lodCount,
                      [](const PrefabLod& a, const PrefabLod& b) { return a.lodDistance < b.lodDistance; });
    });
}

PrefabMaterials ModelPrefab::loadMaterials(const pugi::xml_node& element, bool skinned) const {
    PrefabMaterials materials;
    guardedStep(QNL_HERE, [&] {
        for (const pugi::xml_node& mat : element.children("mat")) {
            const int id = mat.attribute("id").as_int(0);
            if (id < firstMaterialId || id > lastMaterialId) {
                QLOG(3) << "prefab [" << narrowName() << "]: mat id " << id << " outside " << firstMaterialId
                        << ".." << lastMaterialId << ", the mat res=\"" << mat.attribute("res").value()
                        << "\" is left out";
                continue;
            }
            materials[static_cast<size_t>(id - 1)] = Graphics::getInstance()->LoadMaterial(
                skinned ? 1 : 0, true, resPath(mat, narrowName()));
        }
    });
    return materials;
}

void ModelPrefab::addLod(float distance, const RefPtr<TriMesh>& mesh, const PrefabMaterials& materials) {
    const uint32_t index = lodCount.fetch_add(1);
    PrefabLod lod;
    lod.lodMesh = mesh;
    lod.lodMaterials = materials;
    lod.lodDistance = distance;
    lod.lodDistanceSq = distance * distance;
    lods[index] = std::move(lod);
}

void ModelPrefab::findAlphaClip() {
    for (uint32_t level = 0; level < lodCount; ++level)
        for (size_t slot = 0; slot < PrefabMaterials::slotCount; ++slot) {
            const RefPtr<Material>& material = lods[level].lodMaterials[slot];
            if (material && material->m_sheme && material->m_sheme->m_alphaClip) {
                hasAlphaClip = true;
                return;
            }
        }
}

uint32_t ModelPrefab::selectLod(float viewDistanceSq) const {
    const uint32_t count = lodCount;
    for (uint32_t i = 1; i < count; ++i)
        if (viewDistanceSq < lods[i].lodDistanceSq * lodDistanceScale)
            return i - 1;
    return count - 1;
}

float ModelPrefab::getModelSize() const {
    return lods[0].lodMesh ? lods[0].lodMesh->sphereRadius : 0.0f;
}

std::string ModelPrefab::narrowName() const {
    return wideToNarrow(prefabName);
}

} // namespace QNL
