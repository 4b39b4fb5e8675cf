// Abilities: the readiness notifiers, the cooldown, the event, the map's script methods run
// through the real script host, and the abilities' save node.
#include "WorldTestSupport.h"
#include "tests/support/LevelDocuments.h"

#include "tests/support/LogMessages.h"

#include <game/config/DiscoveryConfig.h>
#include <game/frame/EventSystem.h>
#include <game/world/Ability.h>
#include <game/world/GameTime.h>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace QNL;

namespace {

std::vector<GameEvent> abilityTestEvents() {
    std::deque<GameEvent> queued = EventSystem::getInstance()->takeAll();
    return std::vector<GameEvent>(queued.begin(), queued.end());
}

AbilityConfig abilityTestConfig(const char* name, const char* prepare, const char* activate, int32_t timeout) {
    AbilityConfig config;
    config.name = name;
    config.prepareScriptName = prepare;
    config.scriptFuncName = activate;
    config.timeout = timeout;
    config.radius = 7.5f;
    return config;
}

TEST(Notifiers, aStateNotifiesOncePerChange) {
    OneTimeNotifier<bool> notifier;
    std::vector<bool> seen;
    notifier.set(true);
    notifier.callback = [&seen](bool v) { seen.push_back(v); };
    notifier.set(false);
    notifier.set(true);
    notifier.set(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(Notifiers, aSpentReadinessComesBackAfterItsPeriod) {
    PeriodicNotifier notifier(10000);
    std::vector<bool> seen;
    notifier.callback = [&seen](bool v) { seen.push_back(v); };
    notifier.update(500);
    EXPECT_EQ(notifier.getElapsed(), 0u);
    ASSERT_TRUE(notifier.consume());
    EXPECT_FALSE(notifier.consume());
    for (int step = 1; step < 20; ++step)
        notifier.update(500);
    EXPECT_FALSE(notifier.getState());
    notifier.update(500);
    EXPECT_TRUE(notifier.getState());
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(notifier.consume());
    EXPECT_EQ(notifier.getElapsed(), 0u);
}

TEST(Abilities, anAbilityAnnouncesItselfOncePerReadiness) {
    abilityTestEvents();
    Ability ability("storm", "", 1000, 3.0f);
    EXPECT_FALSE(ability.prepare(D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(ability.activate(D3DXVECTOR3(1, 2, 3)));
    EXPECT_FALSE(ability.activate(D3DXVECTOR3(1, 2, 3)));
    const std::vector<GameEvent> events = abilityTestEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 18);
    EXPECT_EQ(events[0].text, "storm");
    ability.update(1000);
    EXPECT_TRUE(ability.activate(D3DXVECTOR3(1, 2, 3)));
}

class AbilityScriptTest : public ::testing::Test {
protected:
    AbilityScriptTest()
        : map(worldtest::scriptedMap("abilityCalls = '' "
                                     "function GameMap:heal(worker, target, radius, ability) "
                                     "  abilityCalls = abilityCalls .. 'heal:' .. tostring(worker) .. ',' .. target.x .. "
                                     "    ',' .. target.z .. ',' .. radius .. ',' .. tolua.type(ability) .. ';' end "
                                     "function GameMap:aim(worker, target, radius, ability) "
                                     "  abilityCalls = abilityCalls .. 'aim:' .. target.y .. ';' end")) {
        worldtest::useTestConfig();
        // The level loads ask the clock for the temperature; this script state has no climate
        // of the map's, so the weather is the clock's own, whatever an earlier case left.
        GameTime::getInstance()->scriptWeather = true;
        GameLuaMachine::getInstance()->doString("abilityCalls = ''");
        abilityTestEvents();
    }
    GameMap& map;
};

TEST_F(AbilityScriptTest, scriptMethodsOfTheMapDoTheWork) {
    AbilityScript ability(abilityTestConfig("heal", "aim", "heal", 5000));
    EXPECT_EQ(ability.getLuaClassName(), "Ability");
    EXPECT_TRUE(ability.prepare(D3DXVECTOR3(1, 2, 3)));
    EXPECT_TRUE(ability.getState());
    EXPECT_TRUE(ability.activate(D3DXVECTOR3(4, 5, 6)));
    EXPECT_FALSE(ability.activate(D3DXVECTOR3(4, 5, 6)));
    EXPECT_EQ(worldtest::scriptGlobal("abilityCalls"), "aim:2;heal:nil,4,6,7.5,Ability;");
    EXPECT_EQ(abilityTestEvents().size(), 1u);
}

TEST_F(AbilityScriptTest, anAbilityWithoutItsFunctionDoesNothing) {
    AbilityScript ability(abilityTestConfig("idle", "", "", 5000));
    EXPECT_FALSE(ability.prepare(D3DXVECTOR3(1, 2, 3)));
    EXPECT_FALSE(ability.activate(D3DXVECTOR3(1, 2, 3)));
    EXPECT_TRUE(ability.getState());
    EXPECT_EQ(worldtest::scriptGlobal("abilityCalls"), "");
    EXPECT_TRUE(abilityTestEvents().empty());
}

TEST_F(AbilityScriptTest, theMapKeepsItsAbilitiesAndTheirSaveNode) {
    static AbilityCfgs configs;
    configs = {abilityTestConfig("heal", "", "heal", 1000), abilityTestConfig("aim", "aim", "aim", 3000)};
    GameConfig::getInstance()->abilityCfgs = &configs;
    map.createAbilities();
    ASSERT_EQ(map.getAbilities().size(), 2u);
    EXPECT_EQ(map.getActiveAbility(), nullptr);
    ASSERT_TRUE(map.findAbility("aim")->activate(D3DXVECTOR3(0, 0, 0)));
    EXPECT_EQ(map.getActiveAbility(), map.findAbility("aim"));
    map.updateAbilities(1200);

    pugi::xml_document document;
    pugi::xml_node level = document.append_child("level");
    map.saveAbilities(level);
    const std::string saved = worldtest::toText(level);
    EXPECT_EQ(saved, R"(<level><abilities><a n="heal" t="0" s="true"/><a n="aim" t="1200" s="false"/></abilities></level>)");

    // A fresh set restored from the node, without notifications, writes the same node.
    map.createAbilities();
    int notified = 0;
    for (const auto& ability : map.getAbilities())
        ability->callback = [&notified](bool) { ++notified; };
    pugi::xml_node extra = level.child("abilities").append_child("a");
    extra.append_attribute("n") = "gone";
    map.loadAbilities(level);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(testsupport::logHas("Unknown ability in save [gone]"));
    level.child("abilities").remove_child(extra);
    pugi::xml_document again;
    pugi::xml_node copy = again.append_child("level");
    map.saveAbilities(copy);
    EXPECT_EQ(worldtest::toText(copy), saved);
    map.updateAbilities(1800);
    EXPECT_EQ(map.getActiveAbility(), nullptr);
    EXPECT_EQ(notified, 1);

    // The level's own attribute continues the ids of the save.
    testsupport::SavedLevel written;
    setMasterUid(4321);
    testsupport::saveLevelDocuments(map, written);
    EXPECT_EQ(written.main().attribute("master_uid").as_uint(), 4321u);
    resetMasterUid();
    testsupport::loadSavedSections(map, written);
    EXPECT_EQ(newObjectUID(), 4322u);
    written.main().remove_attribute("master_uid");
    testsupport::loadSavedSections(map, written);
    EXPECT_EQ(newObjectUID(), 16777217u);
    GameConfig::getInstance()->abilityCfgs = nullptr;
    map.createAbilities();
    // The loads made the map's ways task; the map outlives the test, so its search query goes now.
    map.getBuildingsWaysTask().clear();
}

} // namespace
