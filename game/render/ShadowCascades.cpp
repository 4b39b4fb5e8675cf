#include "game/render/ShadowCascades.h"

#include "game/render/RenderTargets.h"


#include <plat/d3dx.h>

#include <cfloat>
#include <cmath>

namespace QNL {

D3DXMATRIX shadowMatrices[shadowCascadeCount];
uint32_t frameCounter = 0;

namespace shadowcascades {

struct CascadeSetup {
    const char* name;
    int32_t layerMask;
};
constexpr CascadeSetup cascadeSetups[shadowCascadeCount] = {
    {"cameraNearShadows", 30}, {"cameraMiddleShadows", 28}, {"cameraFarShadows", 24}, {"cameraFarawayShadows", 16}};

// The slab of world heights that can cast or receive shadow.
constexpr float slabBottom = -5.0f;
constexpr float slabTop = 80.0f;
// Depth spare before and after a cascade's box.
constexpr float depthMargin = 128.0f;

struct CascadeBox {
    D3DXVECTOR3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    D3DXVECTOR3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    D3DXVECTOR3 halfExtent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};

    void grow(const D3DXVECTOR3& p) {
        min = D3DXVECTOR3(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
        max = D3DXVECTOR3(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
    }
    void finish() {
        halfExtent = (max - min) * 0.5f;
        centre = min + halfExtent;
    }
    // False for a box that no finite point grew.
    bool usable() const {
        return std::isfinite(halfExtent.x) && std::isfinite(halfExtent.y) && std::isfinite(halfExtent.z) &&
               halfExtent.x >= 0.0f && halfExtent.y >= 0.0f && halfExtent.z >= 0.0f;
    }
};

bool finiteMatrix(const D3DXMATRIX& m) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            if (!std::isfinite(m.m[row][column]))
                return false;
    return true;
}

D3DXPLANE planeFromPointNormal(const D3DXVECTOR3& point, const D3DXVECTOR3& normal) {
    return D3DXPLANE(normal.x, normal.y, normal.z, -(normal.x * point.x + normal.y * point.y + normal.z * point.z));
}

D3DXMATRIX flippedY(const D3DXMATRIX& viewProjection) {
    D3DXMATRIX flip, result;
    D3DXMatrixScaling(&flip, 1.0f, -1.0f, 1.0f);
    D3DXMatrixMultiply(&result, &viewProjection, &flip);
    return result;
}

// The twelve edges of the slice box between quads `nearQuad` and `farQuad`, as point pairs.
std::vector<D3DXVECTOR3> boxEdges(const D3DXVECTOR3* n, const D3DXVECTOR3* f) {
    return {n[0], n[1], n[1], n[3], n[3], n[2], n[2], n[0], f[0], f[1], f[1], f[3],
            f[3], f[2], f[2], f[0], n[0], f[0], n[1], f[1], n[2], f[2], n[3], f[3]};
}

} // namespace shadowcascades

void shadowSplitFractions(float zNear, float zFar, float lambda, float scale, float fractions[shadowCascadeCount + 1]) {
    const float n = zNear;
    const float coveredEnd = n + (zFar - n) * scale;
    const float range = coveredEnd - n;
    // Steps of a quarter, so the last boundary is the end of the covered range.
    for (int i = 0; i <= shadowCascadeCount; ++i) {
        const float t = static_cast<float>(i) / shadowCascadeCount;
        const float logSplit = n * std::pow(coveredEnd / n, t);
        fractions[i] = (lambda * (logSplit - n) + (1.0f - lambda) * range * t) / range;
    }
}

bool shadowCascadeDue(int index, uint32_t frame) {
    switch (index) {
    case 0:
        return true;
    case 1:
        return frame % 2 == 0;
    case 2:
        return frame % 4 == 1;
    case 3:
        return frame % 4 == 2;
    default:
        return false;
    }
}

void renderShadowCascades(const Camera& mainCamera, Camera* cascadeCameras, bool cascadeActive[shadowCascadeCount],
                          std::vector<Camera*>& cameraList) {
    using namespace shadowcascades;
    const D3DXVECTOR3 light(lightDirection.x, std::fabs(lightDirection.y), lightDirection.z);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);

    for (int i = 0; i < shadowCascadeCount; ++i) {
        Camera& camera = cascadeCameras[i];
        camera.setOrthographic(1.0f, 1.0f, 1.0f);
        camera.lookAt(origin, -light, up);
        camera.setLayerMask(cascadeSetups[i].layerMask);
        camera.setName(cascadeSetups[i].name);
    }

    float fractions[shadowCascadeCount + 1];
    shadowSplitFractions(mainCamera.zNear, mainCamera.zFar, shadowLambda, shadowScale, fractions);

    D3DXVECTOR3 slices[shadowCascadeCount + 1][4];
    for (int k = 0; k < 4; ++k) {
        const D3DXVECTOR3& nearCorner = mainCamera.corners[k];
        const D3DXVECTOR3 farCorner = nearCorner + (mainCamera.corners[4 + k] - nearCorner) * shadowScale;
        for (int j = 0; j <= shadowCascadeCount; ++j)
            slices[j][k] = nearCorner * (1.0f - fractions[j]) + farCorner * fractions[j];
    }

    const D3DXPLANE bottom = planeFromPointNormal(D3DXVECTOR3(0.0f, slabBottom, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    const D3DXPLANE top = planeFromPointNormal(D3DXVECTOR3(0.0f, slabTop, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f));
    CascadeBox boxes[shadowCascadeCount];
    for (int i = 0; i < shadowCascadeCount; ++i) {
        std::vector<D3DXVECTOR3> edges = boxEdges(slices[i], slices[i + 1]);
        clipLinesByPlane(edges, bottom);
        clipLinesByPlane(edges, top);
        bool finite = true;
        for (const D3DXVECTOR3& point : edges) {
            finite = finite && std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
            D3DXVECTOR3 lightSpace;
            D3DXVec3TransformCoord(&lightSpace, &point, &cascadeCameras[i].viewProjection);
            boxes[i].grow(lightSpace);
        }
        boxes[i].finish();
        // A view or light that gives no finite slice or box (a near plane at 0, no depth, a
        // light without a direction) draws nothing rather than a cascade that passes every
        // culling test.
        cascadeActive[i] = !edges.empty() && finite && boxes[i].usable();
    }

    for (int i = 0; i < shadowCascadeCount; ++i)
        cascadeActive[i] = cascadeActive[i] && shadowCascadeDue(i, frameCounter);

    for (int i = 0; i < shadowCascadeCount; ++i) {
        if (!cascadeActive[i])
            continue;
        Camera& camera = cascadeCameras[i];
        const CascadeBox& box = boxes[i];
        const D3DXVECTOR3 beyond(box.centre.x, box.centre.y, box.centre.z + box.halfExtent.z + depthMargin);
        D3DXVECTOR3 end;
        D3DXVec3TransformCoord(&end, &beyond, &camera.invViewProjection);
        const float depth = 2.0f * box.halfExtent.z + 2.0f * depthMargin;
        camera.setOrthographic(box.halfExtent.x, box.halfExtent.y, depth);
        camera.lookAt(end + light * depth, end, up);
        if (!finiteMatrix(camera.viewProjection)) {
            cascadeActive[i] = false;
            continue;
        }
        camera.lodPosition = mainCamera.eye;
        shadowMatrices[i] = flippedY(camera.viewProjection);
        cameraList.push_back(&camera);
    }
}

} // namespace QNL
