// A settlement saved while a mod's resource kind is configured and loaded after the mod is gone.
#pragma once

#include "tests/game/save/LevelLoadTestSupport.h"
#include "tests/support/NewGameTestSupport.h"

#include <engine/core/Log.h>
#include <game/config/GameConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/save/AsyncSave.h>
#include <game/save/SaveFileHeader.h>
#include <game/world/Game.h>

#include <gtest/gtest.h>

#include <string>

namespace levelloadsavetest {

// The shipped settlement started, with the writer linked and no disasters (the loaded game draws
// no weather of the scripts'), and the kind made from the configured bread.
inline void startSettlementWithModKind(const std::string& kind) {
    testsupport::useShippedSettlement();
    linkWriter();
    ASSERT_TRUE(testsupport::createLevelServed());
    QNL::Game::instance().getGameInfo().startGameInfo.disastersModeActive = false;
    QNL::ResourceCfgs* kinds = QNL::GameConfig::getInstance()->resourceCfgs;
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->count("bread"), 1u);
    QNL::ResourceConfig made = kinds->at("bread");
    made.name = kind;
    (*kinds)[kind] = made;
}

// The running map saved as save/<name>.lvl and released, the kind taken out of the
// configuration, and the save loaded on a fresh log.
inline void saveAndLoadWithoutKind(const std::string& name, const std::string& kind) {
    {
        QNL::AsyncSave job(name);
        ASSERT_TRUE(job.succeeded());
        job.execute();
        ASSERT_TRUE(job.succeeded());
    }
    QNL::GameMap::getInstance()->releaseMap();
    QNL::GameConfig::getInstance()->resourceCfgs->erase(kind);
    QNL::openLogFile();
    SaveFileHeader header{};
    header.init();
    const std::string path = "save//" + name + ".lvl";
    ASSERT_TRUE(loadServed(std::wstring(path.begin(), path.end()), &header));
    ASSERT_EQ(QNL::GameConfig::getInstance()->resourceCfgs->count(kind), 0u);
}

} // namespace levelloadsavetest
