// The off-screen GUI: a GUI context that draws every layer and game window into a texture
// target at the virtual size, and the image "GameImagesGroup/AllGUI" that shows the used part
// of that texture (the screen quad stretches it over the view). Its context receives all of
// the GUI's input. Made once by the GUI manager and never destroyed. Main thread only.
#pragma once

namespace CEGUI {
class BasicImage;
class GUIContext;
class System;
class TextureTarget;
class Window;
} // namespace CEGUI

namespace GUI {

class Room {
public:
    // The image name the screen quad shows.
    static const char* const imageName;

    Room(CEGUI::System& system, CEGUI::Window* root);
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // The virtual size: the root window, the target's render size and the image's area.
    // Nothing when the size is the one applied last.
    void resize(float width, float height);
    // Clears the target and draws the context into it.
    void draw();

    CEGUI::GUIContext& getContext() const { return *context_; }
    CEGUI::TextureTarget& getTarget() const { return *target_; }
    CEGUI::BasicImage& getImage() const { return *image_; }
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }

private:
    CEGUI::System& system_;
    float width_ = 0.0f;
    float height_ = 0.0f;
    CEGUI::GUIContext* context_ = nullptr;
    CEGUI::TextureTarget* target_ = nullptr;
    CEGUI::BasicImage* image_ = nullptr;
};

} // namespace GUI
