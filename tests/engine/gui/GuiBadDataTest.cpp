// GUI files that are missing or damaged: layouts, schemes, fonts, imagesets and their
// textures give the caller the GUI library's exception and a line naming the file; queued
// imagesets that are missing are logged and dropped, and the images queued ones add are
// released again.
#include "tests/support/GuiTestSupport.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>
#include <plat/testing/window.h>

#include <CEGUI/falagard/WidgetLookManager.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

// The GUI library's XML parser keeps its expat parser when a damaged file makes it throw.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libexpat.so\n";
}

using namespace guitest;

namespace {

void guibadWrite(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The message of the GUI library's exception that the call throws, or "" when none.
template <class Call>
std::string guibadFailure(Call&& call) {
    try {
        call();
    } catch (const CEGUI::Exception& e) {
        return e.getMessage().c_str();
    }
    return "";
}

const char* const guibadImageset =
    "<?xml version=\"1.0\" ?>\n<Imageset version=\"2\" name=\"%NAME%\" imagefile=\"%FILE%\" "
    "autoScaled=\"false\">\n<Image name=\"Dot\" xPos=\"0\" yPos=\"0\" width=\"1\" height=\"1\" />\n</Imageset>\n";

std::string guibadImagesetText(const std::string& name, const std::string& file) {
    std::string text = guibadImageset;
    text.replace(text.find("%NAME%"), 6, name);
    text.replace(text.find("%FILE%"), 6, file);
    return text;
}

// A 1 x 1 PNG: the shipped skin's texture, copied out of the built pack's data.
std::string guibadPng() {
    std::vector<uint8_t> bytes(size_t(Trove::get()->GetFileSize(L"/GUI/imagesets/GameSkin1.png", nullptr)));
    Trove::get()->GetFileData(L"/GUI/imagesets/GameSkin1.png", bytes.data());
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(GuiTest, layoutsThatAreMissingOrDamagedThrowToTheCallerAndNameTheFile) {
    guibadWrite("GUI/layouts/Truncated.layout", "<?xml version=\"1.0\" ?>\n<GUILayout version=\"4\">\n<Window type=");
    guibadWrite("GUI/layouts/UnknownType.layout",
                "<?xml version=\"1.0\" ?>\n<GUILayout version=\"4\"><Window type=\"GameSkin1/Nothing\" "
                "name=\"X\" /></GUILayout>\n");
    guibadWrite("GUI/layouts/Empty.layout", "<?xml version=\"1.0\" ?>\n<GUILayout version=\"4\"></GUILayout>\n");
    guibadWrite("GUI/layouts/Zero.layout", "");
    // Layouts that import themselves, directly and through another one.
    const auto importing = [](const char* file) {
        return std::string("<?xml version=\"1.0\" ?>\n<GUILayout version=\"4\"><Window type=\"DefaultWindow\" "
                           "name=\"Outer\"><LayoutImport filename=\"") +
               file + "\" /></Window></GUILayout>\n";
    };
    guibadWrite("GUI/layouts/Itself.layout", importing("GUI/layouts/Itself.layout"));
    guibadWrite("GUI/layouts/CycleA.layout", importing("GUI/layouts/CycleB.layout"));
    guibadWrite("GUI/layouts/CycleB.layout", importing("GUI/layouts/CycleA.layout"));
    GUI::Manager* gui = GUI::Manager::getInstance();
    const size_t mainChildren = layer("main")->getChildCount();
    const struct {
        const char* file;
        bool unique;
        const char* logLine;
    } cases[] = {
        {"GUI/layouts/None.layout", false, "file [/GUI/layouts/None.layout] NOT FOUND!"},
        {"GUI/layouts/None.layout", true, "file [/GUI/layouts/None.layout] NOT FOUND!"},
        {"GUI/layouts/Zero.layout", false, "file [/GUI/layouts/Zero.layout] NOT FOUND!"},
        {"GUI/layouts/Truncated.layout", false, nullptr},
        {"GUI/layouts/UnknownType.layout", false, nullptr},
        {"GUI/layouts/Empty.layout", false, nullptr},
        {"GUI/layouts/Empty.layout", true, nullptr},
        {"GUI/layouts/Itself.layout", false, "layout [/GUI/layouts/Itself.layout] imports itself!"},
        {"GUI/layouts/CycleA.layout", true, "layout [/GUI/layouts/CycleA.layout] imports itself!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.unique ? " unique" : ""));
        const std::string message = guibadFailure([&] {
            if (c.unique)
                gui->loadLayoutUniqueToLayer(c.file, "menu");
            else
                gui->loadLayoutToLayer(c.file, "menu");
        });
        EXPECT_NE(message, "");
        if (c.logLine) {
            EXPECT_TRUE(logHas(c.logLine));
        }
    }
    EXPECT_EQ(layer("main")->getChildCount(), mainChildren);
    EXPECT_EQ(layer("menu")->getChildCount(), 0u);
}

TEST_F(GuiTest, schemesFontsAndImagesetsThatCannotBeReadThrowNamingTheFile) {
    guibadWrite("GUI/bad/NoFont.scheme", "<?xml version=\"1.0\" ?>\n<GUIScheme version=\"5\" name=\"noFont\">"
                                          "<Font filename=\"GUI/bad/None.font\" /></GUIScheme>\n");
    guibadWrite("GUI/bad/Garbled.font", "<?xml version=\"1.0\" ?>\n<Font version=\"3\" name=\"Garbled\" filename=");
    guibadWrite("GUI/bad/GarbledFont.scheme", "<?xml version=\"1.0\" ?>\n<GUIScheme version=\"5\" name=\"garbledFont\">"
                                               "<Font filename=\"GUI/bad/Garbled.font\" /></GUIScheme>\n");
    guibadWrite("GUI/bad/NoTexture.imageset", guibadImagesetText("NoTexture", "GUI/bad/None.png"));
    guibadWrite("GUI/bad/Garbage.png", "not a picture at all");
    guibadWrite("GUI/bad/GarbageTexture.imageset", guibadImagesetText("GarbageTexture", "GUI/bad/Garbage.png"));
    guibadWrite("GUI/bad/NoTexture.scheme", "<?xml version=\"1.0\" ?>\n<GUIScheme version=\"5\" name=\"noTexture\">"
                                             "<Imageset filename=\"GUI/bad/NoTexture.imageset\" /></GUIScheme>\n");
    GUI::Manager* gui = GUI::Manager::getInstance();
    const struct {
        const char* scheme;
        const char* logLine;
        const char* inMessage;
    } cases[] = {
        {"GUI/bad/None.scheme", "file [/GUI/bad/None.scheme] NOT FOUND!", nullptr},
        {"GUI/bad/NoFont.scheme", "file [/GUI/bad/None.font] NOT FOUND!", nullptr},
        {"GUI/bad/GarbledFont.scheme", nullptr, nullptr},
        // A texture that cannot be loaded: the renderer's exception names the image file.
        {"GUI/bad/NoTexture.scheme", "file [/GUI/bad/None.png] NOT FOUND!", "GUI/bad/None.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        const std::string message = guibadFailure([&] { gui->loadScheme(c.scheme); });
        EXPECT_NE(message, "");
        if (c.logLine) {
            EXPECT_TRUE(logHas(c.logLine));
        }
        if (c.inMessage) {
            EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        }
    }
    const std::string garbage =
        guibadFailure([] { CEGUI::ImageManager::getSingleton().loadImageset("GUI/bad/GarbageTexture.imageset"); });
    EXPECT_NE(garbage.find("failed to load image 'GUI/bad/Garbage.png'"), std::string::npos) << garbage;
    // The shipped GUI still works.
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("GameSkin1/Mouse"));
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("NoTexture/Dot"));
}

TEST_F(GuiTest, looksInheritingThemselvesAreRemovedSoTheirWindowsThrow) {
    guibadWrite("GUI/bad/Cyclic.looknfeel",
                "<?xml version=\"1.0\" ?>\n<Falagard version=\"7\">"
                "<WidgetLook name=\"Cyclic/A\" inherits=\"Cyclic/B\" />"
                "<WidgetLook name=\"Cyclic/B\" inherits=\"Cyclic/A\" />"
                "<WidgetLook name=\"Cyclic/&quot;Self&quot;\" inherits=\"Cyclic/&quot;Self&quot;\" />"
                "<WidgetLook name=\"Cyclic/Child\" inherits=\"GameSkin1/Button\" />"
                "<WidgetLook name=\"Cyclic/Grandchild\" inherits=\"Cyclic/Child\" /></Falagard>\n");
    guibadWrite("GUI/bad/Cyclic.scheme",
                "<?xml version=\"1.0\" ?>\n<GUIScheme version=\"5\" name=\"cyclic\">"
                "<LookNFeel filename=\"GUI/bad/Cyclic.looknfeel\" />"
                "<FalagardMapping windowType=\"Cyclic/Button\" targetType=\"CEGUI/PushButton\" renderer=\"Core/Button\" "
                "lookNFeel=\"Cyclic/A\" />"
                "<FalagardMapping windowType=\"Cyclic/ChildButton\" targetType=\"CEGUI/PushButton\" "
                "renderer=\"Core/Button\" lookNFeel=\"Cyclic/Grandchild\" /></GUIScheme>\n");
    GUI::Manager::getInstance()->loadScheme("GUI/bad/Cyclic.scheme");
    CEGUI::WidgetLookManager& looks = CEGUI::WidgetLookManager::getSingleton();
    for (const char* name : {"Cyclic/A", "Cyclic/B", "Cyclic/\"Self\""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(logHas("WidgetLook [" + std::string(name) + "] inherits from itself!"));
        EXPECT_FALSE(looks.isWidgetLookAvailable(name));
    }
    EXPECT_TRUE(looks.isWidgetLookAvailable("Cyclic/Grandchild"));
    EXPECT_TRUE(looks.isWidgetLookAvailable("GameSkin1/Button"));
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    // In a process of its own: the library keeps a window whose look failed, and every later
    // change of the view would meet it.
    EXPECT_EXIT(
        {
            const std::string failure = guibadFailure([&] { windows.createWindow("Cyclic/Button", "cyclic"); });
            std::_Exit(failure.find("WidgetLook 'Cyclic/A' does not exist") != std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    CEGUI::Window* child = windows.createWindow("Cyclic/ChildButton", "child");
    EXPECT_EQ(child->getLookNFeel(), "Cyclic/Grandchild");
    windows.destroyWindow(child);
}

TEST_F(GuiTest, queuedImagesetsLoadOnceTheirImagesAreReleasedAndMissingOnesAreDropped) {
    guibadWrite("queued/Dots.png", guibadPng());
    guibadWrite("queued/Dots.imageset", guibadImagesetText("Dots", "queued/Dots.png"));
    GUI::Manager* gui = GUI::Manager::getInstance();
    const std::string dots = "queued/Dots.imageset";
    EXPECT_TRUE(gui->queueImageset(dots));
    EXPECT_TRUE(gui->queueImageset(dots));
    EXPECT_TRUE(gui->queueImageset("queued/Missing.imageset"));
    EXPECT_EQ(gui->queuedImagesets(), (std::vector<std::string>{dots, "queued/Missing.imageset"}));

    gui->checkImagesetsToLoad();
    EXPECT_TRUE(gui->queuedImagesets().empty());
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("Dots/Dot"));
    EXPECT_EQ(gui->getLoadedImageNames(), std::vector<CEGUI::String>{"Dots/Dot"});
    EXPECT_TRUE(logHas("Load imageset " + dots));
    EXPECT_TRUE(logHas("Imageset " + dots + " loaded"));
    EXPECT_TRUE(logHas("Error! Image file not found: queued/Missing.imageset"));

    gui->releaseLoadedImages();
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("Dots/Dot"));
    EXPECT_TRUE(gui->getLoadedImageNames().empty());
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("GameSkin1/Mouse"));
}

TEST_F(GuiTest, aQueuedImagesetWhoseTextureCannotBeLoadedStopsTheProgramNamingIt) {
    guibadWrite("queued/Broken.imageset", guibadImagesetText("Broken", "queued/None.png"));
    const std::string broken = "queued/Broken.imageset";
    EXPECT_EXIT(
        {
            GUI::Manager::getInstance()->queueImageset(broken);
            GUI::Manager::getInstance()->checkImagesetsToLoad();
        },
        testing::KilledBySignal(SIGABRT), "");
    bool named = false;
    for (const std::string& line : testsupport::logMessages())
        named |= line.find("[im.getSingleton().loadImageset(), " + broken + "]") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(logHas("STOP"));
}

TEST_F(GuiTest, aGuiLibraryExceptionIsShownInAMessageBoxWithItsFileFunctionNameAndMessage) {
    try {
        GUI::Manager::getInstance()->loadLayout("GUI/layouts/Nowhere.layout");
        FAIL() << "the missing layout loaded";
    } catch (const CEGUI::Exception& e) {
        const size_t before = plat::testing::win::messageBoxes().size();
        GUI::showCEGUIException(e);
        const auto boxes = plat::testing::win::messageBoxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().caption, "Exception!");
        EXPECT_EQ(boxes.back().text, std::string("Exceprion raised!\n File: ") + e.getFileName().c_str() +
                                         "\n Function: " + e.getFunctionName().c_str() + "\n Exception name: " +
                                         e.getName().c_str() + "\n Message: " + e.getMessage().c_str());
    }
}

} // namespace
