// The parser of markup in every window's text ("[font='...']", "[colour='...']", ...), set as
// the GUI library's default. Text from outside the game (a save's names, a typed city name,
// script messages, mods' texts) reaches many windows, and a font, image or window that the
// GUI lacks would throw out of the library when the text is parsed or drawn. This parser
// skips such a tag and hands every other tag to the library's own handlers:
// - font and image: only a name the font / image manager has defined;
// - window: always skipped (it would place any window, found by its path, into the text;
//   the game's own texts do not use it);
// - a tag that is not of the form "name = 'value'", or has an empty value: skipped.
// Skipped tags are noted in the GUI library's log, as the library notes tags it ignores.
//
// Threads: the main thread (GUI work).
#pragma once

#include <CEGUI/BasicRenderedStringParser.h>
#include <CEGUI/String.h>

namespace CEGUI {
class RenderedString;
} // namespace CEGUI

namespace GUI {

class MarkupFilterParser : public CEGUI::BasicRenderedStringParser {
protected:
    void processControlString(CEGUI::RenderedString& rs, const CEGUI::String& ctrl_str) override;
};

} // namespace GUI
