// Prefabs for tests without model files or a render device: while a CodeMadePrefabs lives, a
// prefab is a box model of radius sizes[name] (1 when not set), made in code; at its end the
// prefab manager forgets every prefab. Declare it before the map it serves, so that it goes after it.
// The helpers read a brush the way the culling and the tests see it.
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/Scene.h>
#include <engine/scene/TriMesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace testsupport {

class CodeMadePrefabs {
public:
    CodeMadePrefabs() {
        QNL::PrefabManager::getInstance()->setMeshMaker([this](const std::wstring& name) {
            const auto size = sizes.find(name);
            const float radius = size == sizes.end() ? 1.0f : size->second;
            QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
            mesh->setName(name);
            setRadius(*mesh, radius);
            return mesh;
        });
    }
    ~CodeMadePrefabs() {
        QNL::PrefabManager::getInstance()->setMeshMaker(nullptr);
        QNL::PrefabManager::getInstance()->releasePrefabs();
    }
    CodeMadePrefabs(const CodeMadePrefabs&) = delete;
    CodeMadePrefabs& operator=(const CodeMadePrefabs&) = delete;

    // Gives the prefab of that name (made now if it is not yet) a model of that radius.
    void setSize(const std::wstring& name, float radius) {
        sizes[name] = radius;
        setRadius(*QNL::PrefabManager::getInstance()->getPrefab(name, {})->lods[0].lodMesh, radius);
    }

    // The model radius of a prefab name, read when the prefab is first asked for.
    std::map<std::wstring, float> sizes;

private:
    // A cube around the origin whose sphere has exactly that radius.
    static void setRadius(QNL::TriMesh& mesh, float radius) {
        const float half = radius / std::sqrt(3.0f);
        mesh.setBounds(D3DXVECTOR3(-half, -half, -half), D3DXVECTOR3(half, half, half));
        mesh.sphereRadius = radius;
    }
};

// Whether the handle names a brush that its block still holds.
inline bool holdsBrush(const QNL::BrushHandle& brush) {
    return brush.isValid() && brush.id < QNL::SceneBlocks::slotCount &&
           brush.block->indexOfBrush(brush.id) < brush.block->count;
}

// Whether the handle's id is still that of a brush of the prefab (ids come back to new
// brushes once freed, so the prefab tells a removed brush from its successor).
inline bool holdsBrush(const QNL::BrushHandle& brush, const std::wstring& prefab) {
    if (!holdsBrush(brush))
        return false;
    const QNL::ModelPrefab* shown = brush.getPrefab();
    return shown && shown->prefabName == prefab;
}

// The brushes of a scene.
inline size_t brushCount(const QNL::Scene& scene) {
    size_t count = 0;
    for (const QNL::SceneBlocks* block : scene.blocks)
        count += block ? block->count : 0;
    return count;
}

inline float halfToFloat(uint16_t half) {
    const int exponent = (half >> 10) & 0x1F;
    const float mantissa = static_cast<float>(half & 0x3FF);
    const float magnitude =
        exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(mantissa + 1024.0f, exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

// The brush's instance parameters, unpacked from its record.
inline D3DXVECTOR4 instanceParams(const QNL::BrushHandle& brush) {
    const uint16_t* p = brush.block->instances[brush.block->indexOfBrush(brush.id)].parameters;
    return D3DXVECTOR4(halfToFloat(p[0]), halfToFloat(p[1]), halfToFloat(p[2]), halfToFloat(p[3]));
}

inline uint32_t layerMask(const QNL::BrushHandle& brush) {
    return brush.block->masks[brush.block->indexOfBrush(brush.id)];
}

} // namespace testsupport
