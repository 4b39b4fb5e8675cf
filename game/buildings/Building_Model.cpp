// The building's model, prefab and pivots. (Stand-in until the model rebuild.)
#include "game/buildings/Building.h"

#include <cmath>

namespace QNL {

void Building::updateModel() {}

void Building::refreshPrefab() {}

void Building::updatePivots() {}

std::wstring Building::getStatePrefabName() const {
    return std::wstring();
}

D3DXMATRIX Building::getWorldMatrix() const {
    const float c = std::cos(angle), s = std::sin(angle);
    const D3DXVECTOR2 position = getPos();
    return D3DXMATRIX(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, position.x, pos3D.y, position.y,
                      1.0f);
}

void Building::removeBrushesAndLights() {}

} // namespace QNL
