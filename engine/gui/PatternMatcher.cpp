#include "engine/gui/PatternMatcher.h"

#include "engine/core/Log.h"

#include <string>

namespace GUI {

namespace {

// The text's code points (wchar_t holds one on this platform).
std::wstring wide(const CEGUI::String& text) {
    std::wstring out;
    out.reserve(text.size());
    for (const CEGUI::utf32 point : text)
        out.push_back(static_cast<wchar_t>(point));
    return out;
}

} // namespace

void PatternMatcher::setRegexString(const CEGUI::String& regex) {
    if (regex == text_ && (usable_ || regex.empty()))
        return;
    text_ = regex;
    usable_ = false;
    if (regex.empty())
        return;
    try {
        expression_.assign(wide(regex), boost::regex::perl);
        usable_ = true;
    } catch (const boost::regex_error& error) {
        QLOG(2) << "Edit box validation string [" << regex.c_str() << "] is not a regular expression: " << error.what();
    }
}

CEGUI::RegexMatcher::MatchState PatternMatcher::getMatchStateOfString(const CEGUI::String& str) const {
    if (!usable_)
        return MS_VALID;
    const std::wstring text = wide(str);
    boost::wsmatch found;
    try {
        if (!boost::regex_match(text, found, expression_, boost::match_default | boost::match_partial))
            return MS_INVALID;
    } catch (const std::runtime_error&) {
        // An expression too complex for this text: the text is not refused for it.
        return MS_VALID;
    }
    return found[0].matched ? MS_VALID : MS_PARTIAL;
}

} // namespace GUI
