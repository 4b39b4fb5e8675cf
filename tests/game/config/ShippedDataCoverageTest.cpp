// Everything the code asks of the shipped data is there: every data file a source file or a
// shipped script names, every text key it shows, in each language of the shipped table (the
// log's lines of their own reading from a letter), every tuning value it reads by name, and
// every script callback it calls on the map, the living kinds and the buildings.
// The files and keys are read out of the sources and the values and masks out of the code's
// own name tables, so a new one is checked without a change here.
#include "ConfigTestSupport.h"

#include "tests/game/script/GameLuaTestSupport.h"

#include <game/config/AnimalConfig.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/GameParams.h>
#include <game/config/HumanConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/map/GameMap.h>
#include <game/script/LuaFuncNames.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace QNL;
using namespace configtest;

namespace {

namespace fs = std::filesystem;

// Names the code asks for, each with the first place that asks ("game/ui/WindowMenu.cpp:57").
using AskedNames = std::map<std::string, std::string>;

// A string literal of the game's or the engine's sources: its text, its place, and whether
// it is joined to other text by a "+" (a part of a name the code puts together).
struct SourceLiteral {
    std::string text;
    std::string where;
    bool joined;
};

// Whether the first character other than a space on that side of the literal is a '+'.
bool joinedAt(const std::string& line, size_t start, size_t end) {
    const size_t after = line.find_first_not_of(' ', end);
    if (after != std::string::npos && line[after] == '+')
        return true;
    size_t before = start == 0 ? std::string::npos : line.find_last_not_of(' ', start - 1);
    if (before != std::string::npos && line[before] == 'L')
        before = before == 0 ? std::string::npos : line.find_last_not_of(' ', before - 1);
    return before != std::string::npos && line[before] == '+';
}

// Calls visit(line, "file:number") for each line of the source tree's files with the extension
// under the folders that is neither empty nor a comment line (one starting with comment).
void forEachCodeLine(std::initializer_list<const char*> folders, const std::string& extension,
                     const std::string& comment, const std::function<void(const std::string&, const std::string&)>& visit) {
    const fs::path top(BRK_SOURCE_DIR);
    for (const char* folder : folders)
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(top / folder)) {
            if (file.path().extension() != extension)
                continue;
            std::ifstream in(file.path());
            const std::string where = fs::relative(file.path(), top).generic_string() + ":";
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                const size_t code = line.find_first_not_of(" \t");
                if (code != std::string::npos && line.compare(code, comment.size(), comment) != 0)
                    visit(line, where + std::to_string(number));
            }
        }
}

// The literals outside comment lines, read once.
const std::vector<SourceLiteral>& sourceLiterals() {
    static const std::vector<SourceLiteral> literals = [] {
        static const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
        std::vector<SourceLiteral> out;
        forEachCodeLine({"game", "engine"}, ".cpp", "//", [&out](const std::string& line, const std::string& where) {
            if (line.find('"') == std::string::npos)
                return;
            for (std::sregex_iterator text(line.begin(), line.end(), literal), end; text != end; ++text) {
                const size_t start = static_cast<size_t>(text->position(0));
                out.push_back({(*text)[1].str(), where,
                               joinedAt(line, start, start + static_cast<size_t>(text->length(0)))});
            }
        });
        return out;
    }();
    return literals;
}

// The first group of every match of the pattern inside the sources' string literals; whole
// names only leave out the joined literals.
AskedNames askedInSources(const std::regex& pattern, bool wholeNames) {
    AskedNames asked;
    for (const SourceLiteral& literal : sourceLiterals()) {
        if (wholeNames && literal.joined)
            continue;
        for (std::sregex_iterator name(literal.text.begin(), literal.text.end(), pattern), end; name != end;
             ++name)
            asked.emplace((*name)[1].str(), literal.where);
    }
    return asked;
}

// Who the code calls a script callback on.
enum class Owner { global, saveManager, map, human, citizen, animal, pavement };

struct Callback {
    Owner owner;
    const char* name;
    const char* askedBy;
};

// The callbacks the code calls without asking first whether the script defines them; the
// optional ones of the callback masks are checked against the masks below.
const Callback calledCallbacks[] = {
    {Owner::global, "LevelDirector", "game/map/GameMap_LevelStart.cpp"},
    {Owner::global, "stringToTable", "game/map/GameMap_LevelStart.cpp"},
    {Owner::global, "onEvent", "game/map/GameMap_LevelInfo.cpp"},
    {Owner::saveManager, "save", "game/script/GameLuaMachine.cpp"},
    {Owner::saveManager, "load", "game/script/GameLuaMachine.cpp"},
    {Owner::map, "updateSunParams", "game/frame/FrameStart.cpp"},
    {Owner::map, "removePavementAt", "game/actions/ActionPavementRemove.cpp"},
    {Owner::map, "getNeigborEdgeRange", "game/actions/ActionPavement.cpp"},
    {Owner::map, "calcPavementBestHeightAndAngle", "game/actions/ActionPavement.cpp"},
    {Owner::map, "getTerraOffset", "game/actions/ActionBuilding.cpp"},
    {Owner::map, "createVikingShip", "game/world/VikingRaid.cpp"},
    {Owner::map, "initFirstPersonWindow", "game/map/GameMap_ScriptCalls.cpp"},
    {Owner::map, "cameraAnimationTransform", "game/map/GameMap_ScriptCalls.cpp"},
    {Owner::map, "onActionProcess", "game/map/GameMap_ScriptCalls.cpp"},
    {Owner::map, "updateGUI", "game/map/GameMap_ScriptCalls.cpp"},
    {Owner::map, "onCreateLevel", "game/map/GameMap_ScriptCalls.cpp"},
    {Owner::map, "calculateTemperature", "game/map/GameMap_Climate.cpp"},
    {Owner::map, "calculateRainFall", "game/map/GameMap_Climate.cpp"},
    {Owner::map, "getPavementOrTerrainHeight", "game/map/GameMap_Climate.cpp"},
    {Owner::map, "hasActiveQuests", "game/map/GameMap_Counts.cpp"},
    {Owner::map, "hasPavement", "game/map/GameMap_CellTypes.cpp"},
    {Owner::map, "refreshPavementCellTypes", "game/map/GameMap_CellTypes.cpp"},
    {Owner::map, "scheduleRecreateGameMenu", "game/map/Expedition.cpp"},
    {Owner::map, "updateVillageResources", "game/map/GameMap.cpp"},
    {Owner::human, "onNewAge", "game/world/LiveObject.cpp"},
    {Owner::human, "updateDress", "game/map/GameMap_Visuals.cpp"},
    {Owner::citizen, "transferResourceOut", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "mineSource", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "repair", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "fireFight", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "getCertainTool", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerMineSource", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerTakeResource", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerPickSource", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerDropResource", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerRepair", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerBuild", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerKillAnimal", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "playerFireFight", "game/citizens/Human_Actions.cpp"},
    {Owner::citizen, "showWindow", "game/world/Game.cpp"},
    {Owner::citizen, "arrowShot", "game/actions/ActionCitizenBow.cpp"},
    {Owner::citizen, "getArrowTrajectory", "game/actions/ActionCitizenBow.cpp"},
    {Owner::animal, "getFuncBitMask", "game/world/Animal.cpp"},
    {Owner::animal, "init", "game/world/Animal.cpp"},
    {Owner::animal, "action", "game/world/Animal.cpp"},
    {Owner::animal, "onNewAge", "game/world/LiveObject.cpp"},
    {Owner::pavement, "setSettings", "game/actions/ActionPavement.cpp"},
    {Owner::pavement, "onCreate", "game/actions/ActionPavement.cpp"},
};

// The script function that a class or one of its script bases defines (class tables do not
// look up their bases themselves: the chain of their metatables is walked); a global may also
// be a table that is called (a class made by calling it). And the mask a class answers (0
// without a mask function).
const char* const lookupScript = R"(
    function askedLookup(class, name)
        local holder = class
        while type(holder) == 'table' do
            local value = rawget(holder, name)
            if value ~= nil then
                if isLuaFunction(value) then return value end
                local meta = holder == _G and type(value) == 'table' and getmetatable(value)
                if meta and isLuaFunction(rawget(meta, '__call')) then return value end
                return nil
            end
            holder = getmetatable(holder)
        end
        return nil
    end
    function askedMask(class)
        local mask = askedLookup(class, 'getFuncBitMask')
        if mask == nil then return 0 end
        return mask(class)
    end
)";

class ShippedDataCoverageTest : public PackedDataTest {
protected:
    void SetUp() override {
        PackedDataTest::SetUp();
        for (const fs::directory_entry& pack : fs::directory_iterator(BRK_PACKS_DIR))
            if (pack.path().extension() == ".pak")
                mount(pack.path().stem().string(), "asked");
        // The game finds the generated sounds beside the packs as loose files.
        if (!fs::exists(fs::symlink_status("sounds"))) {
            fs::create_directory_symlink(BRK_SOUNDS_DIR, "sounds");
            linkedSounds = true;
        }
    }

    void TearDown() override {
        if (linkedSounds)
            fs::remove("sounds");
        if (sessionStarted)
            GameMap::destroyInstance();
        PackedDataTest::TearDown();
    }

    // The game's script session over the built packs' scripts and tables, as a level start makes it.
    lua_State* startShippedSession() {
        const unsigned threads = GameLuaMachine::processorCountOverride;
        GameLuaMachine::processorCountOverride = 1;
        test::startSession(*GameLuaMachine::getInstance());
        GameLuaMachine::processorCountOverride = threads;
        sessionStarted = true;
        lua_State* L = scriptState();
        if (luaL_dostring(L, lookupScript) != 0)
            ADD_FAILURE() << lua_tostring(L, -1);
        lua_settop(L, 0);
        return L;
    }

    // Each key has a text of its own in each language of the shipped table (its columns after
    // the keys).
    void expectTextsInEveryShippedLanguage(const AskedNames& keys) {
        std::string header = packedText("cfg/localization.csv");
        header = header.substr(0, header.find_first_of("\r\n"));
        std::vector<std::string> languages;
        for (size_t start = 0, comma; start <= header.size(); start = comma + 1) {
            comma = std::min(header.find(',', start), header.size());
            languages.push_back(header.substr(start, comma - start));
        }
        ASSERT_EQ(languages.front(), "shortCode");
        languages.erase(languages.begin());
        ASSERT_GE(languages.size(), 2u) << header;

        for (const auto& [language, table] : languageTables(languages))
            for (const auto& [key, where] : keys) {
                const auto text = table.keyTable.find(utf8ToWide("@" + key + "@"));
                EXPECT_TRUE(text != table.keyTable.end() && !text->second.fallback && !text->second.text.empty())
                    << "@" << key << "@, asked for at " << where << ", has no " << language << " text";
            }
    }

    // The script classes of each owner in the loaded configuration, each with the record
    // that names it.
    static std::map<Owner, std::map<std::string, std::string>> ownerClasses(const GameConfig& config) {
        std::map<Owner, std::map<std::string, std::string>> classes;
        classes[Owner::map]["GameMap"] = "the map";
        for (const auto& [name, kind] : *config.humanCfgs) {
            classes[Owner::human].emplace(kind.luaClass, "human kind " + name);
            if (kind.isCitizen)
                classes[Owner::citizen].emplace(kind.luaClass, "human kind " + name);
        }
        for (const auto& [name, kind] : *config.animalCfgs)
            if (!kind.luaClass.empty())
                classes[Owner::animal].emplace(kind.luaClass, "animal kind " + name);
        for (const auto& [name, kind] : *config.buildingCfgs)
            if (kind.type == Pavement)
                classes[Owner::pavement].emplace(kind.luaClass, "building kind " + name);
        return classes;
    }

    // Whether the global class (or, without one, the global table) has the script function.
    static bool defines(lua_State* L, const std::string& luaClass, const std::string& name) {
        lua_getglobal(L, "askedLookup");
        if (luaClass.empty())
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        else
            lua_getglobal(L, luaClass.c_str());
        lua_pushstring(L, name.c_str());
        const bool found = lua_pcall(L, 2, 1, 0) == 0 && !lua_isnil(L, -1);
        lua_settop(L, 0);
        return found;
    }

    bool linkedSounds = false;
    bool sessionStarted = false;
};

TEST_F(ShippedDataCoverageTest, everyFileTheCodeNamesIsInTheBuiltPacksOrSounds) {
    AskedNames files = askedInSources(std::regex("^((?:textures|sounds|cfg|shaders|models|materials|anim|GUI|"
                                                 "msm)/[A-Za-z0-9_./-]+\\.[A-Za-z0-9]+)$"),
                                      true);
    for (const auto& [module, where] : askedInSources(std::regex("require '([A-Za-z0-9_/]+)'"), true))
        files.emplace(module + ".lua", where);
    // Names the code puts together from parts.
    for (const char* thunder : {"sounds/event_thunder1.ogg", "sounds/event_thunder2.ogg"})
        files.emplace(thunder, "game/world/Lightning.cpp");
    ASSERT_GT(files.size(), 100u) << "the sources under " << BRK_SOURCE_DIR << " were not read";
    for (const auto& [file, where] : files)
        EXPECT_TRUE(packed(file)) << file << ", asked for at " << where << ", is not shipped";
}

// The same of the shipped scripts and tables: every file a literal names (alone, or in a list
// of names with their scales) and every module a script requires is shipped.
TEST_F(ShippedDataCoverageTest, everyFileTheScriptsNameIsInTheBuiltPacksOrSounds) {
    static const std::regex literal("'((?:[^'\\\\]|\\\\.)*)'|\"((?:[^\"\\\\]|\\\\.)*)\"");
    static const std::regex file("(?:^|[ ,])((?:textures|sounds|cfg|shaders|models|materials|anim|GUI|msm)/"
                                 "[A-Za-z0-9_./-]+\\.[A-Za-z0-9]+)(?=$|[ ,])");
    static const std::regex module("require *\\(? *'([A-Za-z0-9_/]+)'");
    AskedNames files;
    forEachCodeLine({"data/scripts"}, ".lua", "--", [&files](const std::string& line, const std::string& where) {
        for (std::sregex_iterator name(line.begin(), line.end(), module), end; name != end; ++name)
            files.emplace((*name)[1].str() + ".lua", where);
        for (std::sregex_iterator text(line.begin(), line.end(), literal), end; text != end; ++text) {
            const std::string value = (*text)[1].matched ? (*text)[1].str() : (*text)[2].str();
            for (std::sregex_iterator name(value.begin(), value.end(), file), last; name != last; ++name)
                files.emplace((*name)[1].str(), where);
        }
    });
    ASSERT_GT(files.size(), 50u) << "the scripts under " << BRK_SOURCE_DIR << " were not read";
    for (const auto& [name, where] : files)
        EXPECT_TRUE(packed(name)) << name << ", named at " << where << ", is not shipped";
}

// The sounds the shipped resource sources name for their work and their fall are shipped:
// a missing one is logged as an error at every stroke of a worker.
TEST_F(ShippedDataCoverageTest, everySoundOfAResourceSourceIsShipped) {
    startShippedSession();
    const GameConfig& config = *GameConfig::getInstance();
    ASSERT_NE(config.resourceSourceCfgs, nullptr);
    size_t named = 0;
    for (const auto& [name, source] : *config.resourceSourceCfgs)
        for (const std::string* sound : {&source.soundMine, &source.soundDestroy})
            if (!sound->empty()) {
                ++named;
                EXPECT_TRUE(packed(*sound)) << *sound << " of the resource source " << name << " is not shipped";
            }
    EXPECT_GE(named, 3u);
}

// A citizen walks with its first carried good's transport animation: a good without one would
// stop the game when the player walks away with it.
TEST_F(ShippedDataCoverageTest, everyResourceNamesATransportAnimation) {
    startShippedSession();
    const GameConfig& config = *GameConfig::getInstance();
    ASSERT_NE(config.resourceCfgs, nullptr);
    for (const auto& [name, resource] : *config.resourceCfgs)
        EXPECT_FALSE(resource.getTransportAnimation().empty()) << name << " has no transport animation";
}

// "<set>/<name>" of an image set or a window type family of the built GUI is an image of the
// set or a window type that the scheme maps.
TEST_F(ShippedDataCoverageTest, everyImageAndWindowTypeTheCodeNamesIsInTheBuiltGui) {
    std::set<std::string> families, known;
    const std::regex setName("<Imageset\\b[^>]*\\bname=\"([^\"]+)\""),
        image("<Image\\b[^>]*\\bname=\"([^\"]+)\"");
    std::vector<std::wstring> imagesets;
    ASSERT_EQ(Trove::get()->GetFiles(L"GUI/imagesets", imagesets), TROVE_OK);
    for (const std::wstring& file : imagesets) {
        const std::string xml = packedText("GUI/imagesets/" + wideToUtf8(file));
        std::smatch set;
        if (!std::regex_search(xml, set, setName))
            continue;
        families.insert(set[1].str());
        for (std::sregex_iterator it(xml.begin(), xml.end(), image), end; it != end; ++it)
            known.insert(set[1].str() + "/" + (*it)[1].str());
    }
    const std::string scheme = packedText("GUI/bkm.scheme");
    const std::regex windowType("windowType=\"(([^\"/]+)/[^\"]+)\"");
    for (std::sregex_iterator it(scheme.begin(), scheme.end(), windowType), end; it != end; ++it) {
        known.insert((*it)[1].str());
        families.insert((*it)[2].str());
    }
    ASSERT_FALSE(families.empty()) << "the built gui.pak has no image sets";
    size_t checked = 0;
    for (const auto& [name, where] : askedInSources(std::regex("^([A-Za-z0-9]+/[A-Za-z0-9_]+)$"), true)) {
        if (!families.count(name.substr(0, name.find('/'))))
            continue;
        ++checked;
        EXPECT_TRUE(known.count(name))
            << name << ", asked for at " << where << ", is no image or window type of the built GUI";
    }
    EXPECT_GT(checked, 20u);
}

// The edit box renderer takes the colours of the text and the selection from properties of
// the window's look, and draws with no colour at all where the look does not define them: the
// typed text and the combo boxes' choices would not be seen.
TEST_F(ShippedDataCoverageTest, everyEditBoxLookGivesTheColoursOfItsTextAndSelection) {
    const std::string scheme = packedText("GUI/bkm.scheme");
    std::string looks;
    std::vector<std::wstring> files;
    ASSERT_EQ(Trove::get()->GetFiles(L"GUI/looknfeel", files), TROVE_OK);
    for (const std::wstring& file : files)
        looks += packedText("GUI/looknfeel/" + wideToUtf8(file));
    const std::regex mapping("<FalagardMapping\\b[^>]*\\brenderer=\"Core/Editbox\"[^>]*\\blookNFeel=\"([^\"]+)\"");
    size_t checked = 0;
    for (std::sregex_iterator it(scheme.begin(), scheme.end(), mapping), end; it != end; ++it) {
        const std::string name = (*it)[1].str();
        const size_t start = looks.find("<WidgetLook name=\"" + name + "\"");
        ASSERT_NE(start, std::string::npos) << "the look " << name << " is not in the built GUI";
        const std::string look = looks.substr(start, looks.find("</WidgetLook>", start) - start);
        ++checked;
        for (const char* colour :
             {"NormalTextColour", "SelectedTextColour", "ActiveSelectionColour", "InactiveSelectionColour"})
            EXPECT_NE(look.find("<PropertyDefinition name=\"" + std::string(colour) + "\""), std::string::npos)
                << "the look " << name << " does not define " << colour;
    }
    EXPECT_GE(checked, 1u);
}

TEST_F(ShippedDataCoverageTest, everyTextKeyTheCodeShowsHasItsTextInEveryShippedLanguage) {
    const AskedNames keys = askedInSources(std::regex("@([A-Za-z0-9_]+)@"), false);
    ASSERT_GT(keys.size(), 100u) << "the sources under " << BRK_SOURCE_DIR << " were not read";
    expectTextsInEveryShippedLanguage(keys);
}

// A sick citizen's icon tells its disease by the key "@<disease>@".
TEST_F(ShippedDataCoverageTest, everyDiseaseHasItsNameInEveryShippedLanguage) {
    startShippedSession();
    const GameConfig& config = *GameConfig::getInstance();
    ASSERT_NE(config.diseaseCfgs, nullptr);
    AskedNames keys;
    for (const auto& [name, disease] : *config.diseaseCfgs)
        keys.emplace(name, "the disease table");
    EXPECT_GE(keys.size(), 4u);
    expectTextsInEveryShippedLanguage(keys);
}

// The game log shows these texts as whole lines, with nothing before them: each reads on its
// own, from a letter, in every shipped language.
TEST_F(ShippedDataCoverageTest, theLogLinesShownOnTheirOwnStartWithALetter) {
    for (const wchar_t* key : {L"@log_road_build@", L"@log_road_dstr@", L"@log_bld_destr@"})
        for (const auto& [language, text] : translations(key)) {
            SCOPED_TRACE(wideToUtf8(key) + " in " + language);
            ASSERT_FALSE(text.empty());
            EXPECT_TRUE(std::iswalpha(text.front())) << wideToUtf8(text);
        }
}

TEST_F(ShippedDataCoverageTest, everyTuningValueTheCodeReadsIsInTheConfigTableWithItsType) {
    startGame();
    const struct {
        const std::vector<std::string>& names;
        int type;
        const char* what;
    } lists[] = {
        {GameParams::intNames, LUA_TNUMBER, "a number"},
        {GameParams::uintNames, LUA_TNUMBER, "a number"},
        {GameParams::floatNames, LUA_TNUMBER, "a number"},
        {GameParams::stringNames, LUA_TSTRING, "a string"},
        {GameParams::resourceListNames, LUA_TTABLE, "a table of resources"},
    };
    lua_State* L = scriptState();
    lua_getglobal(L, "config");
    ASSERT_TRUE(lua_istable(L, -1)) << "the shipped tables have no config table";
    for (const auto& list : lists) {
        ASSERT_FALSE(list.names.empty());
        for (const std::string& name : list.names) {
            lua_getfield(L, -1, name.c_str());
            EXPECT_EQ(lua_type(L, -1), list.type) << "config." << name << " is not " << list.what;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

TEST_F(ShippedDataCoverageTest, everyCallbackTheCodeCallsIsDefinedByEveryClassItIsCalledOn) {
    lua_State* L = startShippedSession();
    std::map<Owner, std::map<std::string, std::string>> classes = ownerClasses(*GameConfig::getInstance());
    classes[Owner::global][""] = "the globals";
    classes[Owner::saveManager]["theSaveManager"] = "the scripts' save manager";
    for (const Owner owner : {Owner::map, Owner::human, Owner::citizen, Owner::animal, Owner::pavement})
        EXPECT_FALSE(classes[owner].empty()) << "no shipped class for owner " << static_cast<int>(owner);
    for (const Callback& callback : calledCallbacks)
        for (const auto& [luaClass, record] : classes[callback.owner])
            EXPECT_TRUE(defines(L, luaClass, callback.name))
                << (luaClass.empty() ? "" : luaClass + ":") << callback.name << ", called in "
                << callback.askedBy << ", is not defined for " << record;
}

// A set bit of a class's callback mask makes the code call the callback of the mask table at
// that place: the class must define it.
TEST_F(ShippedDataCoverageTest, everyCallbackOfAClassMaskIsDefinedByTheClass) {
    lua_State* L = startShippedSession();
    const GameConfig& config = *GameConfig::getInstance();
    std::map<std::string, std::string> buildings;
    for (const auto& [name, kind] : *config.buildingCfgs)
        buildings.emplace(kind.luaClass, "building kind " + name);
    std::map<Owner, std::map<std::string, std::string>> classes = ownerClasses(config);
    const struct {
        const std::map<std::string, std::string>& classes;
        std::vector<std::string> names;
    } masks[] = {
        {buildings, getBuildingLuafuncNames()},
        {classes[Owner::human], getHumanLuafuncNames()},
        {classes[Owner::animal], getAnimalLuafuncNames()},
    };
    for (const auto& table : masks) {
        ASSERT_FALSE(table.classes.empty());
        for (const auto& [luaClass, record] : table.classes) {
            const std::string mask = test::scriptResultText("return askedMask(" + luaClass + ")");
            ASSERT_EQ(mask.find("error"), std::string::npos) << luaClass << ": " << mask;
            const uint64_t bits = static_cast<uint64_t>(std::stod(mask));
            for (size_t bit = 0; bit < 32; ++bit) {
                if (!(bits & (uint64_t{1} << bit)))
                    continue;
                if (bit >= table.names.size()) {
                    ADD_FAILURE() << luaClass << " (" << record << ") sets mask bit " << bit << " beyond the "
                                  << table.names.size() << " callbacks";
                    continue;
                }
                EXPECT_TRUE(defines(L, luaClass, table.names[bit]))
                    << luaClass << ":" << table.names[bit] << " is in the mask of " << record
                    << " but not defined";
            }
        }
    }
}

} // namespace
