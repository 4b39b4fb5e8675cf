// The base of every game window built from a layout: one loaded GUI window, hidden in its
// layer after construction, and the event connections the derived window makes on it. The
// creator appends it to the GUI manager's window list and calls `init`; the manager calls
// `onUpdate` each in-game frame (under its lock: no `render` or `updateWindows` from there)
// and `removeWindow` ends it: `onRemove`, the connections cut, the GUI window destroyed,
// the object deleted. A wrapper deleted otherwise leaves its GUI window alive.
// Main thread only.
#pragma once

#include <CEGUI/Event.h>
#include <CEGUI/SubscriberSlot.h>

#include <string>
#include <vector>

namespace CEGUI {
class Window;
}

namespace GUI {

class Window : public CEGUI::SubscriberSlot {
public:
    // Loads the layout ("GUI/layouts/...") through the GUI manager into the layer, hidden;
    // with `uniqueName` the window's name gets its address appended. A layout the GUI library
    // cannot load (or that holds no window) throws the library's exception.
    Window(const std::string& layoutFile, bool uniqueName, const std::string& layer);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual void init() {}
    virtual void onRemove() {}
    virtual void onUpdate() {}

    // The first descendant of that name (not the window itself); logs to the GUI log and
    // gives null when there is none.
    CEGUI::Window* get(const std::string& name) const;
    CEGUI::Window* getWindow() const { return window_; }
    CEGUI::Window* getMain() const { return window_; }

    // Connections the manager cuts before it destroys the window.
    void addConnection(const CEGUI::Event::Connection& connection) { connections_.push_back(connection); }
    std::vector<CEGUI::Event::Connection>& getConnections() { return connections_; }

protected:
    CEGUI::Window* window_ = nullptr;
    std::vector<CEGUI::Event::Connection> connections_;
};

} // namespace GUI
