// A GUI whose start stopped at a damaged scheme: the message box is shown, and the layouts
// loaded afterwards throw the GUI library's exception to their caller instead of crashing.
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <plat/testing/vfs.h>
#include <plat/testing/window.h>

#include <CEGUI/Exceptions.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace guitest;

namespace {

void failedStartWrite(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(GuiTest, layoutsAfterAStartStoppedByADamagedSchemeThrowToTheirCaller) {
    // In a process of its own: the GUI starts again there over a damaged "GUI/bkm.scheme".
    EXPECT_EXIT(
        {
            GUI::Manager* gui = GUI::Manager::getInstance();
            gui->shutdown();
            // The loose folder in place of the built pack, its scheme cut short.
            plat::testing::vfs::unmount("gui.pak");
            failedStartWrite("GUI/bkm.scheme", "<?xml version=\"1.0\" ?>\n<GUIScheme version=\"5\" name=");
            failedStartWrite("GUI/layouts/FailedStart.layout",
                             "<?xml version=\"1.0\" ?>\n<GUILayout version=\"4\">"
                             "<Window type=\"DefaultWindow\" name=\"FailedStart\" /></GUILayout>\n");
            const size_t boxes = plat::testing::win::messageBoxes().size();
            const bool started = gui->init();
            const bool shown = plat::testing::win::messageBoxes().size() == boxes + 1;
            int thrown = 0;
            for (const bool unique : {false, true}) {
                try {
                    if (unique)
                        gui->loadLayoutUniqueToLayer("GUI/layouts/FailedStart.layout", "menu");
                    else
                        gui->loadLayoutToLayer("GUI/layouts/FailedStart.layout", "menu");
                } catch (const CEGUI::Exception& e) {
                    thrown += std::string(e.getMessage().c_str()).find("GUI/layouts/FailedStart.layout") !=
                              std::string::npos;
                }
            }
            std::filesystem::remove("GUI/bkm.scheme");
            std::filesystem::remove("GUI/layouts/FailedStart.layout");
            std::_Exit(started && shown && thrown == 2 && logHas("No layer defined with name [main]") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
