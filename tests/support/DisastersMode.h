// Whether disasters may start, set for a test's life; the mode it found comes back at its end.
#pragma once

#include <game/config/StartGameInfo.h>
#include <game/world/Game.h>

namespace testsupport {

class DisastersMode {
public:
    explicit DisastersMode(bool active) : saved_(info().disastersModeActive) { info().disastersModeActive = active; }
    ~DisastersMode() { info().disastersModeActive = saved_; }
    DisastersMode(const DisastersMode&) = delete;
    DisastersMode& operator=(const DisastersMode&) = delete;

private:
    static QNL::StartGameInfo& info() { return QNL::Game::instance().getGameInfo().startGameInfo; }

    bool saved_;
};

} // namespace testsupport
