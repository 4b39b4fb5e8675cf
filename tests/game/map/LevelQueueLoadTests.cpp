// The level load's pile, queue and settings steps: what the game's own writer saved comes back
// equal (piles, construction queue, user maps, reserved and free piles, removals, limits,
// technologies, blocked resources, abilities), and damaged or odd sections load as far as they
// can, with the load's code or a warning, never a stop.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/SavedBlocks.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/CraftConfig.h>
#include <game/config/DiscoveryConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceConfig.h>
#include <game/map/LevelLoadProgress.h>
#include <game/save/SaveBlocks.h>
#include <game/world/Ability.h>
#include <game/world/Game.h>
#include <game/world/ResourceOut.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace QNL;

namespace levelqueueload_test {

constexpr uint32_t side = 64;
constexpr size_t userMapBytes = side * side;

using Pile = std::tuple<ObjectUID, float, float, ObjectUID, ResourceList>;
using AbilityState = std::tuple<std::string, bool, uint32_t>;

// Everything the steps restore, in a form that compares whole.
struct QueueRecord {
    std::vector<Pile> piles;
    std::deque<uint32_t> construction;
    std::map<std::string, std::vector<uint8_t>> userMaps;
    std::vector<std::pair<ObjectUID, ObjectUID>> reservations;
    std::vector<ObjectUID> freePiles;
    std::deque<ObjectUID> removals;
    std::map<std::string, uint32_t> limits;
    std::set<std::string> technologies;
    std::array<float, 6> bonuses{};
    std::map<std::string, bool> blocked;
    std::vector<AbilityState> abilities;
};

class LevelQueueLoadTest : public livetest::LiveWorldTest {
protected:
    LevelQueueLoadTest() {
        GameConfig* config = GameConfig::getInstance();
        saved = {config->resourceCfgs, config->technologyCfgs, config->abilityCfgs};
        for (const auto& [name, prefab] :
             {std::pair<const char*, const wchar_t*>{"stone", L"models/stone.prefab"},
              {"bread", L"models/bread.prefab"}}) {
            ResourceConfig& resource = resources[name];
            resource.name = name;
            resource.weight = 1;
            resource.prefab = prefab;
        }
        scenePrefabs.sizes = {{L"models/stone.prefab", 2.0f}, {L"models/bread.prefab", 3.0f}};
        technologies["plough"].bonuses = {1.0f, 1.25f, 1.0f, 1.5f, 1.0f, 1.0f};
        technologies["pick"].bonuses = {1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 0.5f};
        for (const char* name : {"heal", "aim"}) {
            AbilityConfig ability;
            ability.name = name;
            ability.timeout = 3000;
            abilities.push_back(ability);
        }
        config->resourceCfgs = &resources;
        config->technologyCfgs = &technologies;
        config->abilityCfgs = &abilities;
        infoBefore = info();
        progress.setTotal(1000);
        freshMap();
    }
    ~LevelQueueLoadTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        std::tie(config->resourceCfgs, config->technologyCfgs, config->abilityCfgs) = saved;
        info() = infoBefore;
    }
    static GameInfo& info() { return Game::instance().getGameInfo(); }
    static GameMap& map() { return *GameMap::getInstance(); }

    // An empty map on dry land 2 high, as the load's release and initialisation leave it.
    void freshMap() {
        releaseWorld();
        testsupport::setLandHeights(side, std::vector<float>(side * side, 2.0f));
        testsupport::buildOpenNavigation();
        map().createAbilities();
    }

    // The steps in the load's order; the first code ends them, as in the load.
    int loadSteps(const pugi::xml_node& level) {
        GameMap& m = map();
        m.loadResourceOuts(level, &progress);
        m.loadConstructionQueue(level);
        if (const int code = m.loadUserMaps(level, blocks, &progress))
            return code;
        m.loadTransportStorages(level);
        m.loadResourceRemovals(level);
        m.loadLimits(level);
        m.loadTechnologies(level);
        m.loadBlockedResources(level);
        m.createAbilities();
        m.loadAbilities(level);
        return 0;
    }

    // The level document of the writer and its user-map block as the save writer joins them.
    void save() {
        level.reset();
        map().getLevelData(&level, nullptr);
        std::vector<uint8_t> joined;
        for (uint32_t key = KEY_DATA_USER_MAP; key < KEY_DATA_USER_MAP + 10; ++key) {
            SaveBlock block = produceSaveBlock(key);
            if (block.finish)
                block.finish(block);
            const auto* bytes = static_cast<const uint8_t*>(block.data);
            if (bytes)
                joined.insert(joined.end(), bytes, bytes + block.size);
        }
        if (!joined.empty())
            blocks.blocks[KEY_DATA_USER_MAP] = joined;
    }

    static QueueRecord record() {
        QueueRecord r;
        for (const std::shared_ptr<ResourceOut>& pile : map().getResourceOuts())
            r.piles.emplace_back(pile->getUID(), pile->getPos().x, pile->getPos().y, pile->holderUID,
                                 pile->getResources());
        r.construction = map().getConstructionQueue();
        for (const std::string& name : map().getUserMapNames())
            r.userMaps[name] = *map().getUserMap(name);
        r.reservations = map().holderReservations;
        std::sort(r.reservations.begin(), r.reservations.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        r.freePiles = map().freeResourceOuts;
        r.removals = map().resourcesToRemove;
        r.limits = info().categoryLimits;
        r.technologies = map().getLearnedTechnologies();
        for (uint32_t i = 0; i < 6; ++i)
            r.bonuses[i] = map().getTechnologiesBonus(i);
        for (const auto& [name, blocked] : info().blockedResources)
            if (blocked)
                r.blocked[name] = true;
        for (const auto& ability : map().getAbilities())
            r.abilities.emplace_back(ability->getName(), ability->getState(), ability->getElapsed());
        return r;
    }

    std::tuple<ResourceCfgs*, TechnologyCfgs*, AbilityCfgs*> saved;
    ResourceCfgs resources;
    TechnologyCfgs technologies;
    AbilityCfgs abilities;
    GameInfo infoBefore;
    pugi::xml_document level;
    testsupport::SavedBlocks blocks;
    LevelLoadProgress progress;
};

std::string sectionText(const pugi::xml_node& level, const char* name) {
    std::ostringstream out;
    level.child(name).print(out, "", pugi::format_raw);
    return out.str();
}

TEST_F(LevelQueueLoadTest, whatTheWriterSavedComesBackEqualAndIsWrittenAgainTheSame) {
    auto held = ResourceOut::create(D3DXVECTOR2(10.0f, 12.0f), {{"stone", 3}, {"bread", 2}});
    held->holderUID = 4321;
    auto loose = ResourceOut::create(D3DXVECTOR2(20.5f, 30.25f), {{"bread", 1}});
    map().insertResourceOut(held);
    map().insertResourceOut(loose);
    map().queueConstruction(902, false);
    map().queueConstruction(900, false);
    map().queueConstruction(901, true);
    for (const auto& [name, seed] : {std::pair<const char*, uint8_t>{"zones", 3}, {"marks", 7}}) {
        std::vector<uint8_t>* cells = map().createUserMap(name);
        ASSERT_NE(cells, nullptr);
        for (size_t i = 0; i < cells->size(); ++i)
            (*cells)[i] = static_cast<uint8_t>(i * seed);
    }
    map().reserveHolderTransportStorage(held->getUID(), 4321);
    map().reserveHolderTransportStorage(55, 12);
    map().freeResourceOuts = {loose->getUID(), 77, loose->getUID()};
    map().resourcesToRemove = {5, 6, 5};
    info().categoryLimits = {{"food", 40}, {"tools", 4294967295u}, {"wood", 12}};
    for (const char* name : {"plough", "pick", "lore"})
        map().setTechnologyLearned(name);
    info().blockedResources = {{"bread", true}, {"stone", false}};
    map().findAbility("aim")->restoreState(false, 1200);
    const QueueRecord expected = record();
    save();

    held.reset();
    loose.reset();
    freshMap();
    info().categoryLimits = {{"food", 10}, {"tools", 5}, {"wood", 7}, {"clay", 3}};
    info().blockedResources = {{"bread", false}, {"stone", false}};
    EventSystem::getInstance()->takeAll();
    ASSERT_EQ(loadSteps(level), 0);

    QueueRecord loaded = record();
    EXPECT_EQ(loaded.piles, expected.piles);
    EXPECT_EQ(loaded.construction, (std::deque<uint32_t>{901, 902, 900}));
    EXPECT_EQ(loaded.construction, expected.construction);
    EXPECT_EQ(loaded.userMaps, expected.userMaps);
    EXPECT_EQ(loaded.reservations, expected.reservations);
    EXPECT_EQ(loaded.freePiles, expected.freePiles);
    EXPECT_EQ(loaded.removals, expected.removals);
    EXPECT_EQ(loaded.technologies, expected.technologies);
    EXPECT_EQ(loaded.bonuses, expected.bonuses);
    EXPECT_FLOAT_EQ(loaded.bonuses[3], 3.0f);
    EXPECT_EQ(loaded.blocked, expected.blocked);
    EXPECT_EQ(loaded.abilities, expected.abilities);
    EXPECT_EQ(loaded.abilities, (std::vector<AbilityState>{{"heal", true, 0}, {"aim", false, 1200}}));
    // Saved categories take their values, one the save does not list keeps the session's.
    loaded.limits.erase("clay");
    EXPECT_EQ(loaded.limits, expected.limits);
    EXPECT_EQ(info().categoryLimits.at("clay"), 3u);
    // One unit per pile, twenty per user map; the block asked for once.
    EXPECT_EQ(progress.done(), 2u + 2u * 20u);
    EXPECT_EQ(blocks.asked, std::vector<uint32_t>{KEY_DATA_USER_MAP});
    size_t announced = 0;
    for (const auto& event : EventSystem::getInstance()->takeAll())
        announced += event.id == 8 ? 1 : 0;
    EXPECT_EQ(announced, 2u);

    pugi::xml_document again;
    map().getLevelData(&again, nullptr);
    // "limits" differs by the session's own category only, compared above.
    for (const char* section : {"resourcesOut", "construct_builder", "maps", "transport_storages",
                                "remove_resources", "tech", "res_blocked", "abilities"})
        EXPECT_EQ(sectionText(again, section), sectionText(level, section)) << section;
}

// A case: the level document, the user-map block when served, the steps' code, what it must
// leave and a log line it must write.
struct Case {
    const char* what;
    const char* xml;
    std::vector<uint8_t> userMapBlock;
    bool served;
    int code;
    std::function<void(const QueueRecord&)> check;
    const char* logged;
};

std::vector<uint8_t> countingBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(1 + i % 200);
    return bytes;
}

TEST_F(LevelQueueLoadTest, oddAndDamagedSectionsLoadAsFarAsTheyCanWithTheLoadsCodeOrAWarning) {
    using R = const QueueRecord&;
    const std::vector<Case> cases = {
        {"no section at all",
         "<level/>",
         {},
         false,
         0,
         [](R r) {
             EXPECT_TRUE(r.piles.empty() && r.construction.empty() && r.userMaps.empty());
             EXPECT_TRUE(r.reservations.empty() && r.freePiles.empty() && r.removals.empty());
             EXPECT_TRUE(r.technologies.empty());
             EXPECT_EQ(r.bonuses, (std::array<float, 6>{1, 1, 1, 1, 1, 1}));
             EXPECT_EQ(r.abilities, (std::vector<AbilityState>{{"heal", true, 0}, {"aim", true, 0}}));
         },
         nullptr},
        {"maps listing none asks for no block",
         "<level><maps/></level>",
         {},
         false,
         0,
         [](R r) { EXPECT_TRUE(r.userMaps.empty()); },
         nullptr},
        {"user maps named but not served",
         R"(<level><maps><u0 n="a"/></maps></level>)",
         {},
         false,
         GameMap::loadNoUserMaps,
         [](R r) { EXPECT_TRUE(r.userMaps.empty()); },
         nullptr},
        {"a block short of the second map", R"(<level><maps><u0 n="a"/><u1/><u3 n="c"/></maps></level>)",
         countingBytes(userMapBytes + 100), true, 0,
         [](R r) {
             ASSERT_EQ(r.userMaps.size(), 2u) << "u3 is past the gap";
             const std::vector<uint8_t> bytes = countingBytes(userMapBytes + 100);
             EXPECT_EQ(r.userMaps.at("a"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + userMapBytes));
             std::vector<uint8_t> rest(userMapBytes, 0);
             std::copy(bytes.begin() + userMapBytes, bytes.end(), rest.begin());
             EXPECT_EQ(r.userMaps.at(""), rest) << "no name: the empty one";
         },
         "WARNING! user map block of 4196 bytes too short for user map [] at 4096: 100 of 4096 bytes read"},
        {"a block with nothing for the third map",
         R"(<level><maps><u0 n="a"/><u1 n="b"/><u2 n="a"/></maps></level>)", countingBytes(2 * userMapBytes),
         true, 0,
         [](R r) {
             ASSERT_EQ(r.userMaps.size(), 2u);
             EXPECT_EQ(r.userMaps.at("a"), std::vector<uint8_t>(userMapBytes, 0))
                 << "the later copy replaces";
         },
         "WARNING! user map block of 8192 bytes too short for user map [a] at 8192: 0 of 4096 bytes read"},
        {"gaps end the numbered lists",
         R"(<level><construct_builder><u0 v="7"/><u1 v="8"/><u3 v="9"/></construct_builder>
            <transport_storages><f0 s="3"/><f1 s="4"/><f3 s="5"/></transport_storages>
            <remove_resources><u1 v="6"/></remove_resources></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(r.construction, (std::deque<uint32_t>{7, 8}));
             EXPECT_EQ(r.freePiles, (std::vector<ObjectUID>{3, 4}));
             EXPECT_TRUE(r.removals.empty());
         },
         nullptr},
        {"repeated entries and document order",
         R"(<level><construct_builder><u2 v="7"/><u0 v="7"/><u1 v="8"/></construct_builder>
            <transport_storages><f1 s="3"/><b o="1" s="10"/><x/><b o="1" s="11"/><b o="2"/><f0 s="3"/></transport_storages>
            <remove_resources><u1 v="6"/><u0/></remove_resources></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(r.construction, (std::deque<uint32_t>{8, 7}));
             EXPECT_EQ(r.reservations, (std::vector<std::pair<ObjectUID, ObjectUID>>{{11, 1}, {0, 2}}));
             EXPECT_EQ(r.freePiles, (std::vector<ObjectUID>{3, 3}));
             EXPECT_EQ(r.removals, (std::deque<ObjectUID>{0, 6}));
         },
         nullptr},
        {"ids beyond 32 bits are skipped",
         R"(<level><construct_builder><u0 v="9999999999"/><u1 v="8"/></construct_builder>
            <transport_storages><b o="9999999999" s="1"/><b o="2" s="3"/><f0 s="4294967296"/><f1 s="4"/></transport_storages>
            <remove_resources><u0 v="5"/><u1 v="4294967299"/></remove_resources></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(r.construction, (std::deque<uint32_t>{8}));
             EXPECT_EQ(r.reservations, (std::vector<std::pair<ObjectUID, ObjectUID>>{{3, 2}}));
             EXPECT_EQ(r.freePiles, (std::vector<ObjectUID>{4}));
             EXPECT_EQ(r.removals, (std::deque<ObjectUID>{5}));
         },
         "WARNING! bad id [9999999999] in save entry [construct_builder/u0]: skipped"},
        {"limit values",
         R"(<level><limits><limit n="food"/><limit n="tools" v="-5"/><limit n="wood" v="4294967295"/>
            <limit n="clay" v="4"/><limit n="clay" v="9"/><limit v="2"/></limits></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(
                 r.limits,
                 (std::map<std::string, uint32_t>{
                     {"", 2}, {"clay", 9}, {"food", 0}, {"stone", 30}, {"tools", 0}, {"wood", 4294967295u}}));
             EXPECT_EQ(static_cast<int32_t>(r.limits.at("wood")), -1);
         },
         nullptr},
        {"technology names",
         R"(<level><tech><t n="pick"/><t/><t n=""/><t n="pick"/><t n="lore"/><t n="plough"/></tech></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(r.technologies, (std::set<std::string>{"lore", "pick", "plough"}));
             EXPECT_EQ(r.bonuses, (std::array<float, 6>{1.0f, 1.25f, 1.0f, 3.0f, 1.0f, 0.5f}));
         },
         nullptr},
        {"blocked resources",
         R"(<level><res_blocked><res n="bread"/><res/><res n="iron"/></res_blocked></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(r.blocked, (std::map<std::string, bool>{{"", true}, {"bread", true}, {"iron", true}}));
         },
         nullptr},
        {"ability states",
         R"(<level><abilities><a n="aim"/><a n="heal" t="40" s="Yes"/><a n="gone" t="5" s="false"/>
            <a n="heal" t="70" s=""/></abilities></level>)",
         {},
         false,
         0,
         [](R r) {
             EXPECT_EQ(r.abilities, (std::vector<AbilityState>{{"heal", false, 70}, {"aim", false, 0}}));
         },
         "Unknown ability in save [gone]"},
        {"pile entries",
         R"(<level><resourcesOut><r><gO x="10" y="10" u="5000"/><strg><r n="stone" c="2"/><q n="bread" c="4"/>
            <r n="stone" c="5"/></strg></r><q/><r><gO x="11" y="10" u="5001"/><strg><r n="bread" c="-3"/></strg></r>
            <r><gO x="12" y="10" u="5002"/><strg><r n="bread" c="99999999999"/></strg></r></resourcesOut></level>)",
         {},
         false,
         0,
         [](R r) {
             ASSERT_EQ(r.piles.size(), 3u);
             EXPECT_EQ(std::get<4>(r.piles[0]), (ResourceList{{"stone", 5}}));
             EXPECT_EQ(std::get<4>(r.piles[1]), (ResourceList{{"bread", 0}})) << "a negative amount is 0";
             EXPECT_EQ(std::get<4>(r.piles[2]), (ResourceList{{"bread", 4294967295u}}));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshMap();
        info().categoryLimits = {{"stone", 30}};
        info().blockedResources.clear();
        openLogFile();
        blocks = testsupport::SavedBlocks();
        if (c.served)
            blocks.blocks[KEY_DATA_USER_MAP] = c.userMapBlock;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(c.xml));
        EXPECT_EQ(loadSteps(document.child("level")), c.code);
        EXPECT_EQ(blocks.asked.size(), c.served || c.code != 0 ? 1u : 0u);
        c.check(record());
        if (c.logged) {
            EXPECT_TRUE(testsupport::logHas(c.logged)) << c.logged;
        }
    }
}

// A site loaded before the removal queue queues the sources on it again: a saved entry of one
// of them was queued a second time, and each save and load after added another.
TEST_F(LevelQueueLoadTest, aSourceQueuedBeforeTheQueueLoadsIsQueuedOnce) {
    freshMap();
    ASSERT_TRUE(map().addResourceToRemove(5, false));
    map().workedResources.push_back(8);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        R"(<level><remove_resources><u0 v="6"/><u1 v="5"/><u2 v="8"/><u3 v="7"/></remove_resources></level>)"));
    map().loadResourceRemovals(document.child("level"));
    EXPECT_EQ(map().resourcesToRemove, (std::deque<ObjectUID>{5, 6, 7}));
    map().workedResources.clear();
}

// A numbered list as long as a level can hold ("u0" to "u999999") is read in one pass: looked
// up name by name, or queued id by id, a crafted save kept the loading screen for hours.
TEST_F(LevelQueueLoadTest, numberedListsAsLongAsALevelHoldsLoadInOnePass) {
    constexpr uint32_t count = 1000000;
    const struct {
        const char* section;
        char letter;
        const char* attribute;
        std::function<std::vector<ObjectUID>(const pugi::xml_node&)> load;
    } lists[] = {
        {"construct_builder", 'u', "v",
         [](const pugi::xml_node& level) {
             map().loadConstructionQueue(level);
             const std::deque<uint32_t> queue = map().getConstructionQueue();
             return std::vector<ObjectUID>(queue.begin(), queue.end());
         }},
        {"transport_storages", 'f', "s",
         [](const pugi::xml_node& level) {
             map().loadTransportStorages(level);
             return map().freeResourceOuts;
         }},
        {"remove_resources", 'u', "v",
         [](const pugi::xml_node& level) {
             map().loadResourceRemovals(level);
             return std::vector<ObjectUID>(map().resourcesToRemove.begin(), map().resourcesToRemove.end());
         }},
        {"maps", 'u', "n",
         [](const pugi::xml_node& level) {
             const uint32_t units = GameMap::loadProgressTotal(level, 10) - 700;
             return std::vector<ObjectUID>(units / 20, 0);
         }},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.section);
        freshMap();
        pugi::xml_document document;
        pugi::xml_node section = document.append_child(list.section);
        // Listed back to front, with one name repeated and one skipped past the end.
        for (uint32_t i = count; i-- > 0;)
            section.append_child((list.letter + std::to_string(i)).c_str()).append_attribute(list.attribute) = i + 1;
        section.append_child((list.letter + std::to_string(count / 2)).c_str()).append_attribute(list.attribute) = 7;
        section.append_child((list.letter + std::to_string(count + 1)).c_str()).append_attribute(list.attribute) = 9;
        const std::vector<ObjectUID> loaded = list.load(document);
        ASSERT_EQ(loaded.size(), count);
        if (std::string(list.section) == "maps")
            continue;
        EXPECT_EQ(loaded.front(), 1u);
        EXPECT_EQ(loaded[count / 2], count / 2 + 1) << "the first of a name counts";
        EXPECT_EQ(loaded.back(), count);
    }
}

} // namespace levelqueueload_test
