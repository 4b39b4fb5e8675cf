// Audible feedback of the GUI controls and the game events of clicks and spinner changes,
// wired once on the GUI library's global event set.
#pragma once

namespace CEGUI {
class MouseEventArgs;
}

namespace QNL {

// Subscribes the sound and event handlers on the global event set. A second call would
// subscribe every handler again.
void subscribeInterfaceSounds();
// A left click on a check box or radio button plays "sounds/ui_checkbox.ogg" and posts game
// event 2 with its name; on a push button it plays "sounds/ui_button.ogg". Component windows
// of compound widgets stay silent.
void playClickSound(const CEGUI::MouseEventArgs& args);

} // namespace QNL
