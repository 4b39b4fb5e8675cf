// The options window made over the built gui.pak, with the bloom files, the display modes and
// a main window with its render view on demand.
#pragma once

#include "tests/support/GuiTestSupport.h"
#include "tests/game/app/WindowTestSupport.h"

#include <engine/post/PostEffectBloom.h>
#include <engine/render/RenderView.h>
#include <game/app/MainWindow.h>
#include <game/config/LanguageManager.h>
#include <game/render/AmbientOcclusionPass.h>
#include <game/render/TiledLights.h>
#include <game/render/WorldRenderer.h>
#include <game/ui/WindowOptions.h>

#include <plat/testing/config.h>
#include <plat/win.h>

#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/Slider.h>
#include <CEGUI/widgets/TabControl.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace optionstest {

// Each bloom file carries its own low threshold, so the effect tells which one was read.
struct BloomFile {
    const char* name;
    float lowThreshold;
};
inline const BloomFile bloomFiles[] = {
    {"bloomOff", 0.1f}, {"bloomLow", 0.2f}, {"bloomMedium", 0.3f}, {"bloomStrong", 0.4f}};

class OptionsTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        graphics = {QNL::grassQuality, QNL::waterQuality, QNL::fxaaQuality, QNL::dofMode,
                    QNL::tiledLightingEnabled, QNL::pointLightsEnabled, QNL::ssaoEnabled};
        std::filesystem::create_directories("cfg");
        for (const BloomFile& file : bloomFiles) {
            std::ofstream(std::string("cfg/") + file.name + ".cfg")
                << "<lowThresold>" << file.lowThreshold << "</lowThresold>";
        }
        QNL::g_postEffectBloom = &bloom;
        QNL::RenderView::setDisplayModes({{800, 600, 60, 1},
                                          {1024, 768, 60, 1},
                                          {1280, 720, 60, 1},
                                          {1600, 900, 59940, 1000},
                                          {1600, 900, 59, 1},
                                          {1600, 900, 60, 1},
                                          {1920, 1080, 60, 1}});
    }
    void TearDown() override {
        options.reset();
        // The window translated its texts: the language table goes with the test.
        QNL::LanguageManager::destroyInstance();
        QNL::g_postEffectBloom = nullptr;
        QNL::renderView.reset();
        if (QNL::mainWindow && IsWindow(QNL::mainWindow)) {
            DestroyWindow(QNL::mainWindow);
        }
        windowtest::pump();
        plat::testing::resetConfig();
        // The graphics options the tests applied go with them: a later test's level would
        // make its grass and draw its frames with them.
        QNL::grassQuality = graphics.grass;
        QNL::waterQuality = graphics.water;
        QNL::fxaaQuality = graphics.fxaa;
        QNL::dofMode = graphics.dof;
        QNL::tiledLightingEnabled = graphics.tiledLighting;
        QNL::pointLightsEnabled = graphics.pointLights;
        QNL::ssaoEnabled = graphics.ssao;
        GuiTest::TearDown();
    }

    struct GraphicsOptions {
        int grass, water, fxaa, dof;
        bool tiledLighting;
        uint8_t pointLights, ssao;
    } graphics{};

public:
    void makeOptions() {
        options = std::make_unique<QNL::WindowOptions>();
        options->init();
        // The colour-correction entries as the first show lists them.
        options->fillColorCorrectionList();
    }

    // The main window and its render view, made the way the start-up makes them.
    void openMainWindow() {
        plat::win::registerStringResource(103, L"Brackenmoor");
        plat::win::registerStringResource(109, L"BRACKENMOOR");
        QNL::registerMainWindowClass(nullptr);
        ASSERT_EQ(QNL::createMainWindow(nullptr, SW_SHOWNORMAL), 1);
        windowtest::pump();
        const RECT client = windowtest::clientRect();
        QNL::viewWidth = client.right;
        QNL::viewHeight = client.bottom;
        QNL::renderView = QNL::makeRef<QNL::RenderView>(QNL::mainWindow, QNL::viewWidth, QNL::viewHeight);
    }

    CEGUI::ToggleButton* check(const std::string& name) {
        return dynamic_cast<CEGUI::ToggleButton*>(options->get(name));
    }
    CEGUI::Combobox* combo(const std::string& name) {
        return dynamic_cast<CEGUI::Combobox*>(options->get(name));
    }
    CEGUI::Slider* slider(const std::string& name) {
        return dynamic_cast<CEGUI::Slider*>(options->get(name));
    }

    // The value text of the selected item of a combo box of values, or "(none)".
    std::string selectedValue(const std::string& name) {
        const CEGUI::ListboxItem* item = combo(name)->getSelectedItem();
        return item ? *static_cast<const std::string*>(item->getUserData()) : "(none)";
    }
    std::string comboText(const std::string& name) { return combo(name)->getText().c_str(); }

    // Selects the item of a combo box of values that carries the value.
    void chooseValue(const std::string& name, const std::string& value) {
        choose(name, value, [](const CEGUI::ListboxItem* item) {
            return *static_cast<const std::string*>(item->getUserData());
        });
    }
    // Selects the item with the text.
    void chooseText(const std::string& name, const std::string& text) {
        choose(name, text,
               [](const CEGUI::ListboxItem* item) { return std::string(item->getText().c_str()); });
    }

    static std::string stored(const std::string& name) {
        return QNL::UserSettings::getValue(name, std::string("(absent)"));
    }

    QNL::PostEffectBloom bloom;

private:
    template <class Key> void choose(const std::string& name, const std::string& wanted, Key key) {
        CEGUI::Combobox* box = combo(name);
        for (size_t i = 0; i < box->getItemCount(); ++i) {
            CEGUI::ListboxItem* item = box->getListboxItemFromIndex(i);
            if (key(item) == wanted) {
                box->setItemSelectState(item, true);
                return;
            }
        }
        ADD_FAILURE() << name << " has no item " << wanted;
    }

public:
    std::unique_ptr<QNL::WindowOptions> options;
};

} // namespace optionstest
