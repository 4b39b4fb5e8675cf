#include "SaveScreenshot.h"

namespace QNL {

RefPtr<Texture> saveScreenshot;

} // namespace QNL
