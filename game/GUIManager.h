// The GUI manager. (The least that the script host needs: the root window and the layers.)
#pragma once

#include <string>

namespace CEGUI {
class Window;
}

namespace GUI {

class Manager {
public:
    static Manager* getInstance();
    // Sets up the GUI library and its root window.
    void init(CEGUI::Window* root) { root_ = root; }
    CEGUI::Window* getRootWindow() const { return root_; }
    // The window of a layer; logs and gives null for an unknown name.
    CEGUI::Window* getLayer(const std::string& name);

private:
    CEGUI::Window* root_ = nullptr;
};

} // namespace GUI
