#include "game/terrain/HeightMap.h"

namespace QNL {

RefPtr<Texture> getPerlinPermTexture() {
    return texPerlinPerm;
}

RefPtr<Texture> getPerlinGradTexture() {
    return texPerlinGrad;
}

void copyTextureRegion(const RefPtr<Texture>&, const RefPtr<Texture>&, uint32_t, const boost::shared_ptr<RenderDevice>&) {}

D3D11_TEXTURE2D_DESC HeightMap::getTextureDesc() const {
    return D3D11_TEXTURE2D_DESC{};
}

RefPtr<Texture> HeightMap::createHeightmapTexture() {
    return heightTexture;
}

RefPtr<Texture> HeightMap::createFlowMapTexture() {
    return flowMapTexture;
}

RefPtr<Texture> HeightMap::createDistanceFieldTexture() {
    return distanceTexture;
}

RefPtr<Texture> HeightMap::createStagingTexture() {
    return stagingTexture;
}

bool HeightMap::createShaders() {
    return false;
}

bool HeightMap::transferStaging(uint32_t, bool, const boost::shared_ptr<RenderDevice>&) {
    return false;
}

void HeightMap::updateGPU(const boost::shared_ptr<RenderDevice>&) {}

} // namespace QNL
