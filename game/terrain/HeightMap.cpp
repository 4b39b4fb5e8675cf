#include "game/terrain/HeightMap.h"

namespace QNL {

RefPtr<Texture> texPerlinPerm;
RefPtr<Texture> texPerlinGrad;

} // namespace QNL
