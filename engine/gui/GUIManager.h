// The GUI manager: the one owner of the game's use of the GUI library. It starts the library
// on the engine's Direct3D 11 renderer with "GUI/bkm.scheme", builds the root window and its
// nine layers, draws the whole GUI off-screen (the room) at a virtual size that follows the
// GUI scale and stretches that image over the view with one full-screen quad. It forwards
// mouse, keys, clipboard requests and time to the GUI in virtual pixels, keeps the game
// windows and their per-frame update, the cursor image and the imagesets that scripts queue.
//
// Threads: the main thread, except `queueImageset`, which any script thread may call.
// Locks: the manager lock is held by `render` and `updateWindows` for their whole length; the
// imageset lock guards the queue. When both are held, the manager lock is taken first.
#pragma once

#include "engine/gui/CEGUI_Trove_ResourceProvider.h"

#include <boost/thread/mutex.hpp>

#include <CEGUI/InputEvent.h>
#include <CEGUI/String.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace CEGUI {
class Animation;
class Exception;
class Logger;
class GUIContext;
class Renderer;
class Window;
} // namespace CEGUI

namespace QNL_CEGUI {
class Direct3D11Renderer;
}

namespace GUI {

class MarkupFilterParser;
class Room;
class Window;

class Manager {
public:
    // The one manager, made on the first call (no lock) and never destroyed.
    static Manager* getInstance();

    // Creates the renderer (a viewport must be bound), starts the GUI library (log
    // "CEGUI.log") with `MarkupFilterParser` as the parser of markup in every window's text,
    // loads "GUI/bkm.scheme", makes the root window, the layers, the room and
    // the screen quad and hides the default context's cursor. A GUI library exception is
    // shown in a message box and the start stops there; true in every case that returns.
    bool init();
    // Undoes init: the listed windows, the room, the GUI library and the renderer go, and a
    // later init starts afresh. Nothing before init.
    void shutdown();
    // Draws the room into its texture, then the default context (the quad) into the bound
    // render target. Nothing without a renderer.
    void render();
    // Loads the queued imagesets, then the per-frame update of every listed game window.
    void updateWindows();

    // The root window of the input context; the layers are its children.
    CEGUI::Window* getRootWindow() const { return root_; }
    // The window of a layer; logs and gives null for an unknown name.
    CEGUI::Window* getLayer(const std::string& name);
    // The layer names in creation order (bottom first).
    static const std::vector<std::string>& layerNames();
    // The full-screen image window of the default context, null before init.
    CEGUI::Window* getScreenQuad() const { return screenQuad_; }
    Room* getRoom() const { return room_; }

    // Loads a layout hidden into the "main" layer (the unique form appends the window's
    // address as eight upper-case hex digits to its name), or into the named layer. Without
    // the layers (a start stopped by a damaged scheme) the library's exception names the file.
    CEGUI::Window* loadLayout(const std::string& file);
    CEGUI::Window* loadLayoutUnique(const std::string& file);
    CEGUI::Window* loadLayoutToLayer(const std::string& file, const std::string& layer);
    CEGUI::Window* loadLayoutUniqueToLayer(const std::string& file, const std::string& layer);

    // The game windows that get the per-frame update; the creator appends, then calls init.
    void addWindow(Window* window);
    // Takes a listed window out, cuts its connections, destroys its GUI window and deletes
    // it; false when it is not listed.
    bool removeWindow(Window* window);
    const std::vector<Window*>& getWindows() const { return windows_; }

    // A new animation definition with a generated name (replay 0 once, 1 loop, 2 bounce).
    CEGUI::Animation* createAnimation(float duration, int replayMode);

    // A non-empty name becomes the cursor image and shows the cursor; an empty one hides it.
    void setDefaultCursor(const std::string& imageName);
    // The named cursor image, or the default one for an empty name.
    void setCursor(const std::string& imageName);
    void resetCursor() { setCursor(""); }
    const std::string& getDefaultCursor() const { return defaultCursor_; }
    // The input context's cursor shown or hidden; without a context nothing, and not visible.
    void setCursorVisible(bool visible);
    bool isCursorVisible() const;

    // The GUI renderer; null until init has made it. Every injection below, `render` and
    // `setViewSize` do nothing without it.
    CEGUI::Renderer* getRenderer() const { return renderer_; }
    // The input context: the room's context, or the default context without a room.
    CEGUI::GUIContext* getGUIContext() const;

    // View pixels: the position reaches the GUI divided by the scale.
    void injectMousePosition(float x, float y);
    void injectMouseButton(bool down, CEGUI::MouseButton button);
    void injectMouseWheel(float delta);
    void injectKey(bool down, unsigned int scanCode);
    // How many presses of the key the GUI was given so far (before init too): a key poll
    // tells by it whether a press came after something the GUI showed.
    uint32_t keyDownCount(unsigned int scanCode) const { return keyDowns_[scanCode & 0xFFu]; }
    void injectChar(uint32_t codePoint);
    void injectCopy();
    void injectCut();
    void injectPaste();
    // Advances the GUI library's clock and the input context's; only after init.
    void injectTimePulse(float seconds);

    // A new view size (nothing before init): display size, scale and room follow.
    void setViewSize(int width, int height);
    // The user's scale (the "GuiScale" setting x 0.01); applied at once after init.
    void setGuiScale(float scale);
    // The scale in force: the smaller of view height / 500 and the user scale.
    float getScale() const { return effectiveScale_; }
    float getUserScale() const { return userScale_; }
    // The scale a view of width x height gets from the user's scale: the smaller of height /
    // 500 and the user scale, but no smaller than what keeps the virtual GUI within one
    // texture; `previous` when that is not above 0 (a minimised view).
    static float scaleFor(int width, int height, float userScale, float previous);
    int getWidth() const { return displayWidth_; }
    int getHeight() const { return displayHeight_; }

    // Any thread: queues an imageset file; a path already queued is not added again.
    bool queueImageset(const std::string& path);
    // Loads every queued imageset and empties the queue.
    void checkImagesetsToLoad();
    std::vector<std::string> queuedImagesets();
    // Destroys the images that queued imagesets added.
    void releaseLoadedImages();
    const std::vector<CEGUI::String>& getLoadedImageNames() const { return loadedImageNames_; }
    // Loads a scheme file at once (an already loaded scheme of that name is kept).
    bool loadScheme(const std::string& path);

    // Older names of the calls above, kept for their callers.
    CEGUI::GUIContext* getGuiContext() const { return getGUIContext(); }
    void resize(int width, int height) { setViewSize(width, height); }
    void setScale(float scale) { setGuiScale(scale); }
    void injectCutRequest() { injectCut(); }
    void injectPasteRequest() { injectPaste(); }

    // For tests of the window procedure that start the GUI library themselves on another
    // renderer: the root and the renderer the injections use (the library's default context).
    void init(CEGUI::Window* root) { root_ = root; }
    void setRenderer(CEGUI::Renderer* renderer) { renderer_ = renderer; }

private:
    Manager() = default;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void createLayer(const std::string& name);
    void updateScale();
    bool loadQueuedImageset(const std::string& path);
    CEGUI::Window* placeInLayer(CEGUI::Window* window, const std::string& layer);
    // The loaded window hidden in the "main" layer; throws naming the file when there is none.
    CEGUI::Window* hideInMainLayer(CEGUI::Window* window, const std::string& file);

    boost::mutex lock_;
    CEGUI::Renderer* renderer_ = nullptr;
    std::array<uint32_t, 256> keyDowns_{};
    QNL::CEGUI_Trove_ResourceProvider resourceProvider_;
    std::string defaultCursor_;
    std::vector<std::pair<std::string, CEGUI::Window*>> layers_;
    std::vector<Window*> windows_;
    std::vector<CEGUI::String> loadedImageNames_;
    CEGUI::Window* root_ = nullptr;
    CEGUI::Window* screenRoot_ = nullptr;
    CEGUI::Window* screenQuad_ = nullptr;
    Room* room_ = nullptr;
    // The library's default parser of markup in text while the library runs.
    MarkupFilterParser* markupParser_ = nullptr;
    // The library's logger while "CEGUI.log" cannot be written; null otherwise.
    CEGUI::Logger* discardingLogger_ = nullptr;
    CEGUI::GUIContext* defaultContext_ = nullptr;
    float userScale_ = 1.0f;
    float effectiveScale_ = 1.0f;
    int displayWidth_ = 0;
    int displayHeight_ = 0;
    std::vector<std::string> imagesetsToLoad_;
    std::mutex imagesetLock_;
};

// The GUI library's exception in a message box: "Exceprion raised!" with its file,
// function, name and message.
void showCEGUIException(const CEGUI::Exception& exception);

} // namespace GUI
