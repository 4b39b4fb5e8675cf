#include "game/ui/SaveScreenshot.h"

namespace QNL {

RefPtr<Texture> saveScreenshot;

} // namespace QNL
