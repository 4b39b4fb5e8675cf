// The screenshot of the save selected in the save and load window.
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

namespace QNL {

// Empty until the window shows a save's picture; released at exit.
extern RefPtr<Texture> saveScreenshot;

} // namespace QNL
