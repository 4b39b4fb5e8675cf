#include "engine/gui/MarkupFilterParser.h"

#include <CEGUI/FontManager.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/Logger.h>
#include <CEGUI/RenderedString.h>

namespace GUI {

namespace {

void skipSpaces(const CEGUI::String& text, size_t& at) {
    while (at < text.length() && text[at] == ' ')
        ++at;
}

void logIgnored(const CEGUI::String& ctrl_str, const char* why) {
    if (CEGUI::Logger* logger = CEGUI::Logger::getSingletonPtr())
        logger->logEvent("MarkupFilterParser: " + CEGUI::String(why) + " in control string '" + ctrl_str +
                             "'.  Ignoring!",
                         CEGUI::Warnings);
}

} // namespace

void MarkupFilterParser::processControlString(CEGUI::RenderedString& rs, const CEGUI::String& ctrl_str) {
    // The form the library reads: spaces, a name up to a space or "=", spaces, "=", spaces, a
    // quote, then the value up to the next quote or the end.
    size_t at = 0;
    skipSpaces(ctrl_str, at);
    const size_t nameStart = at;
    while (at < ctrl_str.length() && ctrl_str[at] != ' ' && ctrl_str[at] != '=')
        ++at;
    const CEGUI::String name = ctrl_str.substr(nameStart, at - nameStart);
    skipSpaces(ctrl_str, at);
    if (name.empty() || at >= ctrl_str.length() || ctrl_str[at] != '=')
        return logIgnored(ctrl_str, "no name = value");
    ++at;
    skipSpaces(ctrl_str, at);
    if (at >= ctrl_str.length() || ctrl_str[at] != '\'')
        return logIgnored(ctrl_str, "no quoted value");
    ++at;
    const size_t valueEnd = ctrl_str.find('\'', at);
    const CEGUI::String value =
        ctrl_str.substr(at, valueEnd == CEGUI::String::npos ? CEGUI::String::npos : valueEnd - at);
    if (value.empty())
        return logIgnored(ctrl_str, "an empty value");

    if (name == FontTagName && !CEGUI::FontManager::getSingleton().isDefined(value))
        return logIgnored(ctrl_str, "an unknown font");
    if (name == ImageTagName && !CEGUI::ImageManager::getSingleton().isDefined(value))
        return logIgnored(ctrl_str, "an unknown image");
    if (name == WindowTagName)
        return logIgnored(ctrl_str, "a window tag");

    const TagHandlerMap::const_iterator handler = d_tagHandlers.find(name);
    if (handler == d_tagHandlers.end())
        return logIgnored(ctrl_str, "an unknown tag");
    (this->*(handler->second))(rs, value);
}

} // namespace GUI
