// Edit-box validation: the validation string's match states, and the shipped edit box refusing
// what its validation string does not allow while it takes what it does.
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/PatternMatcher.h>

#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/Tooltip.h>

using namespace guitest;

namespace {

using State = CEGUI::RegexMatcher::MatchState;

struct MatchCase {
    const char* pattern;
    const char* text;
    State state;
};

TEST(PatternMatcher, wholeMatchesAreValidPrefixesPartialAndTheRestInvalid) {
    const MatchCase cases[] = {
        {"-?\\d*", "", State::MS_VALID},
        {"-?\\d*", "-12", State::MS_VALID},
        {"-?\\d*", "1a", State::MS_INVALID},
        {"-?\\d*", "1-", State::MS_INVALID},
        {"\\d{3}", "12", State::MS_PARTIAL},
        {"\\d{3}", "123", State::MS_VALID},
        {"\\d{3}", "1234", State::MS_INVALID},
        {"[a-z]+@[a-z]+", "ab@", State::MS_PARTIAL},
        {"\xC3\xA4+", "\xC3\xA4\xC3\xA4", State::MS_VALID}, // a quantifier on a letter beyond ASCII
        {"\xC3\xA4+", "\xC3\xA4o", State::MS_INVALID},
        {"", "anything at all", State::MS_VALID},
        {"([", "anything at all", State::MS_VALID}, // not an expression: logged, nothing refused
    };
    for (const MatchCase& c : cases) {
        GUI::PatternMatcher matcher;
        matcher.setRegexString(reinterpret_cast<const CEGUI::utf8*>(c.pattern));
        EXPECT_EQ(matcher.getMatchStateOfString(reinterpret_cast<const CEGUI::utf8*>(c.text)), c.state)
            << c.pattern << " on " << c.text;
        EXPECT_EQ(matcher.getRegexString(), reinterpret_cast<const CEGUI::utf8*>(c.pattern));
    }
}

TEST_F(GuiTest, theShippedEditBoxTakesWhatItsValidationStringAllowsAndRefusesTheRest) {
    auto* edit = static_cast<CEGUI::Editbox*>(
        CEGUI::WindowManager::getSingleton().createWindow("GameSkin1/Editbox", "probe_editbox"));
    edit->setArea(box(0.1f, 0.1f, 0.4f, 0.2f));
    layer("main")->addChild(edit);
    // What a number spinner of the shipped skin sets on its box.
    edit->setValidationString("-?\\d*");
    edit->activate();
    for (const char typed : std::string("4x2-"))
        context().injectChar(static_cast<CEGUI::String::value_type>(typed));
    EXPECT_EQ(edit->getText(), "42");
    EXPECT_EQ(edit->getTextMatchState(), State::MS_VALID);
    edit->deactivate();
    // Destroying the box hands the context's tooltip to the root: it leaves with the box.
    CEGUI::WindowManager::getSingleton().destroyWindow(edit);
    if (CEGUI::Tooltip* tooltip = context().getDefaultTooltipObject())
        if (CEGUI::Window* parent = tooltip->getParent())
            parent->removeChild(tooltip);
}

} // namespace
