// Text from outside the game shown by the GUI: a workshop item's texts and tags, a mod's
// names and values, a save's mod ids. The GUI reads markup in text ("[font='...']",
// "[image='...']"), and a name it lacks throws when the text is drawn, so such text is shown
// as it is: in windows whose text parsing is off, or, in a tooltip, with its markup escaped.
//
// Threads: the main thread (GUI work).
#pragma once

#include <CEGUI/String.h>

#include <string>

namespace CEGUI {
class Window;
} // namespace CEGUI

namespace QNL {

// The text with every "[" escaped, so that the GUI shows it as it is.
CEGUI::String escapeGuiMarkup(const CEGUI::String& text);
std::string escapeGuiMarkup(const std::string& text);

// Shows outside text in the window as it is: the window's text parsing goes off.
void setPlainText(CEGUI::Window* window, const CEGUI::String& text);

} // namespace QNL
