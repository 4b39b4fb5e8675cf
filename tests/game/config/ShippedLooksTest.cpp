// What the windows show of the shipped kinds is in the built packs: every profession the
// professions window lists has its picture, name and tooltip in both languages, and every
// building of the build menu has its icon and the models of its steps, the workplaces of
// different professions each a look of their own, every good, building kind and animal its
// own picture, the scroll, drop-down and spin buttons their arrows, and the widgets a shaded
// skin whose states differ; every kind the build menu places has its description.
#include "ConfigTestSupport.h"

#include <engine/core/StringUtils.h>
#include <game/app/UserSettings.h>
#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/ui/WindowProfessions.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>
#include <tests/support/DamagedPacks.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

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

    // The RGBA pixels of a packed image set's picture, as the GUI generator writes it (one
    // compressed block, rows without a filter); empty when it is not such a picture.
    // The field of each entry 1, 2, ... of a table of the build menu's script ("" where an
    // entry lacks it).
    static std::vector<std::string> menuEntries(const char* table, const char* field) {
        // The menu's file adds a method to the map's script class, which this state does not bind.
        runScript("GameMap = GameMap or {} require 'scripts/buildmenu'");
        lua_State* L = scriptState();
        std::vector<std::string> values;
        lua_getglobal(L, table);
        EXPECT_TRUE(lua_istable(L, -1)) << table;
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            lua_getfield(L, -1, field);
            values.push_back(lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
        return values;
    }

    static std::vector<uint32_t> imagesetPixels(const std::string& png, uint32_t& width) {
        const auto big32 = [&png](size_t at) {
            return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                   uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
        };
        std::string packedRows;
        uint32_t height = 0;
        width = 0;
        for (size_t at = 8; at + 8 <= png.size();) {
            const uint32_t length = big32(at);
            const std::string type = png.substr(at + 4, 4);
            if (type == "IHDR") {
                width = big32(at + 8);
                height = big32(at + 12);
            } else if (type == "IDAT") {
                packedRows += png.substr(at + 8, length);
            }
            at += 12 + size_t(length);
        }
        const size_t stride = size_t(width) * 4 + 1;
        std::string rows(stride * height, '\0');
        uLongf size = rows.size();
        if (width == 0 ||
            uncompress(reinterpret_cast<Bytef*>(rows.data()), &size,
                       reinterpret_cast<const Bytef*>(packedRows.data()), packedRows.size()) != Z_OK ||
            size != rows.size())
            return {};
        std::vector<uint32_t> pixels(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y) {
            if (rows[y * stride] != 0)
                return {};
            std::memcpy(&pixels[size_t(y) * width], &rows[y * stride + 1], size_t(width) * 4);
        }
        return pixels;
    }

    // The pixels of a GameSkin1 image, row by row. A failure where the image is missing, lies
    // beyond the picture or is flat: a placeholder is one colour inside its rim.
    std::vector<uint32_t> skinPicture(const std::string& name) {
        if (skinPixels.empty()) {
            const std::string xml = packedText("GUI/imagesets/GameSkin1.imageset");
            const std::regex place(
                "<Image name=\"([^\"]+)\" xPos=\"(\\d+)\" yPos=\"(\\d+)\" width=\"(\\d+)\" "
                "height=\"(\\d+)\"");
            for (auto it = std::sregex_iterator(xml.begin(), xml.end(), place); it != std::sregex_iterator();
                 ++it)
                skinPlaces[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]),
                                        std::stoi((*it)[5])};
            skinPixels = imagesetPixels(packedText("GUI/imagesets/GameSkin1.png"), skinWidth);
        }
        std::vector<uint32_t> shown;
        if (skinPixels.empty()) {
            ADD_FAILURE() << "the built GameSkin1 picture cannot be read";
            return shown;
        }
        const auto place = skinPlaces.find(name);
        if (place == skinPlaces.end()) {
            ADD_FAILURE() << "GameSkin1/" << name << " is not in the image set";
            return shown;
        }
        const auto [x, y, w, h] = place->second;
        if (x + w > int(skinWidth) || size_t(y + h) * skinWidth > skinPixels.size()) {
            ADD_FAILURE() << "GameSkin1/" << name << " lies beyond the picture";
            return shown;
        }
        std::set<uint32_t> inside;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column) {
                const uint32_t pixel = skinPixels[size_t(row) * skinWidth + size_t(column)];
                shown.push_back(pixel);
                if (row > y && row < y + h - 1 && column > x && column < x + w - 1)
                    inside.insert(pixel);
            }
        EXPECT_GT(inside.size(), 1u) << name << " is a flat square";
        return shown;
    }

    // Each of the named images is a picture, and none is the picture of another.
    void ownPictures(const std::vector<std::string>& names) {
        std::map<std::vector<uint32_t>, std::string> seen;
        for (const std::string& name : names) {
            const auto [other, added] = seen.emplace(skinPicture(name), name);
            EXPECT_TRUE(added) << name << " has the picture of " << other->second;
        }
    }

    std::map<std::string, std::array<int, 4>> skinPlaces;
    std::vector<uint32_t> skinPixels;
    uint32_t skinWidth = 0;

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

// The professions window draws each row's picture at 17 x 17 pixels under an orange tint
// (FFF8AE41) over its dark panel: every picture must show bright and bold under it.
TEST_F(ShippedLooksTest, everyProfessionPictureShowsBrightAndBoldUnderTheWindowsTint) {
    startGame();
    const std::vector<std::string> professions = WindowProfessions::orderedProfessions();
    ASSERT_FALSE(professions.empty());
    const double tint[3] = {0xF8 / 255.0, 0xAE / 255.0, 0x41 / 255.0}, weight[3] = {0.299, 0.587, 0.114};
    for (const std::string& profession : professions) {
        const std::vector<uint32_t> pixels = skinPicture("icon" + profession);
        ASSERT_FALSE(pixels.empty()) << profession;
        size_t drawn = 0;
        double brightness = 0.0;
        for (const uint32_t pixel : pixels) {
            if ((pixel >> 24) < 128)
                continue;
            ++drawn;
            for (int channel = 0; channel < 3; ++channel)
                brightness += weight[channel] * tint[channel] * double((pixel >> (8 * channel)) & 0xFF);
        }
        EXPECT_GE(double(drawn) / double(pixels.size()), 0.2) << profession << ": too thin to see at 17 pixels";
        EXPECT_GE(drawn ? brightness / double(drawn) : 0.0, 140.0) << profession << ": dark under the tint";
    }
}

TEST_F(ShippedLooksTest, everyBuildMenuBuildingHasItsIconAndModelsAndEachWorkplaceItsOwnLook) {
    GameConfig& config = startGame();
    const std::vector<std::string> ids = menuEntries("buildMenuBuildings", "id");
    const std::vector<std::string> iconNames = menuEntries("buildMenuBuildings", "icon");
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < ids.size() && i < iconNames.size(); ++i)
        entries.emplace_back(ids[i], iconNames[i]);
    ASSERT_GT(entries.size(), 5u);

    const std::set<std::string> icons = imageNames("BuildMenu");
    ASSERT_FALSE(icons.empty()) << "the built gui.pak has no BuildMenu image set";
    const std::regex modelOf("<model\\b[^>]*\\bres=\"([^\"]+)\"");
    // Per profession: the workplace kinds' last model and icon.
    std::map<std::string, std::string> modelProfession, iconProfession, iconKind;
    for (const auto& [id, icon] : entries) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(icons.count(icon)) << "BuildMenu/" << icon;
        const BuildingConfig& kind = config.getBuildingCfg(id);
        if (kind.type == Road)
            continue;
        const auto [other, added] = iconKind.emplace(icon, id);
        EXPECT_TRUE(added) << id << " shows the icon of " << other->second;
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

// The card of the tool that places a kind shows the kind's description: every building of the
// build menu and every kind its tools lay ("@bld_Road@") has one in each shipped language.
TEST_F(ShippedLooksTest, everyKindTheBuildMenuPlacesHasADescriptionInEachLanguage) {
    GameConfig& config = startGame();
    std::vector<std::string> kinds = menuEntries("buildMenuBuildings", "id");
    const std::regex laidKind("@bld_(\\w+)@");
    for (const std::string& text : menuEntries("buildMenuTools", "text")) {
        std::smatch kind;
        if (std::regex_match(text, kind, laidKind))
            kinds.push_back(kind[1]);
    }
    ASSERT_GT(kinds.size(), 15u);
    const std::map<std::string, LanguageManager> tables = languageTables({"en", "de"});
    for (const std::string& id : kinds) {
        SCOPED_TRACE(id);
        const BuildingConfig& kind = config.getBuildingCfg(id);
        if (kind.description.empty()) {
            ADD_FAILURE() << "no description";
            continue;
        }
        for (const auto& [language, table] : tables) {
            const std::wstring text = table.localize(utf8ToWide(kind.description));
            EXPECT_FALSE(text.empty()) << kind.description << " in " << language;
            EXPECT_EQ(text.find(L'@'), std::wstring::npos) << kind.description << " in " << language;
        }
    }
}

// The goods are told apart by their pictures: the stock of the city panel and the buildings'
// piles show each good's icon, which must be a picture (more than a ground in a rim) and
// not the picture of another good; so are the weather of the city panel and the signs over
// buildings and citizens.
TEST_F(ShippedLooksTest, everyGoodAndSignHasAPictureOfItsOwn) {
    GameConfig& config = startGame();
    ASSERT_NE(config.resourceCfgs, nullptr);
    std::map<std::vector<uint32_t>, std::string> goods;
    for (const auto& [name, resource] : *config.resourceCfgs) {
        const auto [other, added] = goods.emplace(skinPicture(resource.getIcon()), name);
        EXPECT_TRUE(added) << name << " has the picture of " << other->second;
    }
    EXPECT_GE(goods.size(), 10u);
    size_t signs = 0;
    for (const std::string& name : imageNames("GameSkin1"))
        if (name.rfind("iconB_", 0) == 0 || name.rfind("iconW_", 0) == 0 || name == "iconSun" ||
            name == "iconRain" || name == "iconSnow1") {
            ++signs;
            skinPicture(name);
        }
    EXPECT_GE(signs, 20u);
}

// The scroll bars' ends, the drop-down lists' openers and the spinners' buttons show which
// way they go: their looks draw an arrow of the skin over the button.
TEST_F(ShippedLooksTest, theScrollDropDownAndSpinButtonsShowTheirArrows) {
    startGame();
    ownPictures({"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"});
    const std::string looks = packedText("GUI/looknfeel/GameSkin1.looknfeel");
    const std::string scheme = packedText("GUI/bkm.scheme");
    const auto look = [&looks](const std::string& name) {
        const size_t start = looks.find("<WidgetLook name=\"" + name + "\">");
        return start == std::string::npos ? std::string()
                                          : looks.substr(start, looks.find("</WidgetLook>", start) - start);
    };
    const struct {
        const char* widget;
        const char* button;
        const char* arrow;
    } buttons[] = {
        {"VerticalScrollbar", "__auto_decbtn__", "ArrowUp"},
        {"VerticalScrollbar", "__auto_incbtn__", "ArrowDown"},
        {"HorizontalScrollbar", "__auto_decbtn__", "ArrowLeft"},
        {"HorizontalScrollbar", "__auto_incbtn__", "ArrowRight"},
        {"Combobox", "__auto_button__", "ArrowDown"},
        {"Spinner", "__auto_incbtn__", "ArrowUp"},
        {"Spinner", "__auto_decbtn__", "ArrowDown"},
    };
    for (const auto& [widget, button, arrow] : buttons) {
        SCOPED_TRACE(std::string(widget) + " " + button);
        std::smatch child;
        const std::string parent = look(std::string("GameSkin1/") + widget);
        ASSERT_TRUE(std::regex_search(
            parent, child,
            std::regex("<Child type=\"([^\"]+)\" nameSuffix=\"" + std::string(button) + "\"")));
        const std::string type = child[1];
        EXPECT_NE(look(type).find(std::string("<Image name=\"GameSkin1/") + arrow + "\" />"),
                  std::string::npos)
            << type << " draws no " << arrow;
        EXPECT_NE(scheme.find("windowType=\"" + type + "\" targetType=\"CEGUI/PushButton\""),
                  std::string::npos)
            << type << " is no push button of the scheme";
    }
}

// The building windows and the build menu tell the kinds apart by their icons: each icon a
// picture of its own, the workplaces of different trades and the two stores different ones;
// so are the animals, the limits window's categories, the loading tips, the minimap's marks
// and the lock and limit marks.
TEST_F(ShippedLooksTest, everyBuildingKindAnimalAndMarkHasAPictureOfItsOwn) {
    GameConfig& config = startGame();
    ASSERT_NE(config.buildingCfgs, nullptr);
    ASSERT_NE(config.animalCfgs, nullptr);
    ASSERT_NE(config.resourceCfgs, nullptr);
    std::set<std::string> kindIcons;
    std::map<std::string, std::string> iconProfession;
    for (const auto& [id, kind] : *config.buildingCfgs) {
        SCOPED_TRACE(id);
        if (kind.type == Road || kind.type == Pavement)
            continue;
        ASSERT_FALSE(kind.icon.empty());
        kindIcons.insert(kind.icon);
        if (!kind.iconBig.empty())
            kindIcons.insert(kind.iconBig);
        if (kind.profession.empty())
            continue;
        const auto [owner, added] = iconProfession.emplace(kind.icon, kind.profession);
        EXPECT_TRUE(added || owner->second == kind.profession)
            << kind.icon << " is the icon of " << owner->second;
    }
    EXPECT_NE(config.getBuildingCfg("Barn").icon, config.getBuildingCfg("Granary").icon);
    EXPECT_GE(iconProfession.size(), 8u);
    ownPictures({kindIcons.begin(), kindIcons.end()});
    std::vector<std::string> animals;
    for (const auto& [name, animal] : *config.animalCfgs)
        animals.push_back(animal.getIcon());
    EXPECT_GE(animals.size(), 4u);
    ownPictures(animals);
    std::set<std::string> categories;
    for (const auto& [name, resource] : *config.resourceCfgs)
        if (!resource.getLimitCategory().empty())
            categories.insert("icon_" + resource.getLimitCategory());
    EXPECT_GE(categories.size(), 3u);
    ownPictures({categories.begin(), categories.end()});
    std::vector<std::string> tips;
    for (const Tip& tip : config.tips) {
        EXPECT_EQ(tip.icon.rfind("GameSkin1/", 0), 0u) << tip.icon;
        tips.push_back(tip.icon.substr(tip.icon.find('/') + 1));
    }
    EXPECT_GE(tips.size(), 5u);
    ownPictures(tips);
    ownPictures({"iconMM_tornado", "iconMM_fire", "iconMM_sick"});
    ownPictures({"iconLock", "iconLimit2", "iconCity", "iconMinimap"});
}

// The placement panel and the building-type marks show every kind's icon, roads and
// pavements included: a name of the skin ("icon_house") or of another image set
// ("BuildMenu/bm_road") that the built GUI defines.
TEST_F(ShippedLooksTest, everyBuildingKindNamesAnIconTheGuiDefines) {
    GameConfig& config = startGame();
    ASSERT_NE(config.buildingCfgs, nullptr);
    std::map<std::string, std::set<std::string>> sets;
    for (const auto& [id, kind] : *config.buildingCfgs) {
        SCOPED_TRACE(id);
        if (kind.icon.empty()) {
            ADD_FAILURE() << "no icon";
            continue;
        }
        const size_t slash = kind.icon.find('/');
        const std::string set = slash == std::string::npos ? "GameSkin1" : kind.icon.substr(0, slash);
        if (!sets.count(set))
            sets[set] = imageNames(set);
        EXPECT_TRUE(sets[set].count(slash == std::string::npos ? kind.icon : kind.icon.substr(slash + 1)))
            << kind.icon;
    }
}

// The widgets are drawn as wood, not as flat squares: each frame, bar, button, tab, track, field
// and mark of the skin has several colours and an edge lit from the top left (shadowed there when
// it is sunk); a button is lighter under the mouse, darker and sunk when pushed and grey when
// disabled; a thumb stands out of its track, and a ticked box or chosen tab from an empty one.
TEST_F(ShippedLooksTest, theWidgetSkinIsShadedAndEachStateLooksItsOwn) {
    const auto lightness = [](uint32_t pixel) {
        return 0.3 * (pixel & 0xFF) + 0.59 * (pixel >> 8 & 0xFF) + 0.11 * (pixel >> 16 & 0xFF);
    };
    // The mean lightness and greyness (spread of the channels) of the opaque pixels of a band of
    // rows across the middle half of an image.
    struct Tone {
        double light = 0, spread = 0;
    };
    std::map<std::string, std::vector<uint32_t>> shown;
    const auto tone = [&](const std::string& name, double firstRow, double lastRow) {
        const int w = skinPlaces[name][2], h = skinPlaces[name][3];
        Tone sum;
        int count = 0;
        for (int row = int(firstRow * (h - 1)); row <= int(lastRow * (h - 1)); ++row)
            for (int column = w / 4; column < w - w / 4; ++column) {
                const uint32_t pixel = shown[name][size_t(row) * w + column];
                if ((pixel >> 24) < 128)
                    continue;
                const int r = pixel & 0xFF, g = pixel >> 8 & 0xFF, b = pixel >> 16 & 0xFF;
                sum.light += lightness(pixel);
                sum.spread += std::max({r, g, b}) - std::min({r, g, b});
                ++count;
            }
        EXPECT_GT(count, 0) << name;
        return count ? Tone{sum.light / count, sum.spread / count} : Tone{};
    };
    constexpr int raised = 1, sunk = -1;
    const struct {
        const char* name;
        int lit;
    } parts[] = {
        {"Frame", raised},       {"Titlebar", raised},    {"Button", raised},
        {"ButtonHover", raised}, {"ButtonPushed", sunk},  {"ButtonDisabled", raised},
        {"Tab", raised},         {"TabSelected", raised}, {"Thumb", raised},
        {"Track", sunk},         {"Editbox", sunk},       {"Progress", raised},
        {"CheckOff", sunk},      {"CheckOn", sunk},       {"RadioOff", sunk},
        {"RadioOn", sunk},       {"Tooltip", raised},     {"Selection", raised},
    };
    for (const auto& [name, lit] : parts) {
        SCOPED_TRACE(name);
        shown[name] = skinPicture(name);
        ASSERT_FALSE(shown[name].empty());
        EXPECT_GT(std::set<uint32_t>(shown[name].begin(), shown[name].end()).size(), 4u)
            << "a few colours only";
        const int h = skinPlaces[name][3];
        const double top = tone(name, 1.0 / (h - 1), 1.0 / (h - 1)).light;
        const double bottom = tone(name, 1.0 - 1.0 / (h - 1), 1.0 - 1.0 / (h - 1)).light;
        EXPECT_GT((top - bottom) * lit, 20.0) << "top edge " << top << ", bottom edge " << bottom;
    }
    const auto middle = [&](const char* name) { return tone(name, 0.3, 0.7); };
    EXPECT_GT(middle("ButtonHover").light, middle("Button").light + 10) << "hover is lighter";
    EXPECT_LT(middle("ButtonPushed").light, middle("Button").light - 10) << "pushed is darker";
    EXPECT_LT(middle("ButtonDisabled").spread * 2, middle("Button").spread) << "disabled is grey";
    EXPECT_LT(middle("Track").light + 40, middle("Thumb").light) << "the track is darker than its thumb";
    for (const auto& [one, other] : {std::pair{"CheckOn", "CheckOff"}, std::pair{"RadioOn", "RadioOff"},
                                     std::pair{"TabSelected", "Tab"}})
        EXPECT_GT(std::abs(middle(one).light - middle(other).light) +
                      std::abs(tone(one, 0.0, 0.2).light - tone(other, 0.0, 0.2).light),
                  20.0)
            << one << " looks like " << other;
}
