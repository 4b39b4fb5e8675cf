// The shipped data of the first-person citizen tools: the bow character with its "Arrow" joint
// and the clips the bow plays, the arrow's prefab and model, the sounds the tools play, the
// abilities that start the tools with their buttons, texts and icons in the order of their
// keys, and planting values under which a tree can grow.
#include "ConfigTestSupport.h"

#include <game/config/DiscoveryConfig.h>
#include <game/config/GameParams.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace configtest;

namespace {

namespace fs = std::filesystem;

// The build's generated folders beside the packs.
fs::path built(const std::string& folder) {
    return fs::path(BRK_PACKS_DIR) / ".." / folder;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, ','))
        out.push_back(cell);
    return out;
}

// The rows of a shipped cfg table after its header, as cells.
std::vector<std::vector<std::string>> tableRows(const std::string& name) {
    std::istringstream in(fileText(shippedData() / "cfg" / name));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty())
            rows.push_back(cells(line));
    return rows;
}

using CitizenToolsDataTest = ShippedDataTest;

TEST_F(CitizenToolsDataTest, TheBuiltBowHasItsArrowJointAndTheClipsTheToolPlays) {
    const std::string description = fileText(built("anim-staging") / "bow.xml");
    ASSERT_FALSE(description.empty()) << "anim/bow.xml is built";
    std::smatch skeleton;
    ASSERT_TRUE(std::regex_search(description, skeleton, std::regex("<skeleton>anim/([^<]+)</skeleton>")));
    const std::string joints = fileText(built("anim-staging") / skeleton[1].str());
    // Joint names are stored with their 16-bit length before them.
    EXPECT_NE(joints.find(std::string("\x05\0Arrow", 7)), std::string::npos) << "the joint the arrow sits on";
    for (const char* clip : {"stay", "ready"}) {
        std::smatch file;
        ASSERT_TRUE(std::regex_search(description, file,
                                      std::regex(std::string("<animation name=\"") + clip + "\" file=\"anim/([^\"]+)\"")))
            << clip;
        EXPECT_TRUE(fs::is_regular_file(built("anim-staging") / file[1].str())) << clip;
    }
}

TEST_F(CitizenToolsDataTest, TheArrowPrefabAndTheToolsSoundsAreBuilt) {
    const std::string prefab = fileText(built("models-staging") / "objects/arrow.prefab");
    std::smatch model;
    ASSERT_TRUE(std::regex_search(prefab, model, std::regex("<model res=\"models/([^\"]+)\"")))
        << "models/objects/arrow.prefab names its model";
    EXPECT_GT(fs::file_size(built("models-staging") / model[1].str()), 0u);
    for (const char* sound : {"bow_string.ogg", "bow_shoot.ogg", "arrow_hit.ogg", "tree_set.ogg"}) {
        const fs::path path = built("sounds") / sound;
        ASSERT_TRUE(fs::is_regular_file(path)) << sound;
        EXPECT_EQ(fileText(path).substr(0, 4), "OggS") << sound;
    }
}

// The k-th button of the first-person bar shows the ability that key k starts: the abilities'
// list is sorted by name and the keys take it in that order.
TEST_F(CitizenToolsDataTest, TheAbilitiesStartTheToolsAndTheirButtonsFollowTheKeys) {
    startGame();
    std::vector<QNL::AbilityConfig> abilities;
    ASSERT_TRUE(QNL::loadAbilitiesConfig(abilities));
    std::map<std::string, QNL::AbilityConfig> byName;
    std::vector<std::string> keyOrder;
    for (const QNL::AbilityConfig& ability : abilities) {
        byName[ability.name] = ability;
        keyOrder.push_back(ability.name);
    }
    const struct Tool {
        const char* ability;
        const char* prepare;
    } tools[] = {{"shooting", "prepareBow"}, {"tree_planting", "prepareTreePlanting"}};
    const std::string firstPerson = fileText(shippedData() / "scripts/firstperson.lua");
    for (const Tool& tool : tools) {
        ASSERT_EQ(byName.count(tool.ability), 1u) << tool.ability;
        const QNL::AbilityConfig& ability = byName[tool.ability];
        EXPECT_EQ(ability.prepareScriptName, tool.prepare);
        EXPECT_GT(ability.timeout, 0) << "its cooldown spaces the shots and trees";
        // An ability without an activate function refuses every activation.
        ASSERT_FALSE(ability.scriptFuncName.empty()) << tool.ability;
        for (const std::string& function : {ability.prepareScriptName, ability.scriptFuncName})
            EXPECT_NE(firstPerson.find("function GameMap:" + function + "("), std::string::npos) << function;
    }

    const std::string imageset = fileText(shippedData() / "GUI/imagesets/GameSkin1.imageset");
    const std::string texts = fileText(shippedData() / "cfg/localization.csv");
    std::vector<std::vector<std::string>> rows = tableRows("abilitiesButtons.csv");
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return std::stoi(a.at(6)) < std::stoi(b.at(6)); });
    ASSERT_LE(rows.size(), keyOrder.size());
    std::vector<std::string> shown;
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::vector<std::string>& row = rows[k];
        ASSERT_EQ(row.size(), 7u);
        shown.push_back(row[2]);
        EXPECT_EQ(row[2], keyOrder[k]) << "button " << k + 1 << " and key " << k + 1;
        const std::string icon = row[4].substr(row[4].find('/') + 1);
        EXPECT_NE(imageset.find("<Image name=\"" + icon + "\""), std::string::npos) << icon;
        const std::string key = row[3].substr(1, row[3].size() - 2);
        EXPECT_NE(texts.find("\n" + key + ","), std::string::npos) << key;
    }
    for (const Tool& tool : tools)
        EXPECT_NE(std::find(shown.begin(), shown.end(), tool.ability), shown.end()) << tool.ability;
}

// A key runs the map method that its ability names (a method that no shipped script defines
// stops the game) and plays the ability's sound.
TEST_F(CitizenToolsDataTest, EveryShippedAbilityHasItsMapFunctionsAndItsSound) {
    const QNL::GameConfig& config = startGame();
    ASSERT_NE(config.abilityCfgs, nullptr);
    ASSERT_FALSE(config.abilityCfgs->empty());
    std::string scripts;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(shippedData() / "scripts"))
        if (file.path().extension() == ".lua")
            scripts += fileText(file.path());
    for (const QNL::AbilityConfig& ability : *config.abilityCfgs) {
        EXPECT_FALSE(ability.scriptFuncName.empty()) << ability.name << ": nothing would spend it";
        for (const std::string& function : {ability.prepareScriptName, ability.scriptFuncName})
            if (!function.empty()) {
                EXPECT_NE(scripts.find("\nfunction GameMap:" + function + "("), std::string::npos)
                    << ability.name << ": " << function;
            }
        if (!ability.sound.empty()) {
            EXPECT_TRUE(fs::is_regular_file(built(".") / ability.sound))
                << ability.name << ": " << ability.sound;
        }
    }
}

TEST_F(CitizenToolsDataTest, TheToolsHelpTextsAreInBothLanguages) {
    std::map<std::string, std::vector<std::string>> texts;
    std::istringstream in(fileText(shippedData() / "cfg/localization.csv"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> row = cells(line);
        if (!row.empty())
            texts[row[0]] = row;
    }
    for (const char* key : {"help_action_bow_start", "help_action_bow_end", "help_action_tree_plant",
                            "help_action_tree_change", "help_action_cancel", "ability_shooting",
                            "ability_tree_planting"}) {
        ASSERT_EQ(texts.count(key), 1u) << key;
        ASSERT_GE(texts[key].size(), 3u) << key;
        EXPECT_FALSE(texts[key][1].empty()) << key;
        EXPECT_FALSE(texts[key][2].empty()) << key;
    }
}

TEST_F(CitizenToolsDataTest, TheShippedPlantingAndBowValuesLetTheToolsWork) {
    const QNL::GameParams& params = startGame().params;
    // A tree grows where the ground is above the height minimum and below the maximum, as the
    // generated trees do (from height 2).
    EXPECT_LT(params.getFloat("actionPlantingHeightMin"), 2.0f);
    EXPECT_GT(params.getFloat("actionPlantingHeightMax"), params.getFloat("actionPlantingHeightMin") + 20.0f);
    EXPECT_GE(params.getFloat("actionPlantingRadius"), 5.0f) << "the reach of the citizen's hands and more";
    EXPECT_LE(params.getUint("actionPlantingHTiltMin"), params.getUint("actionPlantingTiltMax"));
    EXPECT_GT(params.getFloat("arrowSpeed"), 10.0f);
    EXPECT_GT(params.getFloat("bowTargetLen"), 5.0f) << "the bow aims at a point well ahead of the eye";
}

} // namespace
