#include "game/app/InitBase.h"

#include "game/app/Brackenmoor.h"
#include "game/world/Game.h"
#include "game/app/InterfaceSounds.h"
#include "game/app/TypeSizes.h"
#include "game/ui/WindowFunctions.h"
#include "game/ui/WindowManager.h"
#include "game/app/WndFunc.h"
#include "game/render/WorldRenderer.h"

#include <engine/scene/AnimationManager.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/gui/Win32ClipboardProvider.h>

#include <CEGUI/CEGUI.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace QNL {

void initBase() {
    guardedStep(QNL_HERE, "initBase", [] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        guardedStep(QNL_HERE, "initBase(game init)", [] { Game::instance().resetState(); });
        guardedStep(QNL_HERE, "initBase(graphics init)", [] {
            loadMaterials();
            Graphics::getInstance()->markDefaultShemeComplete();
        });
        guardedStep(QNL_HERE, "initBase(render init)",
                    [] { Graphics::getInstance()->getRenderDevice(0)->init(); });
        logTypeSizes();

        RECT client{};
        GetClientRect(mainWindow, &client);
        viewWidth = client.right - client.left;
        viewHeight = client.bottom - client.top;

        // A view or a GUI that cannot be made stops here: every later step needs them, and
        // running the initialisation again would make the windows and subscriptions twice.
        guardedStep(QNL_HERE, "initBase(create view)", [] {
            renderView = Graphics::getInstance()->createRenderView();
            if (!renderView)
                throw std::runtime_error("the render view cannot be created");
        });
        guardedStep(QNL_HERE, "initBase(initStates)", [] { createRenderStates(); });
        guardedStep(QNL_HERE, "loadUIShaders()", [] { loadUIShaders(); });
        guardedStep(QNL_HERE, "initBase(GUI init)", [] {
            Graphics::getInstance();
            if (!GUI::Manager::getInstance()->init())
                throw std::runtime_error("the GUI renderer cannot be created");
        });
        guardedStep(QNL_HERE, "initBase(WindowManager creat windows)",
                    [] { WindowManager::getInstance()->createWindows(); });
        guardedStep(QNL_HERE, "initBase(subscribeEvent)", [] { subscribeInterfaceSounds(); });
        guardedStep(QNL_HERE, "loadGraphicSettings", [] { loadGraphicSettings(); });
        guardedStep(QNL_HERE, "game reset", [] { Game::instance().reset(); });
        guardedStep(QNL_HERE, "init gui events", [] {
            subscribeRootWindowEvents(*GUI::Manager::getInstance()->getRootWindow());
            GUI::Manager::getInstance()->setDefaultCursor("GameSkin1/Mouse");
            static Win32ClipboardProvider clipboardProvider;
            CEGUI::System::getSingleton().getClipboard()->setNativeProvider(&clipboardProvider);
            showInGameMenu();
        });
        QLOG(0) << "activate window";
        guardedStep(QNL_HERE, "SetActiveWindow", [] { SetActiveWindow(mainWindow); });
        guardedStep(QNL_HERE, "AnimationManager:setPerfSpan", [] {
            AnimationManager::getInstance();
            animationPerfSeries = &markerSeries;
        });
    });
}

} // namespace QNL
