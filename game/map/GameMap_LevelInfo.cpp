// The level summary in the log and the forwarding of game events to the script.
#include "game/map/GameMap.h"

#include "game/app/Brackenmoor.h"
#include "game/frame/EventSystem.h"
#include "game/store/StoreStatistics.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/config/GameInfo.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Log.h>
#include <engine/render/RenderView.h>

namespace QNL {

namespace {

// The summary's source and its first line number; its lines follow in order.
constexpr const char* levelInfoSource = "GameMap";
constexpr int levelInfoFirstLine = 107;

bool fullscreenState() {
    return renderView && renderView->isFullscreen();
}

} // namespace

void GameMap::printLevelInfo() const {
    // The summary's lines have level 0.
    if (getLogLevel() != 0)
        return;
    const auto text = [](const auto&... parts) {
        LogStream out;
        (out << ... << parts);
        return out.raw().str();
    };
    const GameInfo& info = Game::instance().getGameInfo();
    const auto sources = [](const std::unique_ptr<ResourceGridBase>& grid) {
        return grid ? grid->getResources().size() : size_t{0};
    };
    const std::string lines[] = {
        "LEVEL INFO:",
        text("\tfullscreen mode: ", fullscreenState() ? 1 : 0),
        text("\tlevel uid: ", getMasterUid()),
        text("\tdisasters: ", info.startGameInfo.disastersModeActive ? 1 : 0),
        text("\tyear: ", GameTime::getInstance()->getYear()),
        text("\tcitizens: ", citizens_.size(), ", strangers: ", strangers_.size()),
        text("\tanimals: ", animals_.size(), ", wild animals: ", wildAnimals_.size()),
        text("\tbuildings: ", buildings_.size(), ", roads: ", roads_.size()),
        text("\tgrowing resources: ", resourcesGrowingSmall_.size(), ", small resources: ", sources(smallResourceGrid),
             ", big resources: ", sources(bigResourceGrid))};
    int line = levelInfoFirstLine;
    for (const std::string& message : lines) {
        if (getLogLevel() != 0)
            return;
        LogLine(levelInfoSource, line++).stream() << message;
    }
}

void GameMap::setLuaListeners(int kind, bool on) {
    if (kind < 0 || static_cast<size_t>(kind) >= luaEventListeners_.size())
        return;
    luaEventListeners_.set(static_cast<size_t>(kind), on);
}

bool GameMap::isLuaListener(int kind) const {
    return kind >= 0 && static_cast<size_t>(kind) < luaEventListeners_.size() &&
           luaEventListeners_.test(static_cast<size_t>(kind));
}

void GameMap::forwardEventToLua(const GameEvent& event) {
    if (isLuaListener(event.id)) {
        LuaMutexGuard lock(*this);
        luaCallGlobal("onEvent", event.id, event.text, static_cast<unsigned>(event.uid));
    }
    StoreStatistics::getInstance()->onGameEvent(event);
}

} // namespace QNL
