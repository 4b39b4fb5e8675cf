#include "game/ui/HudWindow.h"

#include <CEGUI/Window.h>

namespace QNL {

HudWindow::~HudWindow() {
    for (CEGUI::Event::Connection& connection : connections_)
        connection->disconnect();
    connections_.clear();
}

void HudWindow::connectSubscriber(CEGUI::Window* window, const CEGUI::String& event,
                                  const CEGUI::Event::Subscriber& subscriber) {
    addConnection(window->subscribeEvent(event, subscriber));
}

} // namespace QNL
