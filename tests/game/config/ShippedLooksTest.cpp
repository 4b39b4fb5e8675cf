// What the windows show of the shipped kinds is in the built packs: every profession the
// professions window lists has its picture, name and tooltip in both languages, and every
// building of the build menu has its icon and the models of its steps, the workplaces of
// different professions each a look of their own.
#include "ConfigTestSupport.h"

#include <engine/core/StringUtils.h>
#include <game/app/UserSettings.h>
#include <game/config/BuildingConfig.h>
#include <game/ui/WindowProfessions.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>
#include <tests/support/DamagedPacks.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace configtest;

namespace {

class ShippedLooksTest : public PackedDataTest {
protected:
    void SetUp() override {
        PackedDataTest::SetUp();
        for (const char* folder : {"GUI", "models"})
            mount(folder, "looks");
    }

    // The image names of a packed image set.
    static std::set<std::string> imageNames(const std::string& imageset) {
        const std::string xml = packedText("GUI/imagesets/" + imageset + ".imageset");
        std::set<std::string> names;
        const std::regex image("<Image\\b[^>]*\\bname=\"([^\"]+)\"");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), image); it != std::sregex_iterator();
             ++it)
            names.insert((*it)[1].str());
        return names;
    }
};

} // namespace

TEST_F(ShippedLooksTest, everyProfessionOfTheWindowHasItsPictureNameAndTooltip) {
    startGame();
    const std::vector<std::string> professions = WindowProfessions::orderedProfessions();
    ASSERT_FALSE(professions.empty());
    const std::set<std::string> skin = imageNames("GameSkin1");
    ASSERT_FALSE(skin.empty()) << "the built gui.pak has no GameSkin1 image set";
    EXPECT_TRUE(skin.count("iconProf6")) << "the window's title picture";
    for (const std::string& profession : professions) {
        SCOPED_TRACE(profession);
        EXPECT_TRUE(skin.count("icon" + profession)) << "GameSkin1/icon" << profession;
        for (const std::string& key : {"@prof_" + profession + "@", "@prof_" + profession + "_info@"})
            for (const auto& [language, text] : translations(utf8ToWide(key))) {
                EXPECT_FALSE(text.empty()) << key << " in " << language;
                EXPECT_EQ(text.find(L'@'), std::wstring::npos) << key << " in " << language;
            }
    }
}

TEST_F(ShippedLooksTest, everyBuildMenuBuildingHasItsIconAndModelsAndEachWorkplaceItsOwnLook) {
    GameConfig& config = startGame();
    // The menu's file adds a method to the map's script class, which this state does not bind.
    runScript("GameMap = GameMap or {} require 'scripts/buildmenu'");
    lua_State* L = scriptState();
    std::vector<std::pair<std::string, std::string>> entries;
    lua_getglobal(L, "buildMenuBuildings");
    ASSERT_TRUE(lua_istable(L, -1));
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        const auto field = [L](const char* name) {
            lua_getfield(L, -1, name);
            const std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            return value;
        };
        entries.emplace_back(field("id"), field("icon"));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    ASSERT_GT(entries.size(), 5u);

    const std::set<std::string> icons = imageNames("BuildMenu");
    ASSERT_FALSE(icons.empty()) << "the built gui.pak has no BuildMenu image set";
    const std::regex modelOf("<model\\b[^>]*\\bres=\"([^\"]+)\"");
    // Per profession: the workplace kinds' last model and icon.
    std::map<std::string, std::string> modelProfession, iconProfession;
    for (const auto& [id, icon] : entries) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(icons.count(icon)) << "BuildMenu/" << icon;
        const BuildingConfig& kind = config.getBuildingCfg(id);
        if (kind.type == Road)
            continue;
        ASSERT_FALSE(kind.prefabSteps.empty());
        for (const std::wstring& step : kind.prefabSteps) {
            const std::string prefab = wideToUtf8(step);
            const std::string text = packedText(prefab);
            std::smatch model;
            ASSERT_TRUE(std::regex_search(text, model, modelOf)) << prefab << " is missing or names no model";
            EXPECT_TRUE(packed(model[1].str())) << model[1].str();
        }
        if (kind.profession.empty())
            continue;
        const auto ownLook = [&kind](std::map<std::string, std::string>& owners, const std::string& shown) {
            const auto [owner, added] = owners.emplace(shown, kind.profession);
            EXPECT_TRUE(added || owner->second == kind.profession)
                << shown << " is the look of the " << owner->second << " too";
        };
        ownLook(modelProfession, wideToUtf8(kind.prefabSteps.back()));
        ownLook(iconProfession, icon);
    }
}
