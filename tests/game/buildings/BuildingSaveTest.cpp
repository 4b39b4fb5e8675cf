// Buildings in the save document: every kind written, read back and written again gives the
// same element; the values a save keeps come back as they were (terramorphing heights, an
// upgrade's builder places, a fire's spread countdown); the clamps and defaults of the reader; the ground of a loaded construction site;
// the older terramorphing layouts; damaged values that are logged and cost nothing else; the
// map's building section.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/buildings/Building.h>
#include <game/buildings/BuildingGround.h>
#include <game/buildings/TerramorphingCell.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingType.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/PlantConfig.h>
#include <game/map/GameMap.h>
#include <game/world/BaseObject.h>
#include <game/world/IconsObject.h>
#include <game/world/ResourceOut.h>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

const char* saveTestScript = R"(
    SaveKeeper = regMeta('SaveKeeper', Building)
    -- onLoaded, onStateChange, onTimeout and onAnimation
    function SaveKeeper:getFuncBitMask() return 2 + 4 + 8192 + 16384 end
    function SaveKeeper:onTimeout(ms) calls['SaveKeeper:onTimeout:' .. ms] = (calls['SaveKeeper:onTimeout:' .. ms] or 0) + 1 end
    function SaveKeeper:onAnimation() calls['SaveKeeper:onAnimation'] = (calls['SaveKeeper:onAnimation'] or 0) + 1 end
    function SaveKeeper:saveToString() return self.note or '' end
    function SaveKeeper:loadFromString(text)
        self.note = text
        calls['SaveKeeper:loadFromString:' .. text] = (calls['SaveKeeper:loadFromString:' .. text] or 0) + 1
    end
    function SaveKeeper:onLoaded() calls['SaveKeeper:onLoaded'] = (calls['SaveKeeper:onLoaded'] or 0) + 1 end
    function SaveKeeper:onStateChange() end
    function SaveKeeper:setNote(text) self.note = text end
    function SaveKeeper:scriptQueries()
        self:setBuildPercent(150)
        self:addPivot('Work_1', D3DXVECTOR3(1, 0, 2), D3DXVECTOR3(0, 0, 1), false)
        self:addAdditionCollision(3, 'fence')
        return self:getPivot('Work_1'):isValid() and not self:getPivot('Fire_1'):isValid()
            and self:removePivot('Work_1', D3DXVECTOR3(1, 0, 2)) and self:getBuildingHeight() == 3
    end
)";

std::string saveNodeText(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

BuildingConfig saveKind(const std::string& name, int32_t type, uint32_t typeFlags, uint32_t width,
                        uint32_t length) {
    BuildingConfig kind;
    kind.name = name;
    kind.luaClass = "SaveKeeper";
    kind.type = type;
    kind.typeFlags = typeFlags;
    kind.width = width;
    kind.length = length;
    kind.buildTime = 50;
    kind.durability = 7;
    kind.workersMax = 3;
    kind.buildersMax = 3;
    kind.capacity = 100;
    return kind;
}

class BuildingSaveTest : public LiveWorldTest {
protected:
    BuildingSaveTest() {
        runScript(saveTestScript);
        initBuildingStatusIcons();
        const struct {
            const char* name;
            int32_t type;
            uint32_t flags;
            uint32_t width, length;
        } kinds[] = {
            {"Hut", House, 0, 3, 4},
            {"Workshop", Work, BUILDING_FLAG_WORK, 4, 4},
            {"Field", Planting, BUILDING_FLAG_CELLS, 0, 0},
            {"Apiary", Apiary, BUILDING_FLAG_CELLS, 0, 0},
            {"Stable", Stable, 0, 5, 3},
            {"Harbor", Harbor, BUILDING_FLAG_HARBOR, 6, 6},
            {"Road", Road, 0, 1, 1},
            {"Pavement", Pavement, 0, 0, 0},
            {"Barn", Storage, 0, 4, 5},
        };
        for (const auto& k : kinds)
            saveKinds[k.name] = saveKind(k.name, k.type, k.flags, k.width, k.length);
        savedBuildingCfgs = GameConfig::getInstance()->buildingCfgs;
        savedPlantCfgs = GameConfig::getInstance()->plantCfgs;
        GameConfig::getInstance()->buildingCfgs = &saveKinds;
        savePlants["wheat"].name = "wheat";
        GameConfig::getInstance()->plantCfgs = &savePlants;
    }

    // A level change with this fixture's scripts and kinds again (the new session filled the
    // configuration anew).
    void levelChange() {
        changeLevel(saveTestScript);
        GameConfig::getInstance()->buildingCfgs = &saveKinds;
        GameConfig::getInstance()->plantCfgs = &savePlants;
    }

    ~BuildingSaveTest() override {
        GameConfig::getInstance()->buildingCfgs = savedBuildingCfgs;
        GameConfig::getInstance()->plantCfgs = savedPlantCfgs;
    }

    // A building as the map makes one: constructed, then initialised.
    std::shared_ptr<Building> make(const std::string& kind, int32_t width = 1, int32_t length = 1,
                                   float angle = 0.0f, ObjectUID uid = 0) {
        const BuildingConfig* config = kind.empty() ? nullptr : &saveKinds.at(kind);
        auto building =
            std::make_shared<Building>(config, D3DXVECTOR2(20.5f, 30.25f), uid, width, length, angle);
        building->initBuilding();
        return building;
    }

    // The element of the building written into a fresh document.
    pugi::xml_node saveInto(pugi::xml_document& document, const Building& building) {
        pugi::xml_node b = document.append_child("b");
        building.save(b);
        return b;
    }

    // A twin of the original (same kind, size, angle and id, as the map's load makes it) that
    // reads the element.
    std::shared_ptr<Building> loadTwin(const Building& original, const pugi::xml_node& node,
                                       uint32_t version = 10) {
        auto twin =
            make(original.getName(), static_cast<int32_t>(original.getWidthDefault()),
                 static_cast<int32_t>(original.getLengthDefault()), original.angle, original.getUID());
        twin->load(node, version);
        twin->loadInsideUIDs(node);
        return twin;
    }

    void setNote(Building& building, const std::string& note) {
        LuaMutexGuard lock(building);
        building.luaCall("setNote", note);
    }

    BuildingCfgs saveKinds;
    PlantCfgs savePlants;
    BuildingCfgs* savedBuildingCfgs = nullptr;
    PlantCfgs* savedPlantCfgs = nullptr;
};

// Every optional value of the element set, the way a game in progress leaves it.
void fillSaveFields(Building& b, bool built) {
    b.setState(built ? BUILDING_BUILT : BUILDING_CONSTRUCTION);
    b.paused = true;
    b.maxWorkerCount = std::min(2u, b.getGlobalMaxWorkerCount());
    b.heatTransfer = 5;
    b.heatingTimer = 700;
    b.fireCheckTimer = 9;
    b.buildWork = built ? b.getBuildTimeMax() : 11;
    b.durability = std::min(3u, b.getDurabilityMax() - 1);
    b.fireTime = 13;
    b.extinguishWater = 2;
    b.setWorkMode("trouble", "4");
    b.setWorkMode("upgrade_name", "Hall");
    b.setFlag(COMPLETE);
    b.setFlag(DEMOLISH_ORDERED);
    b.waitingUIDs = {78, 77, 79};
    b.insideUIDs = {91, 90};
    b.showIcon(3);
    b.showIcon(11);
    // Two inner vertices of the footprint.
    const BuildingArea& area = b.area;
    if (area.x1 > area.x0 && area.y1 > area.y0)
        b.terramorphingCells = {{2.5f, -1.25f, 0.0f, area.x0 + 1, area.y0 + 1},
                                {0.5f, 0.75f, 0.0f, area.x1, area.y1}};
    if (b.getType() == Planting) {
        b.plantType = "wheat";
        b.water = -4;
        b.humidityTimeout = 3;
        b.growTimer = 100;
        b.harvestCount = 2;
        b.plantWorkStatus = 3;
        b.plantCfg = &GameConfig::getInstance()->getPlantCfg("wheat");
        b.setWorkMode("work_res", b.plantCfg->getResourceOut());
    }
}

// Adds a carried-over upgrade inventory to the building's element.
std::function<void(pugi::xml_node)> upgradeInventory(const char* text) {
    return [text](pugi::xml_node b) {
        pugi::xml_node s = b.child("Stats").append_child("s");
        s.append_attribute("n") = "upgrade_inv";
        s.append_attribute("v") = text;
    };
}

// The construction, worked to its end, deposits nothing.
void finishesWithoutInventory(Building& b) {
    EXPECT_EQ(b.getWorkMode("upgrade_inv"), "");
    b.paused = false;
    EXPECT_TRUE(b.build(static_cast<int32_t>(b.getBuildTimeMax())));
    EXPECT_EQ(b.getState(), BUILDING_BUILT);
    EXPECT_TRUE(b.isStorageEmpty());
}

} // namespace

TEST_F(BuildingSaveTest, everyKindWrittenReadAndWrittenAgainGivesTheSameElement) {
    const struct {
        const char* kind;
        int32_t width, length;
        float angle;
        bool built;
    } cases[] = {
        {"Hut", 1, 1, 0.0f, true},
        {"Hut", 1, 1, 1.5707964f, false},
        {"Workshop", 1, 1, 0.3f, true},
        {"Field", 12, 9, 0.0f, true},
        {"Apiary", 8, 6, 3.14159274f, false},
        {"Stable", 1, 1, 0.0f, true},
        {"Harbor", 1, 1, 0.0f, false},
        {"Road", 1, 1, 0.0f, true},
        {"Pavement", 4, 4, 0.0f, false},
        {"Barn", 1, 1, 4.712389f, true},
        {"", 5, 5, 0.0f, true},
    };
    for (const auto& c : cases) {
        const std::string note = std::string(c.kind) + (c.built ? " built" : " in construction");
        SCOPED_TRACE(note);
        auto original = make(c.kind, c.width, c.length, c.angle);
        fillSaveFields(*original, c.built);
        if (c.kind[0] != '\0')
            setNote(*original, note);
        pugi::xml_document first, second;
        const pugi::xml_node written = saveInto(first, *original);
        auto twin = loadTwin(*original, written);
        EXPECT_EQ(saveNodeText(saveInto(second, *twin)), saveNodeText(written));

        EXPECT_EQ(twin->getState(), original->getState());
        EXPECT_EQ(twin->getFlags(), original->getFlags());
        EXPECT_EQ(twin->durability, original->durability);
        EXPECT_EQ(twin->getWorkMode("trouble"), "4");
        EXPECT_EQ(std::vector<ObjectUID>(twin->waitingUIDs.begin(), twin->waitingUIDs.end()),
                  (std::vector<ObjectUID>{78, 77, 79}));
        EXPECT_EQ(twin->insideUIDs, (std::set<ObjectUID>{90, 91}));
        // Roads have no icons.
        if (twin->getType() != Road) {
            ASSERT_NE(twin->findIcons(), nullptr);
            EXPECT_TRUE(twin->findIcons()->isIconShown(11));
        }
        EXPECT_EQ(twin->terramorphingCells.size(), original->terramorphingCells.size());
        if (c.kind[0] != '\0') {
            EXPECT_EQ(calls("SaveKeeper:loadFromString:" + note), 1);
        }
    }
}

TEST_F(BuildingSaveTest, aNewBuildingWritesOnlyTheKeysThatAlwaysExist) {
    auto hut = make("Hut");
    // Undamaged: no share of the durability to write.
    hut->durability = hut->getDurabilityMax();
    pugi::xml_document document;
    const pugi::xml_node b = saveInto(document, *hut);
    std::vector<std::string> attributes, children;
    for (const pugi::xml_attribute a : b.attributes())
        attributes.push_back(a.name());
    for (const pugi::xml_node child : b.children())
        children.push_back(child.name());
    EXPECT_EQ(attributes, (std::vector<std::string>{"pf", "n", "wd", "ld", "ang", "mw"}));
    EXPECT_EQ(children, (std::vector<std::string>{"gO", "Stats", "st"}));
    EXPECT_FALSE(b.child("Stats").first_child());
    EXPECT_STREQ(b.attribute("n").value(), "Hut");
    EXPECT_STREQ(b.attribute("wd").value(), "3");
    EXPECT_STREQ(b.attribute("ld").value(), "4");
}

TEST_F(BuildingSaveTest, readValuesAreClampedToWhatTheBuildingCanHold) {
    const struct {
        const char* attributes;
        unsigned state;
        uint32_t maxWorkers, buildWork, durability;
    } cases[] = {
        // "mw" above the workers' maximum, "bw" above the build time.
        {"mw='9' bw='400'", 3, 3, 50, 7},
        // Half of a durability of 7 is 3.
        {"ds='0.5' bw='20'", 3, 0, 20, 3},
        // A built building is always fully built.
        {"bw='20'", 4, 0, 50, 7},
        // A share above 1 is the whole durability.
        {"ds='1.5'", 3, 0, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        pugi::xml_document document;
        document.load_string(
            (std::string("<b ") + c.attributes + "><gO s='" + std::to_string(c.state) + "'/></b>").c_str());
        auto hut = make("Hut");
        hut->load(document.child("b"), 10);
        EXPECT_EQ(hut->getState(), c.state);
        EXPECT_EQ(hut->maxWorkerCount, c.maxWorkers);
        EXPECT_EQ(hut->buildWork, c.buildWork);
        EXPECT_EQ(hut->durability, c.durability);
    }
}

TEST_F(BuildingSaveTest, aLoadedConstructionSiteShowsItsGroundAtOnce) {
    saveKinds["Hut"].buildMaskTexture = L"textures/build_mask.dds";
    for (const unsigned state : {3u, 4u}) {
        SCOPED_TRACE(state);
        pugi::xml_document document;
        document.load_string(("<b><gO s='" + std::to_string(state) + "'/></b>").c_str());
        auto hut = make("Hut");
        hut->createGround();
        ASSERT_NE(hut->ground, nullptr);
        EXPECT_EQ(hut->ground->getFade(), 0);
        hut->load(document.child("b"), 10);
        // A built building has no construction ground any more.
        if (state == 4u) {
            EXPECT_EQ(hut->ground, nullptr);
            continue;
        }
        ASSERT_NE(hut->ground, nullptr);
        EXPECT_EQ(hut->ground->getFade(), BuildingGround::fadeFull);
    }
}

TEST_F(BuildingSaveTest, everyDurabilityBelowItsMaximumSurvivesASaveAndALoad) {
    // The share is written from a float quotient; the product must not fall to the number below.
    for (uint32_t maximum : {7u, 49u, 97u, 1000u, 65537u}) {
        saveKinds["Hut"].durability = maximum;
        auto hut = make("Hut");
        for (uint32_t d = 0; d<maximum; d += maximum> 1000 ? 997 : 1) {
            hut->durability = d;
            pugi::xml_document document;
            const pugi::xml_node b = saveInto(document, *hut);
            auto twin = make("Hut", 1, 1, 0.0f, hut->getUID());
            twin->load(b, 10);
            ASSERT_EQ(twin->durability, d) << "maximum " << maximum;
        }
    }
}

TEST_F(BuildingSaveTest, flagsComeFromTheStateElementAndTheOlderBitNumbers) {
    pugi::xml_document document;
    document.load_string(
        "<b><gO s='4'/><st s='128'/><Stats><s n='a' v='1'/><s2 n='37'/><s2 n='0'/></Stats></b>");
    auto harbor = make("Harbor");
    ASSERT_TRUE(harbor->hasFlag(HARBOR));
    harbor->load(document.child("b"), 7);
    // The constructor's HARBOR bit is not kept; bit 37 is bit 5.
    EXPECT_EQ(harbor->getFlags(), 128u | UPGRADING | BURNING);
    EXPECT_EQ(harbor->getWorkMode("a"), "1");
}

TEST_F(BuildingSaveTest, terramorphingLayoutsOldAndNew) {
    auto pavement = make("Pavement", 4, 4);
    const BuildingArea& area = pavement->area;
    const int32_t x0 = area.x0 + 1, y0 = area.y0 + 1;
    const std::string grid = "x0='" + std::to_string(x0) + "' y0='" + std::to_string(y0) + "' x2='" +
                             std::to_string(area.x1) + "' y2='" + std::to_string(area.y1) + "'";
    const int32_t columns = area.x1 - area.x0;
    // Full vertex grid of the oldest layout.
    std::string legacy;
    const int32_t vertices = (area.x1 - area.x0 + 2) * (area.y1 - area.y0 + 2);
    for (int32_t i = 0; i < vertices; ++i)
        legacy += "<c" + std::to_string(i) + " h='1' fh='0.5'/>";
    const struct {
        std::string children;
        uint32_t version;
        std::vector<std::pair<int32_t, int32_t>> cells;
    } cases[] = {
        // "a3" is the byte 0x3A: grid points 1, 3, 4 and 5.
        {"<terrc " + grid + "><data>1 2 3 4 5 6 7 8</data><mask>a3</mask></terrc>",
         10,
         {{x0 + 1 % columns, y0 + 1 / columns},
          {x0 + 3 % columns, y0 + 3 / columns},
          {x0 + 4 % columns, y0 + 4 / columns},
          {x0 + 5 % columns, y0 + 5 / columns}}},
        // The Cyrillic spelling, read when the Latin one is absent.
        {"<terr\xD1\x81 " + grid + "><data>1 2</data><mask>10</mask></terr\xD1\x81>", 10, {{x0, y0}}},
        // Data without a mask gives nothing.
        {"<terrc " + grid + "><data>1 2</data></terrc>", 10, {}},
        // The layout of version 7: the vertices are named.
        {"<terrc><c x='3.7' y='4.2' h='1' fh='0'/><c x='5' y='6' h='0' fh='0'/></terrc>",
         7,
         {{3, 4}, {5, 6}}},
        // The oldest layout over the whole vertex grid, replaced by a present "terrc".
        {"<terr>" + legacy + "</terr>", 10, {}},
        {"<terr>" + legacy + "</terr><terrc " + grid + "><data>1 2</data><mask>10</mask></terrc>",
         10,
         {{x0, y0}}},
        // One vertex of the oldest layout missing: nothing.
        {"<terr><c0 h='1'/><c2 h='1'/></terr>", 10, {}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.children);
        pugi::xml_document document;
        document.load_string(("<b><gO s='2'/>" + c.children + "</b>").c_str());
        auto twin = make("Pavement", 4, 4);
        twin->load(document.child("b"), c.version);
        std::vector<std::pair<int32_t, int32_t>> read;
        for (const TerramorphingCell& cell : twin->terramorphingCells)
            read.emplace_back(cell.x, cell.y);
        if (i == 4) {
            EXPECT_EQ(read.size(), static_cast<size_t>(vertices));
        } else {
            EXPECT_EQ(read, c.cells);
        }
    }
}

TEST_F(BuildingSaveTest, terramorphingHeightsComeBackExactly) {
    auto original = make("Pavement", 5, 5);
    original->setState(BUILDING_CONSTRUCTION);
    const BuildingArea& area = original->area;
    ASSERT_GT(area.x1, area.x0 + 1);
    ASSERT_GT(area.y1, area.y0 + 1);
    // Heights that six significant digits cannot hold (one of them by more than the 0.0001
    // under which a vertex counts as levelled), and two that they can.
    original->terramorphingCells = {{12.3456789f, 3.14159274f, 0.0f, area.x0 + 1, area.y0 + 1},
                                    {-0.000123456791f, 123.456703f, 0.0f, area.x0 + 2, area.y0 + 1},
                                    {2.5f, -1.25f, 0.0f, area.x1, area.y1}};
    pugi::xml_document document;
    const auto twin = loadTwin(*original, saveInto(document, *original));
    ASSERT_EQ(twin->terramorphingCells.size(), original->terramorphingCells.size());
    for (size_t i = 0; i < original->terramorphingCells.size(); ++i) {
        const TerramorphingCell& saved = original->terramorphingCells[i];
        const TerramorphingCell& loaded = twin->terramorphingCells[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.x, saved.x);
        EXPECT_EQ(loaded.y, saved.y);
        EXPECT_EQ(loaded.startHeight, saved.startHeight);
        EXPECT_EQ(loaded.targetHeight, saved.targetHeight);
    }
}

TEST_F(BuildingSaveTest, anUpgradeKeepsTheBuilderPlacesOfTheKindItLeadsTo) {
    // A cottage upgrades to a manor, which takes one builder more.
    saveKinds["Cottage"] = saveKind("Cottage", House, 0, 3, 3);
    saveKinds["Cottage"].upgrade = "Manor";
    saveKinds["Manor"] = saveKind("Manor", House, 0, 3, 3);
    saveKinds["Manor"].buildersMax = 4;
    // The flag of the upgrade, then of its revert.
    for (const uint32_t flag : {static_cast<uint32_t>(UPGRADING), static_cast<uint32_t>(REVERTING)}) {
        SCOPED_TRACE(flag);
        auto original = make("Cottage");
        original->setState(BUILDING_CONSTRUCTION);
        original->setFlag(flag);
        original->resetMaxWorkerCount();
        ASSERT_EQ(original->maxWorkerCount, 4u);
        pugi::xml_document document;
        const auto twin = loadTwin(*original, saveInto(document, *original));
        EXPECT_TRUE(twin->hasFlag(flag));
        EXPECT_EQ(twin->maxWorkerCount, 4u);
        EXPECT_EQ(twin->getGlobalMaxWorkerCount(), 4u);
    }
}

TEST_F(BuildingSaveTest, aBurningBuildingKeepsItsFireSpreadCountdown) {
    auto original = make("Hut");
    original->setState(BUILDING_BUILT);
    original->setFlag(BURNING);
    original->fireSpreadTimer = 13579;
    original->fireTime = 250;
    pugi::xml_document document;
    pugi::xml_node b = saveInto(document, *original);
    const auto twin = loadTwin(*original, b);
    EXPECT_TRUE(twin->hasFlag(BURNING));
    EXPECT_EQ(twin->fireSpreadTimer.load(), 13579u);
    EXPECT_EQ(twin->fireTime.load(), 250u);

    // A save written without the countdown: the fire spreads at the first tick, as before.
    b.remove_attribute("fire_spread_timer");
    const auto older = loadTwin(*original, b);
    EXPECT_TRUE(older->hasFlag(BURNING));
    EXPECT_EQ(older->fireSpreadTimer.load(), 0u);
}

TEST_F(BuildingSaveTest, aDamagedValueIsLoggedAndCostsNothingElse) {
    auto original = make("Hut");
    fillSaveFields(*original, false);
    pugi::xml_document source;
    const pugi::xml_node written = saveInto(source, *original);
    const struct {
        const char* what;
        std::function<void(pugi::xml_node)> damage;
        const char* logged;
        std::function<void(Building&)> check;
    } cases[] = {
        {"workers", [](pugi::xml_node b) { b.attribute("mw").set_value("many"); }, "[mw=many]",
         [](const Building& b) { EXPECT_EQ(b.maxWorkerCount, 0u); }},
        {"build work beyond 32 bits", [](pugi::xml_node b) { b.attribute("bw").set_value("99999999999"); },
         "[bw=99999999999]", [](const Building& b) { EXPECT_EQ(b.buildWork, 0u); }},
        {"durability", [](pugi::xml_node b) { b.attribute("ds").set_value("nan"); }, "[ds=nan]",
         [](const Building& b) { EXPECT_EQ(b.durability, 7u); }},
        {"negative durability", [](pugi::xml_node b) { b.attribute("ds").set_value("-2"); },
         "share out of range", [](const Building& b) { EXPECT_EQ(b.durability, 0u); }},
        {"mask", [](pugi::xml_node b) { b.child("terrc").child("mask").text().set("zz"); }, "[mask=zz]",
         [](const Building& b) { EXPECT_TRUE(b.terramorphingCells.empty()); }},
        {"mask longer than the grid",
         [](pugi::xml_node b) { b.child("terrc").child("mask").text().set(std::string(4096, 'f').c_str()); },
         "bad terramorphing mask", [](const Building& b) { EXPECT_TRUE(b.terramorphingCells.empty()); }},
        {"heights", [](pugi::xml_node b) { b.child("terrc").child("data").text().set("1 x 2 3"); },
         "[data=1 x 2 3]", [](const Building& b) { EXPECT_TRUE(b.terramorphingCells.empty()); }},
        {"more heights than points",
         [](pugi::xml_node b) { b.child("terrc").child("data").text().set("1 2 3 4 5 6"); },
         "more terramorphing heights than marked points",
         [](const Building& b) { EXPECT_TRUE(b.terramorphingCells.empty()); }},
        {"grid", [](pugi::xml_node b) { b.child("terrc").attribute("x2").set_value("2000000000"); },
         "terramorphing grid does not fit the building",
         [](const Building& b) { EXPECT_TRUE(b.terramorphingCells.empty()); }},
        {"waiting pile id",
         [](pugi::xml_node b) { b.child("ws").first_child().attribute("u").set_value("9999999999"); },
         "[u=9999999999]",
         [](const Building& b) {
             EXPECT_EQ(std::vector<ObjectUID>(b.waitingUIDs.begin(), b.waitingUIDs.end()),
                       (std::vector<ObjectUID>{77, 79}));
         }},
        {"waiting pile queued twice",
         [](pugi::xml_node b) { b.child("ws").first_child().next_sibling().attribute("u").set_value("78"); },
         "waiting pile queued twice",
         [](const Building& b) {
             EXPECT_EQ(std::vector<ObjectUID>(b.waitingUIDs.begin(), b.waitingUIDs.end()),
                       (std::vector<ObjectUID>{78, 79}));
         }},
        {"the building itself as a waiting pile",
         [&original](pugi::xml_node b) { b.child("ws").first_child().attribute("u").set_value(original->getUID()); },
         "the building itself as a waiting pile",
         [](const Building& b) {
             EXPECT_EQ(std::vector<ObjectUID>(b.waitingUIDs.begin(), b.waitingUIDs.end()),
                       (std::vector<ObjectUID>{77, 79}));
         }},
        {"icon", [](pugi::xml_node b) { b.child("ico").first_child().attribute("id").set_value("99"); },
         "no such icon", [](const Building& b) { EXPECT_TRUE(b.findIcons()->isIconShown(3)); }},
        {"inventory item without a count", upgradeInventory("A12"), "[upgrade_inv=A12]",
         finishesWithoutInventory},
        {"inventory count", upgradeInventory("A|x"), "[upgrade_inv=A|x]", finishesWithoutInventory},
        {"inventory ending in a comma", upgradeInventory("A|1,"), "[upgrade_inv=A|1,]",
         finishesWithoutInventory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pugi::xml_document document;
        document.append_copy(written);
        pugi::xml_node b = document.child("b");
        c.damage(b);
        auto twin = loadTwin(*original, b);
        EXPECT_TRUE(testsupport::logContains(c.logged)) << c.logged;
        EXPECT_TRUE(testsupport::logContains("in building " + std::to_string(twin->getUID())));
        c.check(*twin);
        // Everything else of the element is read.
        EXPECT_EQ(twin->fireTime, 13u);
        EXPECT_EQ(twin->getWorkMode("upgrade_name"), "Hall");
        EXPECT_TRUE(twin->hasFlag(DEMOLISH_ORDERED));
        EXPECT_EQ(twin->insideUIDs.size(), 2u);
    }
}

// Only a living object leaves a building: the id of a building (the building itself among
// them) or of a pile inside it would stay there for ever.
TEST_F(BuildingSaveTest, insideIdsOfBuildingsAndPilesAreNotTaken) {
    GameMap& map = *GameMap::getInstance();
    auto hut = map.createBuilding("Hut", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 1, 1);
    auto barn = map.createBuilding("Barn", D3DXVECTOR2(30.5f, 20.5f), 0.0f, 1, 1);
    ASSERT_TRUE(hut && barn);
    const auto pile = ResourceOut::create(D3DXVECTOR2(14, 14), {{"wood", 3u}});
    map.insertResourceOut(pile);
    pugi::xml_document document;
    pugi::xml_node ins = document.append_child("b").append_child("Ins");
    for (const ObjectUID uid : {hut->getUID(), barn->getUID(), pile->getUID(), ObjectUID{91}})
        ins.append_child("lo").append_attribute("u") = uid;
    hut->loadInsideUIDs(document.child("b"));
    EXPECT_EQ(std::vector<ObjectUID>(hut->insideUIDs.begin(), hut->insideUIDs.end()), std::vector<ObjectUID>{91});
    for (const ObjectUID uid : {hut->getUID(), barn->getUID(), pile->getUID()})
        EXPECT_TRUE(testsupport::logContains("not a living object inside [u=" + std::to_string(uid) + "]"));
}

// The end of a load renumbers ids inside a building: one that a single living object had
// follows it, a pile being none; one that only piles had, or several living objects none of
// which is inside, is dropped with a line.
TEST_F(BuildingSaveTest, anIdInsideFollowsTheOneLivingObjectThatTheLoadRenumbered) {
    GameMap& map = *GameMap::getInstance();
    setMasterUid(1000);
    beginUidRegistration();
    auto hut = map.createBuilding("Hut", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 1, 1);
    ASSERT_TRUE(hut);
    const auto withId = [](BaseObject& object, ObjectUID uid) {
        pugi::xml_document document;
        pugi::xml_node node = document.append_child("o");
        node.append_attribute("x") = object.getPos().x;
        node.append_attribute("y") = object.getPos().y;
        node.append_attribute("u") = uid;
        object.BaseObject::load(node);
    };
    auto citizen = makeCitizen(nullptr, 10.0f, 10.0f);
    auto twin = makeCitizen(nullptr, 12.0f, 10.0f);
    auto other = makeCitizen(nullptr, 14.0f, 10.0f);
    withId(*citizen, 7);
    withId(*twin, 9);
    withId(*other, 9);
    const auto pile = ResourceOut::create(D3DXVECTOR2(14, 14), {{"wood", 3u}}, 7);
    const std::vector<std::shared_ptr<ResourceOut>> piles{ResourceOut::create(D3DXVECTOR2(15, 14), {{"wood", 3u}}, 8),
                                                         ResourceOut::create(D3DXVECTOR2(16, 14), {{"wood", 3u}}, 8)};
    hut->insideUIDs = {7, 8, 9};
    BaseObject::registerUid();
    ASSERT_NE(citizen->getUID(), 7u);
    EXPECT_EQ(hut->insideUIDs, (std::set<ObjectUID>{citizen->getUID()}));
    for (const ObjectUID uid : {8, 9})
        EXPECT_TRUE(testsupport::logContains("Error! Building.load: renumbered id inside not told apart [u=" +
                                             std::to_string(uid) + "] in building " + std::to_string(hut->getUID()) +
                                             " [Hut]"))
            << uid;
}

TEST_F(BuildingSaveTest, theMapsBuildingSectionRebuildsBuildingsAndRoadsAndRefusesADamagedOne) {
    pugi::xml_document first;
    pugi::xml_node level = first.append_child("level");
    ObjectUID hutUid = 0, roadUid = 0, fieldUid = 0;
    {
        GameMap& map = *GameMap::getInstance();
        auto hut = map.createBuilding("Hut", D3DXVECTOR2(20.5f, 20.5f), 0.0f, 1, 1);
        auto road = map.createBuilding("Road", D3DXVECTOR2(10.5f, 10.5f), 0.0f, 1, 1);
        auto field = map.createBuilding("Field", D3DXVECTOR2(40.0f, 40.0f), 0.0f, 12, 8);
        ASSERT_TRUE(hut && road && field);
        fillSaveFields(*hut, true);
        hut->releaseIcons();
        hutUid = hut->getUID();
        roadUid = road->getUID();
        fieldUid = field->getUID();
        map.saveBuildings(level);
    }
    const pugi::xml_node section = level.child("buildings");
    ASSERT_EQ(std::distance(section.children("b").begin(), section.children("b").end()), 3);
    // One more element whose size is damaged.
    pugi::xml_node broken = level.child("buildings").append_copy(section.first_child());
    broken.attribute("wd").set_value("0");
    broken.child("gO").attribute("u").set_value("4242");

    // The damaged element fails the section; the buildings before it stand, no road is laid.
    levelChange();
    testsupport::setLandHeights(64, {});
    testsupport::buildOpenNavigation();
    EXPECT_FALSE(GameMap::getInstance()->loadBuildings(level, nullptr, 10));
    EXPECT_TRUE(testsupport::logContains("ERROR! Can't load building [Hut] u [4242]: no size"));
    EXPECT_EQ(GameMap::getInstance()->findBuilding(4242), nullptr);
    EXPECT_NE(GameMap::getInstance()->findBuilding(hutUid), nullptr);
    EXPECT_EQ(GameMap::getInstance()->findBuilding(roadUid), nullptr);
    GameMap::getInstance()->findBuilding(hutUid)->releaseIcons();

    level.child("buildings").remove_child(broken);
    levelChange();
    testsupport::setLandHeights(64, {});
    testsupport::buildOpenNavigation();
    GameMap& loaded = *GameMap::getInstance();
    ASSERT_TRUE(loaded.loadBuildings(level, nullptr, 10));
    loaded.refreshLoadedBuildings(level, nullptr);
    loaded.settleLoadedBuildings(level);
    ASSERT_NE(loaded.findBuilding(hutUid), nullptr);
    ASSERT_NE(loaded.findBuilding(roadUid), nullptr);
    ASSERT_NE(loaded.findBuilding(fieldUid), nullptr);
    EXPECT_EQ(loaded.findBuilding(roadUid)->getType(), Road);
    EXPECT_EQ(loaded.findBuilding(fieldUid)->getWidthDefault(), 12u);
    EXPECT_EQ(loaded.findBuilding(hutUid)->insideUIDs, (std::set<ObjectUID>{90, 91}));
    EXPECT_EQ(calls("SaveKeeper:onLoaded"), 3);
    // Each loaded building runs its timeout and animation callbacks once.
    EXPECT_EQ(calls("SaveKeeper:onTimeout:0"), 3);
    EXPECT_EQ(calls("SaveKeeper:onAnimation"), 3);

    pugi::xml_document second;
    pugi::xml_node again = second.append_child("level");
    loaded.saveBuildings(again);
    EXPECT_EQ(saveNodeText(again), saveNodeText(level));
    loaded.findBuilding(hutUid)->releaseIcons();
}

// --- resources, pivots and script queries ---

TEST_F(BuildingSaveTest, availableAndMissingCountsOfCrafting) {
    auto workshop = make("Workshop");
    workshop->setResourceCount("planks", 5);
    workshop->appendPickReservation("planks", -2);
    workshop->appendPickReservation("nails", -4);
    EXPECT_EQ(workshop->getAvailableCount("planks"), 3u);
    EXPECT_EQ(workshop->getAvailableCount("nails"), 0u);

    workshop->setResourceCount("ore", 1);
    ResourcesConfig recipe;
    recipe.resourceOut = "tools";
    recipe.needResources = {{"planks", 3}, {"nails", 2}};
    EXPECT_FALSE(workshop->enoughResourcesToCraft(&recipe));
    EXPECT_FALSE(workshop->enoughResourcesToCraft(nullptr));
    workshop->appendPutReservation("nails", 1);
    EXPECT_EQ(workshop->missingResourcesToCraft(&recipe), (std::map<std::string, uint32_t>{{"nails", 1}}));
    EXPECT_EQ(workshop->unwantedResourcesToCraft(&recipe), (std::map<std::string, uint32_t>{{"ore", 1}}));
    workshop->setResourceCount("nails", 2);
    workshop->appendPickReservation("nails", 4);
    EXPECT_TRUE(workshop->enoughResourcesToCraft(&recipe));
}

TEST_F(BuildingSaveTest, buildPercentCompletesAndIntegrityReturnsToConstruction) {
    auto hut = make("Hut");
    hut->setResourceCount("wood", 4);
    hut->setBuildPercent(150);
    EXPECT_EQ(hut->getState(), BUILDING_BUILT);
    EXPECT_EQ(hut->buildWork, 50u);
    EXPECT_EQ(hut->durability, 7u);
    hut->setIntegrity(0.5f);
    EXPECT_EQ(hut->getState(), BUILDING_CONSTRUCTION);
    EXPECT_EQ(hut->buildWork, 25u);
    EXPECT_TRUE(hut->hasFlag(COMPLETE));
    EXPECT_EQ(hut->getResourceCount("wood"), 0u);
    EXPECT_EQ(hut->maxWorkerCount, 3u);
}

TEST_F(BuildingSaveTest, scriptsReachTheQueriesThroughTheBuildingClass) {
    auto hut = make("Hut");
    {
        LuaMutexGuard lock(*hut);
        EXPECT_TRUE(hut->luaCall("scriptQueries").toBool(false));
    }
    EXPECT_EQ(hut->getState(), BUILDING_BUILT);
    EXPECT_EQ(hut->additionCollisions.size(), 1u);
}

TEST_F(BuildingSaveTest, resourcesToBuildFollowStateAndFlags) {
    saveKinds["Hut"].buildResources = {{"wood", 4}};
    saveKinds["Hall"] = saveKind("Hall", House, 0, 3, 4);
    saveKinds["Hall"].buildResources = {{"stone", 9}};
    saveKinds["Hut"].upgrade = "Hall";
    auto hut = make("Hut");
    hut->setState(BUILDING_CONSTRUCTION);
    EXPECT_EQ(hut->getResourcesToBuilding(), (std::map<std::string, uint32_t>{{"wood", 4}}));
    hut->setFlag(UPGRADING);
    EXPECT_EQ(hut->getResourcesToBuilding(), (std::map<std::string, uint32_t>{{"stone", 9}}));
    hut->setState(BUILDING_DEMOLITION);
    EXPECT_TRUE(hut->getResourcesToBuilding().empty());
    auto road = make("Road");
    road->setFlag(REMOVED);
    EXPECT_TRUE(road->getResourcesToBuilding().empty());
}

TEST_F(BuildingSaveTest, eachHarbourStageNeedsItsOwnResourcesAndUpgradesToTheNextStage) {
    GameConfig* gameConfig = GameConfig::getInstance();
    const std::map<std::string, uint32_t> ship = {{"bread", 20}, {"tools", 2}}, expedition = {{"bread", 10}};
    const auto savedShip = gameConfig->shipStageResources;
    const auto savedExpedition = gameConfig->expeditionStageResources;
    gameConfig->shipStageResources = ship;
    gameConfig->expeditionStageResources = expedition;
    saveKinds["Harbor"].buildResources = {{"logs", 30}};
    saveKinds["HarborShip"] = saveKind("HarborShip", HarborShip, BUILDING_FLAG_HARBOR, 6, 6);
    saveKinds["HarborExpedition"] = saveKind("HarborExpedition", HarborExpedition, BUILDING_FLAG_HARBOR, 6, 6);
    const std::map<std::string, uint32_t> harbour = {{"logs", 30}}, none;
    const struct {
        const char* kind;
        uint32_t flags;
        std::map<std::string, uint32_t> toBuild, toUpgrade;
    } cases[] = {
        {"Harbor", 0, harbour, ship},
        {"Harbor", UPGRADING, ship, ship},
        {"HarborShip", 0, ship, expedition},
        {"HarborShip", UPGRADING, expedition, expedition},
        {"HarborExpedition", 0, expedition, none},
        {"HarborExpedition", UPGRADING, none, none},
        {"HarborShip", REVERTING, none, expedition},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " flags " + std::to_string(c.flags));
        auto building = make(c.kind);
        building->setState(BUILDING_CONSTRUCTION);
        building->setFlag(c.flags);
        EXPECT_EQ(building->getResourcesToBuilding(), c.toBuild);
        EXPECT_EQ(building->getResourcesToUpgrade(), c.toUpgrade);
        building->setState(BUILDING_DEMOLITION);
        if (!building->hasFlag(UPGRADING))
            EXPECT_TRUE(building->getResourcesToBuilding().empty());
    }
    gameConfig->shipStageResources = savedShip;
    gameConfig->expeditionStageResources = savedExpedition;
}

TEST_F(BuildingSaveTest, pivotsAreFoundByNameAndRemovedOnlyNearTheirPosition) {
    auto hut = make("Hut");
    hut->addPivot("Work_1", D3DXVECTOR3(1.0f, 0.0f, 2.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f), false);
    hut->addPivot("Work_2", D3DXVECTOR3(5.0f, 0.0f, 5.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    hut->addPivot("Smoke_1", D3DXVECTOR3(1.0f, 4.0f, 2.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
    std::vector<Pivot> work, near;
    hut->collectPivots("Work_", work);
    EXPECT_EQ(work.size(), 2u);
    hut->getPivotsInRadius("", 1.0f, 0.0f, 2.0f, 1.0f, near);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].name, "Work_1");
    EXPECT_TRUE(hut->getPivot("Smoke_1").isValid());
    EXPECT_FALSE(hut->getPivot("Fire_1").isValid());
    // 0.06 + 0.05 in the summed axes is not the same point.
    EXPECT_FALSE(hut->removePivot("Work_1", D3DXVECTOR3(1.06f, 0.0f, 2.05f)));
    EXPECT_TRUE(hut->removePivot("Work_1", D3DXVECTOR3(1.04f, 0.0f, 2.05f)));
    EXPECT_FALSE(hut->getPivot("Work_1").isValid());
}

TEST_F(BuildingSaveTest, additionCollisionsAreRemovedByTheirKey) {
    auto hut = make("Hut");
    hut->addAdditionCollision(7, "fence");
    hut->addAdditionCollision(8, "gate");
    hut->addAdditionCollision(7, "fence2");
    hut->geometryDirty = false;
    hut->removeAdditionCollision(9);
    EXPECT_FALSE(hut->geometryDirty);
    hut->removeAdditionCollision(7);
    EXPECT_TRUE(hut->geometryDirty);
    ASSERT_EQ(hut->additionCollisions.size(), 2u);
    EXPECT_EQ(hut->additionCollisions[0].prefab, L"gate");
    EXPECT_EQ(hut->additionCollisions[1].prefab, L"fence2");
}
