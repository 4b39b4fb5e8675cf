// The edit boxes' validator: the validation string as a Perl regular expression over the
// text's code points. A text the expression matches whole is valid; one that could still grow
// into a match is partial (typing on is allowed); anything else is invalid. An empty string
// validates every text; an expression that does not compile logs its error once and validates
// every text, so the box stays usable.
#pragma once

#include <CEGUI/RegexMatcher.h>
#include <CEGUI/String.h>

#include <boost/regex.hpp>

namespace GUI {

class PatternMatcher : public CEGUI::RegexMatcher {
public:
    void setRegexString(const CEGUI::String& regex) override;
    const CEGUI::String& getRegexString() const override { return text_; }
    MatchState getMatchStateOfString(const CEGUI::String& str) const override;

private:
    CEGUI::String text_;
    boost::wregex expression_;
    bool usable_ = false;
};

} // namespace GUI
