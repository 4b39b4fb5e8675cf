// The GUI start over the shipped data: root window, layers, screen quad, cursor and the
// images that other parts name; the resource provider's paths and buffers.
#include "tests/support/DamagedPacks.h"
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/CEGUI_Trove_ResourceProvider.h>

#include <CEGUI/DataContainer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace guitest;

namespace {

TEST_F(GuiTest, initBuildsRootLayersAndScreenQuadWithTheCursorHidden) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Window* root = gui->getRootWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root_wnd");
    EXPECT_EQ(root->getType(), "DefaultWindow");
    EXPECT_EQ(&context(), gui->getGuiContext());
    EXPECT_EQ(context().getRootWindow(), root);

    const std::vector<std::string> expected = {"icons",    "build_type_icons", "main",
                                               "script",   "city_hud",         "firstlook_hud",
                                               "game_hud", "instruction",      "menu"};
    ASSERT_EQ(root->getChildCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        CEGUI::Window* child = root->getChildAtIdx(i);
        EXPECT_EQ(child->getName(), "GUILayer_" + expected[i]);
        EXPECT_EQ(child->getType(), "DefaultWindow");
        EXPECT_TRUE(child->isMousePassThroughEnabled());
        EXPECT_FALSE(child->isZOrderingEnabled());
        EXPECT_EQ(gui->getLayer(expected[i]), child);
    }
    EXPECT_TRUE(gui->getLayer("instruction")->isMouseInputPropagationEnabled());
    EXPECT_FALSE(gui->getLayer("icons")->isClippedByParent());
    EXPECT_FALSE(gui->getLayer("menu")->isMouseInputPropagationEnabled());

    CEGUI::Window* quad = gui->getScreenQuad();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getName(), "GuiScreenQuad");
    EXPECT_EQ(quad->getType(), "Generic/Image");
    EXPECT_EQ(quad->getProperty("Image"), "GameImagesGroup/AllGUI");
    EXPECT_EQ(quad->getSize(), CEGUI::USize(CEGUI::UDim(1, 0), CEGUI::UDim(1, 0)));

    EXPECT_FALSE(context().getMouseCursor().isVisible());
    EXPECT_TRUE(guiLogMadeAtStart());
}

TEST_F(GuiTest, aGuiLogThatCannotBeWrittenLeavesTheGuiStartingWithoutIt) {
    // In a process of its own: the GUI starts again there, in a folder where "CEGUI.log" is
    // a folder (as in a read-only game folder, the file cannot be opened for writing).
    EXPECT_EXIT(
        {
            GUI::Manager* gui = GUI::Manager::getInstance();
            gui->shutdown();
            std::filesystem::remove("CEGUI.log");
            std::filesystem::create_directory("CEGUI.log");
            bool started = false;
            try {
                started = gui->init() && gui->getRootWindow() &&
                          CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/Button", "probe");
            } catch (const CEGUI::Exception&) {
            }
            gui->shutdown();
            std::_Exit(started && logHas("Can't write CEGUI.log: the GUI runs without its log") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GuiTest, defaultCursorShowsItsImageAndAnEmptyNameHidesIt) {
    GUI::Manager* gui = GUI::Manager::getInstance();
    gui->setDefaultCursor("GameSkin1/Mouse");
    CEGUI::MouseCursor& cursor = context().getMouseCursor();
    EXPECT_TRUE(cursor.isVisible());
    ASSERT_NE(cursor.getImage(), nullptr);
    EXPECT_EQ(cursor.getImage()->getName(), "GameSkin1/Mouse");
    EXPECT_EQ(gui->getDefaultCursor(), "GameSkin1/Mouse");

    gui->setDefaultCursor("");
    EXPECT_FALSE(cursor.isVisible());
}

TEST_F(GuiTest, unknownLayerIsLoggedAndNull) {
    EXPECT_EQ(GUI::Manager::getInstance()->getLayer("Main"), nullptr);
    EXPECT_TRUE(logHas("No layer defined with name [Main]"));
}

TEST_F(GuiTest, shippedSchemeHasTheNamedImagesAndWidgetKinds) {
    const char* const images[] = {"GameSkin1/Mouse",
                                  "GameSkin1/iconB_Noingredients",
                                  "GameSkin1/iconB_Empty",
                                  "GameSkin1/iconB_Pause",
                                  "GameSkin1/iconB_Noworkers",
                                  "GameSkin1/iconB_Full",
                                  "GameSkin1/iconB_Nofirewood",
                                  "GameSkin1/iconB_Nowater",
                                  "GameSkin1/iconB_Nofood",
                                  "GameSkin1/iconB_Fire",
                                  "GameSkin1/iconB_Destroyed",
                                  "GameSkin1/iconB_Limit",
                                  "GameSkin1/iconB_NoBarn",
                                  "GameSkin1/iconB_NoPassage",
                                  "GameSkin1/iconB_Disease",
                                  "GameSkin1/iconW_Cold",
                                  "GameSkin1/iconW_Hunger",
                                  "GameSkin1/iconW_Disease",
                                  "GameSkin1/iconW_Homeless",
                                  "GameSkin1/iconW_NoWork",
                                  "GameImagesGroup/AllGUI"};
    for (const char* image : images)
        EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined(image)) << image;

    // Every kind the windows use can be made, compound widgets with their parts.
    const char* const kinds[] = {"GameSkin1/FrameWindow", "GameSkin1/Button",     "GameSkin1/Checkbox",
                                 "GameSkin1/RadioButton", "GameSkin1/Combobox",   "GameSkin1/Spinner",
                                 "GameSkin1/TabControl",  "GameSkin1/StaticText", "GameSkin1/Tooltip",
                                 "Generic/Image"};
    for (const char* kind : kinds) {
        CEGUI::Window* window = addWidget(kind, std::string("probe_") + kind, "main", box(0, 0, 0.5f, 0.5f));
        EXPECT_EQ(window->getType(), kind);
    }
    EXPECT_TRUE(CEGUI::FontManager::getSingleton().isDefined("DejaVuSans-8"));
}

// The provider on its own, over loose files of the working folder.
class ResourceProviderTest : public ::testing::Test {
protected:
    void SetUp() override { QNL::openLogFile(); }
    static void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    QNL::CEGUI_Trove_ResourceProvider provider;
};

TEST_F(ResourceProviderTest, pathsJoinGroupAndNameUnlessTheNameHasADrive) {
    EXPECT_EQ(QNL::CEGUI_Trove_ResourceProvider::resolvePath("GUI/bkm.scheme", ""), "/GUI/bkm.scheme");
    EXPECT_EQ(QNL::CEGUI_Trove_ResourceProvider::resolvePath("a.imageset", "imagesets"), "imagesets/a.imageset");
    EXPECT_EQ(QNL::CEGUI_Trove_ResourceProvider::resolvePath("C:/x/a.png", "imagesets"), "C:/x/a.png");
}

TEST_F(ResourceProviderTest, loadsThroughTheFileSystemAndGivesBuffersBack) {
    write("GUI/layouts/a.layout", "abc");
    CEGUI::RawDataContainer first;
    CEGUI::RawDataContainer second;
    provider.loadRawDataContainer("GUI/layouts/a.layout", first, "");
    provider.loadRawDataContainer("GUI/layouts/a.layout", second, "");
    ASSERT_EQ(first.getSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.getDataPtr()), 3), "abc");
    EXPECT_NE(first.getDataPtr(), second.getDataPtr());
    EXPECT_EQ(provider.loadedCount(), 2u);

    // A container the provider did not fill stays as it is.
    CEGUI::RawDataContainer foreign;
    provider.unloadRawDataContainer(foreign);
    EXPECT_EQ(provider.loadedCount(), 2u);

    provider.unloadRawDataContainer(first);
    provider.unloadRawDataContainer(second);
    EXPECT_EQ(first.getDataPtr(), nullptr);
    EXPECT_EQ(first.getSize(), 0u);
    EXPECT_EQ(second.getDataPtr(), nullptr);
    EXPECT_EQ(provider.loadedCount(), 0u);
}

TEST_F(ResourceProviderTest, missingAndEmptyFilesLeaveTheContainerEmpty) {
    write("GUI/empty.font", "");
    for (const char* name : {"GUI/empty.font", "GUI/none.font"}) {
        CEGUI::RawDataContainer data;
        provider.loadRawDataContainer(name, data, "");
        EXPECT_EQ(data.getDataPtr(), nullptr) << name;
        EXPECT_EQ(data.getSize(), 0u) << name;
        EXPECT_TRUE(logHas("file [/" + std::string(name) + "] NOT FOUND!")) << name;
    }
    EXPECT_EQ(provider.loadedCount(), 0u);
}

TEST_F(ResourceProviderTest, aDamagedEntryOfTheGuiPackLeavesTheContainerEmptyAsAMissingFile) {
    const std::string entry = "layouts/MainMenu.layout";
    int n = 0;
    for (const auto& damage : testsupport::packDamages()) {
        SCOPED_TRACE(damage.what);
        const std::string folder = "GUI-hurt" + std::to_string(n++);
        const std::string path = folder + "/" + entry;
        testsupport::copyBuiltPack("gui.pak", folder + ".pak");
        write(path, "<loose/>");
        const TROVE_RESULT mounted = testsupport::mountDamaged(folder + ".pak", folder, entry, damage);
        EXPECT_EQ(mounted, damage.mounts ? TROVE_OK : TROVE_BAD_PACK);

        CEGUI::RawDataContainer data;
        provider.loadRawDataContainer(entry, data, folder);
        if (!damage.mounts) {
            ASSERT_EQ(data.getSize(), 8u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.getDataPtr()), 8), "<loose/>");
            provider.unloadRawDataContainer(data);
            continue;
        }
        EXPECT_EQ(data.getDataPtr(), nullptr);
        EXPECT_EQ(data.getSize(), 0u);
        EXPECT_TRUE(logHas(testsupport::unreadableEntryLine(path, folder + ".pak", entry)));
        EXPECT_TRUE(logHas("file [" + path + "] NOT FOUND!"));
        // The damage stays with its entry.
        CEGUI::RawDataContainer scheme;
        provider.loadRawDataContainer("bkm.scheme", scheme, folder);
        EXPECT_GT(scheme.getSize(), 0u);
        provider.unloadRawDataContainer(scheme);
    }
    EXPECT_EQ(provider.loadedCount(), 0u);
}

} // namespace
