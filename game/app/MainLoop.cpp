// The main loop: each pass empties the message queue, then runs one frame while the window
// exists and no exit was requested. It never sleeps.
#include "game/app/Brackenmoor.h"

#include "game/app/FrameTime.h"
#include "game/frame/FrameUpdate.h"
#include "game/map/GameMap.h"
#include "game/frame/InterframeUpdate.h"
#include "game/ui/WindowOptions.h"
#include "game/app/WndFunc.h"

#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/gui/InputManager.h>
#include <engine/render/PerfCounters.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderLock.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace QNL {

namespace {

// False while the GPU has not finished the previous frame's work.
bool previousFrameDone(RenderDevice& device) {
    BOOL done = FALSE;
    bool read = false;
    {
        std::lock_guard<std::recursive_mutex> lock(renderMutex);
        read = device.pollFrameQuery(done);
    }
    return read && done;
}

void runFramePass() {
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getDevice(0);
    if (!inputLagCompensation || previousFrameDone(*device)) {
        updateCPUCounter();
        updateFPSCounter();
        guardedStep(QNL_HERE, [] { frameTimeStep(); });
        guardedStep(QNL_HERE, [] { GameMap::getInstance()->getLightning().update(); });
        if (renderView)
            guardedStep(QNL_HERE, [] { frameUpdate(); });
        if (inputLagCompensation)
            device->endFrameQuery();
        interframeUpdate();
    }
    guardedStep(QNL_HERE, "ProcessInput", [] { InputManager::getInstance()->processInput(); });
}

} // namespace

bool runMainLoopPass(MSG& message) {
    bool quit = false;
    while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        quit = message.message == WM_QUIT;
    }
    if (mainWindow && !exitRequested)
        runFramePass();
    return !quit;
}

MSG runMainLoop() {
    MSG message;
    std::memset(&message, 0, sizeof message);
    while (runMainLoopPass(message)) {
    }
    return message;
}

} // namespace QNL
