// The GUI manager: starts the GUI library with its scheme, owns the root window and its nine
// layers, forwards input to the GUI context and keeps the mouse cursor image.
#pragma once

#include "engine/gui/GUIResourceProvider.h"

#include <CEGUI/InputEvent.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace CEGUI {
class Window;
class Renderer;
class GUIContext;
} // namespace CEGUI

namespace GUI {

class Manager {
public:
    static Manager* getInstance();

    // Creates the renderer, starts the GUI library (log "CEGUI.log"), loads "GUI/bkm.scheme",
    // makes the root window, the layers and the screen quad and hides the cursor. False when
    // the renderer cannot be made; then nothing else is done.
    bool init();
    // Uses a root window made elsewhere (a GUI library that the caller started).
    void init(CEGUI::Window* root) { root_ = root; }
    CEGUI::Window* getRootWindow() const { return root_; }
    // The window of a layer; logs and gives null for an unknown name.
    CEGUI::Window* getLayer(const std::string& name);
    // The layer names in creation order (bottom first).
    static const std::vector<std::string>& layerNames();
    // The full-screen image window, null before init.
    CEGUI::Window* getScreenQuad() const { return screenQuad_; }

    // A non-empty name becomes the cursor image and shows the cursor; an empty one hides it.
    void setDefaultCursor(const std::string& imageName);
    // The named cursor image, or the default one for an empty name.
    void setCursor(const std::string& imageName);
    const std::string& getDefaultCursor() const { return defaultCursor_; }

    // The GUI renderer; null until the GUI library runs. Every injection below does nothing
    // without it.
    CEGUI::Renderer* getRenderer() const { return renderer_; }
    void setRenderer(CEGUI::Renderer* renderer) { renderer_ = renderer; }
    // The GUI context in use (the library's default context).
    CEGUI::GUIContext* getGuiContext() const;
    void injectKey(bool down, unsigned int scanCode);
    // The cursor at (x, y) view pixels: the context gets them divided by the effective scale.
    void injectMousePosition(float x, float y);
    void injectMouseButton(bool down, CEGUI::MouseButton button);
    void injectMouseWheel(float delta);
    // The scale in use: the smaller of view height / 500 and the user's scale; 1 before the
    // first size.
    float getEffectiveScale() const;
    void injectCutRequest();
    void injectPasteRequest();
    // Gives the root window the new display size.
    void resize(int width, int height);
    // The user's GUI scale; laid out again at once when the GUI runs.
    void setScale(float scale);
    float getScale() const { return scale_; }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

    // Queues an imageset file for loading; a path already queued is not added again.
    void queueImageset(const std::string& path);
    // Loads every queued imageset (when the GUI library runs) and empties the queue.
    void checkImagesetsToLoad();
    std::vector<std::string> queuedImagesets();

private:
    void createLayer(const std::string& name);

    QNL::GUIResourceProvider resourceProvider_;
    CEGUI::Window* root_ = nullptr;
    CEGUI::Window* screenRoot_ = nullptr;
    CEGUI::Window* screenQuad_ = nullptr;
    CEGUI::Renderer* renderer_ = nullptr;
    std::vector<std::pair<std::string, CEGUI::Window*>> layers_;
    std::string defaultCursor_;
    float scale_ = 1.0f;
    int width_ = 0;
    int height_ = 0;
    std::mutex imagesetLock_;
    std::vector<std::string> imagesetsToLoad_;
};

} // namespace GUI
