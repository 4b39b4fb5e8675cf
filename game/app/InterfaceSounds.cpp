#include "game/app/InterfaceSounds.h"

#include "game/frame/EventSystem.h"
#include "game/script/LuaGlobalFuncs.h"

#include <CEGUI/GlobalEventSet.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/PushButton.h>
#include <CEGUI/widgets/Spinner.h>
#include <CEGUI/widgets/TabControl.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <string>

namespace QNL {

namespace {

constexpr int windowClickEvent = 2;
constexpr int spinnerChangeEvent = 4;

std::string windowName(const CEGUI::EventArgs& args) {
    return static_cast<const CEGUI::WindowEventArgs&>(args).window->getName().c_str();
}

// Plays one file for any event; the library counts the event as handled.
struct PlaySound {
    const char* file;
    void operator()(const CEGUI::EventArgs&) const { playSound2D(file); }
};

// Posts a game event with the firing window's name; leaves the event unhandled.
struct PostWindowEvent {
    int id;
    bool operator()(const CEGUI::EventArgs& args) const {
        addEvent(id, windowName(args));
        return false;
    }
};

void clickSound(const CEGUI::EventArgs& args) {
    playClickSound(static_cast<const CEGUI::MouseEventArgs&>(args));
}

std::string globalName(const CEGUI::String& eventNamespace, const CEGUI::String& event) {
    return std::string(eventNamespace.c_str()) + "/" + event.c_str();
}

} // namespace

void subscribeInterfaceSounds() {
    CEGUI::GlobalEventSet& events = CEGUI::GlobalEventSet::getSingleton();
    events.subscribeEvent(globalName(CEGUI::Spinner::EventNamespace, CEGUI::Spinner::EventValueChanged),
                          CEGUI::Event::Subscriber(PostWindowEvent{spinnerChangeEvent}));
    events.subscribeEvent(
        globalName(CEGUI::TabControl::EventNamespace, CEGUI::TabControl::EventSelectionChanged),
        CEGUI::Event::Subscriber(PlaySound{"sounds/ui_tab_switch.ogg"}));
    events.subscribeEvent(globalName(CEGUI::Window::EventNamespace, CEGUI::Window::EventMouseClick),
                          CEGUI::Event::Subscriber(&clickSound));
    // Toggle buttons report their clicks as "SelectStateChanged", never as "Clicked": their
    // sound and event come from the click handlers above and below.
    events.subscribeEvent(globalName(CEGUI::Window::EventNamespace, CEGUI::Window::EventMouseClick),
                          CEGUI::Event::Subscriber(PostWindowEvent{windowClickEvent}));
    events.subscribeEvent(
        globalName(CEGUI::Combobox::EventNamespace, CEGUI::Combobox::EventDropListDisplayed),
        CEGUI::Event::Subscriber(PlaySound{"sounds/ui_cbox_open.ogg"}));
    events.subscribeEvent(globalName(CEGUI::Combobox::EventNamespace, CEGUI::Combobox::EventDropListRemoved),
                          CEGUI::Event::Subscriber(PlaySound{"sounds/ui_select.ogg"}));
    events.subscribeEvent(
        globalName(CEGUI::Combobox::EventNamespace, CEGUI::Combobox::EventListSelectionAccepted),
        CEGUI::Event::Subscriber(PlaySound{"sounds/ui_cbox_select.ogg"}));
}

void playClickSound(const CEGUI::MouseEventArgs& args) {
    if (args.button != CEGUI::LeftButton)
        return;
    CEGUI::Window* window = args.window;
    if (dynamic_cast<CEGUI::ToggleButton*>(window) && !window->isAutoWindow()) {
        playSound2D("sounds/ui_checkbox.ogg");
        addEvent(windowClickEvent, window->getName().c_str());
        return;
    }
    if (dynamic_cast<CEGUI::PushButton*>(window) && !window->isAutoWindow())
        playSound2D("sounds/ui_button.ogg");
}

} // namespace QNL
