// The GUI manager. (The least that the script host needs: the root window and the layers.)
#pragma once

#include <string>

namespace CEGUI {
class Window;
class Renderer;
class GUIContext;
} // namespace CEGUI

namespace GUI {

class Manager {
public:
    static Manager* getInstance();
    // Sets up the GUI library and its root window.
    void init(CEGUI::Window* root) { root_ = root; }
    CEGUI::Window* getRootWindow() const { return root_; }
    // The window of a layer; logs and gives null for an unknown name.
    CEGUI::Window* getLayer(const std::string& name);

    // The GUI renderer; null until the GUI library runs. Every injection below does nothing
    // without it.
    CEGUI::Renderer* getRenderer() const { return renderer_; }
    void setRenderer(CEGUI::Renderer* renderer) { renderer_ = renderer; }
    // The GUI context in use (the library's default context).
    CEGUI::GUIContext* getGuiContext() const;
    void injectKey(bool down, unsigned int scanCode);
    void injectCutRequest();
    void injectPasteRequest();
    // Gives the root window the new display size.
    void resize(int width, int height);
    // The user's GUI scale; laid out again at once when the GUI runs.
    void setScale(float scale);
    float getScale() const { return scale_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    CEGUI::Window* root_ = nullptr;
    CEGUI::Renderer* renderer_ = nullptr;
    float scale_ = 1.0f;
    int width_ = 0;
    int height_ = 0;
};

} // namespace GUI
