// Markup in a window's text: tags naming a font, image or window the GUI lacks, window tags
// and malformed tags are left out of the text shown; known fonts, images and colours apply.
#include "tests/support/GuiTestSupport.h"

#include <CEGUI/RenderedStringImageComponent.h>
#include <CEGUI/RenderedStringTextComponent.h>

using namespace guitest;

namespace {

// What a window shows of its text: the text parts joined, the font and colour of the last
// text part, and the number of other parts (images, windows).
struct MarkupShown {
    std::string text;
    std::string font;
    CEGUI::argb_t colour = 0;
    size_t others = 0;
};

class MarkupParts : public CEGUI::RenderedString {
public:
    explicit MarkupParts(const CEGUI::RenderedString& string) : CEGUI::RenderedString(string) {}
    MarkupShown shown() const {
        MarkupShown shown;
        for (const CEGUI::RenderedStringComponent* part : d_components) {
            const auto* text = dynamic_cast<const CEGUI::RenderedStringTextComponent*>(part);
            if (!text) {
                ++shown.others;
                continue;
            }
            shown.text += text->getText().c_str();
            shown.font = text->getFont() ? text->getFont()->getName().c_str() : "";
            shown.colour = text->getColours().d_top_left.getARGB();
        }
        return shown;
    }
};

TEST_F(GuiTest, markupNamingWhatTheGuiLacksOrMalformedIsLeftOutAndKnownMarkupApplies) {
    ASSERT_NE(CEGUI::System::getSingleton().getDefaultCustomRenderedStringParser(), nullptr);
    const CEGUI::argb_t white = 0xFFFFFFFF;
    const struct {
        const char* text;
        bool parsed;
        const char* shown;
        const char* font;
        CEGUI::argb_t colour;
        size_t others;
    } cases[] = {
        {"[font='NoSuchFont']Riverbend", true, "Riverbend", "", white, 0},
        {"[image='NoSuchSet/NoImage']Riverbend", true, "Riverbend", "", white, 0},
        {"[window='NoSuchWindow']Riverbend", true, "Riverbend", "", white, 0},
        // A window the GUI has is not pulled into the text either.
        {"[window='GUILayer_menu']Riverbend", true, "Riverbend", "", white, 0},
        {"[font='NoSuchFont'][colour='FF00FF00']Riverbend", true, "Riverbend", "", 0xFF00FF00, 0},
        {"[font='']Riverbend", true, "Riverbend", "", white, 0},
        {"[image='']Riverbend", true, "Riverbend", "", white, 0},
        {"[]Riverbend", true, "Riverbend", "", white, 0},
        {"[=]Riverbend", true, "Riverbend", "", white, 0},
        {"[font]Riverbend", true, "Riverbend", "", white, 0},
        {"[font=NoSuchFont]Riverbend", true, "Riverbend", "", white, 0},
        {"[font='NoSuchFont]Riverbend", true, "Riverbend", "", white, 0},
        {"[ font = 'NoSuchFont' ]Riverbend", true, "Riverbend", "", white, 0},
        {"[nosuchtag='1']Riverbend", true, "Riverbend", "", white, 0},
        // An unclosed tag goes with the rest of the text.
        {"Riverbend[font=", true, "Riverbend", "", white, 0},
        {"Riverbend[image='x", true, "Riverbend", "", white, 0},
        {"Riverbend[[[", true, "Riverbend", "", white, 0},
        {"Riverbend]", true, "Riverbend]", "", white, 0},
        {"\\[font='NoSuchFont']Riverbend", true, "[font='NoSuchFont']Riverbend", "", white, 0},
        // Known markup, as the game's own texts use it, applies.
        {"[font='DejaVuSans-Bold-12']Riverbend", true, "Riverbend", "DejaVuSans-Bold-12", white, 0},
        {"[font='DejaVuSans-Bold']Riverbend", true, "Riverbend", "DejaVuSans-Bold", white, 0},
        {"[ font = 'DejaVuSans-Bold' ]Riverbend", true, "Riverbend", "DejaVuSans-Bold", white, 0},
        {"[colour='FFFF0000']Riverbend", true, "Riverbend", "", 0xFFFF0000, 0},
        {"[image='GameSkin1/Mouse']Riverbend", true, "Riverbend", "", white, 1},
        {"[padding='l:1 t:2 r:3 b:4'][colour='FF0000FF']Riverbend", true, "Riverbend", "", 0xFF0000FF, 0},
        // A window whose text parsing is off shows its text as it is.
        {"[font='NoSuchFont'][colour='FFFF0000']Riverbend", false, "[font='NoSuchFont'][colour='FFFF0000']Riverbend",
         "", white, 0},
    };
    CEGUI::Window* window = addWidget("GameSkin1/StaticText", "markup_text", "main", box(0.1f, 0.1f, 0.9f, 0.3f));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window->setTextParsingEnabled(c.parsed);
        window->setText(c.text);
        MarkupShown shown;
        float width = 0.0f;
        ASSERT_NO_THROW({
            const CEGUI::RenderedString& string = window->getRenderedString();
            shown = MarkupParts(string).shown();
            width = string.getHorizontalExtent(window);
        });
        EXPECT_EQ(shown.text, c.shown);
        EXPECT_EQ(shown.font, c.font);
        EXPECT_EQ(shown.colour, c.colour);
        EXPECT_EQ(shown.others, c.others);
        EXPECT_GT(width, 0.0f);
        window->setVisible(true);
        EXPECT_NO_THROW(context().draw());
    }
    // The text is measured in the font it names: a larger font makes it wider.
    auto widthOf = [&](const char* text) {
        window->setTextParsingEnabled(true);
        window->setText(text);
        return window->getRenderedString().getHorizontalExtent(window);
    };
    EXPECT_EQ(widthOf("[font='NoSuchFont']Riverbend"), widthOf("Riverbend"));
    EXPECT_GT(widthOf("[font='DejaVuSans-Bold-12']Riverbend"), widthOf("Riverbend"));
}

} // namespace
