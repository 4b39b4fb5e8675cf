// The base of the HUD windows that handle GUI events with their own members: the handlers
// they subscribe through `connect` are cut before the GUI window tree goes, so a window
// destroyed with its children calls no handler of the half-destroyed object.
#pragma once

#include "game/ui/WindowGame.h"

namespace CEGUI {
class String;
}

namespace QNL {

class HudWindow : public WindowGame {
public:
    using WindowGame::WindowGame;
    ~HudWindow() override;

protected:
    template <class Handler>
    void connect(CEGUI::Window* window, const CEGUI::String& event,
                 bool (Handler::*handler)(const CEGUI::EventArgs&)) {
        connectSubscriber(window, event, CEGUI::Event::Subscriber(handler, static_cast<Handler*>(this)));
    }

private:
    void connectSubscriber(CEGUI::Window* window, const CEGUI::String& event,
                           const CEGUI::Event::Subscriber& subscriber);
};

} // namespace QNL
