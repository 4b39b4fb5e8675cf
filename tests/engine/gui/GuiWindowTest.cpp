// The game-window base over the GUI manager: layouts loaded hidden into a layer, unique
// names, the per-frame update and the removal with its connections.
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/Direct3D11Renderer.h>
#include <engine/gui/Window.h>

#include <fstream>
#include <iterator>

using namespace guitest;

namespace {

struct GuiwindowCounts {
    int inits = 0;
    int updates = 0;
    int removes = 0;
    int deletes = 0;
};

class GuiwindowProbe : public GUI::Window {
public:
    GuiwindowProbe(GuiwindowCounts& counts, bool unique, const std::string& layer = "script")
        : GUI::Window("GUI/layouts/MainMenu.layout", unique, layer), counts_(counts) {}
    ~GuiwindowProbe() override { ++counts_.deletes; }
    void init() override { ++counts_.inits; }
    void onUpdate() override {
        ++counts_.updates;
        if (onUpdateRemoves)
            GUI::Manager::getInstance()->removeWindow(onUpdateRemoves);
    }
    void onRemove() override { ++counts_.removes; }

    GUI::Window* onUpdateRemoves = nullptr;

private:
    GuiwindowCounts& counts_;
};

size_t guiwindowBufferCount() {
    return static_cast<QNL_CEGUI::Direct3D11Renderer*>(GUI::Manager::getInstance()->getRenderer())->getGeometryBufferCount();
}

std::string guiwindowGuiLog() {
    std::ifstream file("CEGUI.log");
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(GuiTest, uniqueWindowsOfOneLayoutShareALayerAndPlainOnesCannot) {
    GuiwindowCounts counts;
    auto* first = new GuiwindowProbe(counts, true);
    auto* second = new GuiwindowProbe(counts, true);
    for (GUI::Window* window : {static_cast<GUI::Window*>(first), static_cast<GUI::Window*>(second)}) {
        const std::string name = window->getWindow()->getName().c_str();
        ASSERT_EQ(name.size(), std::string("MainMenu").size() + 8) << name;
        EXPECT_EQ(name.rfind("MainMenu", 0), 0u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", 8), std::string::npos) << name;
        EXPECT_EQ(window->getWindow()->getParent(), layer("script"));
        EXPECT_FALSE(window->getWindow()->isVisible());
        EXPECT_EQ(window->getMain(), window->getWindow());
    }
    EXPECT_NE(first->getWindow()->getName(), second->getWindow()->getName());

    auto* plain = new GuiwindowProbe(counts, false, "menu");
    EXPECT_EQ(plain->getWindow()->getName(), "MainMenu");
    EXPECT_EQ(plain->getWindow()->getParent(), layer("menu"));
    EXPECT_THROW(GuiwindowProbe(counts, false, "menu"), CEGUI::Exception);

    GUI::Manager* gui = GUI::Manager::getInstance();
    for (GUI::Window* window : {static_cast<GUI::Window*>(first), static_cast<GUI::Window*>(second),
                                static_cast<GUI::Window*>(plain)}) {
        gui->addWindow(window);
        EXPECT_TRUE(gui->removeWindow(window));
    }
    EXPECT_EQ(counts.deletes, 3);
}

TEST_F(GuiTest, getSearchesOnlyDescendantsAndLogsAMissingName) {
    GuiwindowCounts counts;
    GuiwindowProbe window(counts, true);
    ASSERT_NE(window.get("Options"), nullptr);
    EXPECT_EQ(window.get("Options")->getParent(), window.getWindow());
    EXPECT_EQ(window.get(window.getWindow()->getName().c_str()), nullptr);
    EXPECT_EQ(window.get("NoSuchButton"), nullptr);
    const std::string log = guiwindowGuiLog();
    EXPECT_NE(log.find("GUI element named [NoSuchButton] NOT FOUND!"), std::string::npos);
    EXPECT_NE(log.find("GUI element named [" + std::string(window.getWindow()->getName().c_str()) + "] NOT FOUND!"),
              std::string::npos);
    // Deleted without the manager: the GUI window stays.
    CEGUI::Window* left = window.getWindow();
    layer("script")->removeChild(left);
    CEGUI::WindowManager::getSingleton().destroyWindow(left);
}

TEST_F(GuiTest, removedWindowsGetOnRemoveOnceLoseTheirConnectionsAndNoFurtherUpdate) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    GuiwindowCounts a, b;
    auto* first = new GuiwindowProbe(a, true);
    auto* second = new GuiwindowProbe(b, true);
    int clicks = 0;
    CEGUI::Window* options = second->get("Options");
    second->addConnection(options->subscribeEvent(CEGUI::Window::EventMouseClick,
                                                  CEGUI::Event::Subscriber([&clicks](const CEGUI::EventArgs&) {
                                                      ++clicks;
                                                      return true;
                                                  })));
    CEGUI::Event::Connection connection = second->getConnections().front();
    for (GUI::Window* window : {static_cast<GUI::Window*>(first), static_cast<GUI::Window*>(second)}) {
        gui->addWindow(window);
        window->init();
    }
    gui->updateWindows();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);

    // The first window's update removes the second, which then is neither updated nor used.
    const size_t buffers = gui->getRenderer() ? guiwindowBufferCount() : 0;
    first->onUpdateRemoves = second;
    gui->updateWindows();
    // Its GUI windows are freed at the next frame.
    gui->render();
    EXPECT_LT(guiwindowBufferCount(), buffers);
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(b.removes, 1);
    EXPECT_EQ(b.deletes, 1);
    EXPECT_FALSE(connection->connected());
    EXPECT_EQ(gui->getWindows(), std::vector<GUI::Window*>{first});

    // A window that is not listed is not removed.
    GuiwindowCounts c;
    GuiwindowProbe unlisted(c, true);
    EXPECT_FALSE(gui->removeWindow(&unlisted));
    EXPECT_EQ(c.removes, 0);

    first->onUpdateRemoves = nullptr;
    EXPECT_TRUE(gui->removeWindow(first));
    EXPECT_EQ(a.removes, 1);
    gui->updateWindows();
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(clicks, 0);
    CEGUI::Window* left = unlisted.getWindow();
    layer("script")->removeChild(left);
    CEGUI::WindowManager::getSingleton().destroyWindow(left);
}

TEST_F(GuiTest, animationsGetGeneratedNamesWithTheirDurationAndReplayMode) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Animation* once = gui->createAnimation(0.5f, 0);
    CEGUI::Animation* bounce = gui->createAnimation(2.0f, 2);
    EXPECT_NE(once->getName(), bounce->getName());
    EXPECT_FLOAT_EQ(once->getDuration(), 0.5f);
    EXPECT_EQ(bounce->getReplayMode(), CEGUI::Animation::RM_Bounce);
}

} // namespace
