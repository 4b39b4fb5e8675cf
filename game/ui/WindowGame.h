// The base of the game's windows made from a layout: a game window (`GUI::Window`) loaded
// hidden into a GUI layer and destroyed with the object. The owner deletes it; these windows
// are not listed with the GUI manager.
#pragma once

#include <engine/gui/Window.h>
#include <plat/d3dx.h>

#include <cstdint>
#include <string>

namespace CEGUI {
class EventArgs;
class String;
class Window;
} // namespace CEGUI

namespace QNL {

class WindowGame : public GUI::Window {
public:
    // Loads the layout file ("GUI/layouts/...") into the layer, hidden; with uniqueName the
    // root's name gets the window's address, so that several can share a layer.
    WindowGame(const std::string& layout, const std::string& layer, bool uniqueName = false);
    ~WindowGame() override;

    CEGUI::Window* getRoot() const { return root_; }
    // The id of the object the window shows; 0 for a window that shows none.
    virtual uint32_t getObjectUID() const { return 0; }
    // Re-reads what the window shows after the stored resources were counted again.
    virtual void refresh() {}

    // Translates the texts of the window tree.
    void init() override;
    // The root window's text, translated.
    virtual void setTitle(const std::wstring& text);
    // Sets the root's "TitleIcon" image where its look has one.
    void setTitleIcon(const std::string& image);
    // Makes the root visible, active, modal and always on top; the window that was modal
    // before becomes modal again when this one hides (if it is still visible).
    void show();

    // Sets the window's horizontal centre and bottom edge on the screen point of a world
    // point seen by the main view's camera; a point off the screen (behind the camera or well
    // outside the view) leaves the window shown but transparent.
    void placeAtWorldPosition(const D3DXVECTOR3& point);
    // The same for a point already in device coordinates (x, y in -1..1, depth z in 0..1).
    void placeAtDevicePoint(const D3DXVECTOR3& device);

    // The item grid of a list element of this window: the children of its "__auto_container__"
    // (nothing, 0 or null when either is missing). New items ("GameLook/InvItem") are laid out
    // by index in as many columns of the item's width as the list is wide (1000 in one row).
    void setItemCount(unsigned count, const std::string& list, bool oneRow = false);
    unsigned getItemCount(const std::string& list) const;
    CEGUI::Window* getItem(unsigned index, const std::string& list) const;
    // Writes the amount into the item's "ItemCount", 9999 and above in thousands with a "k".
    void setItemAmount(unsigned index, unsigned amount, const std::string& list);

protected:
    bool onHiddenBase(const CEGUI::EventArgs& args);
    // Activation posts game event 3 with the root's name; the "title" child takes the active
    // colour, and white again when the window is deactivated.
    virtual bool onWindowActivated(const CEGUI::EventArgs& args);
    virtual bool onWindowDeactivated(const CEGUI::EventArgs& args);
    // Left button only: clears the selection when this is the window manager's active
    // window, then closes it through the manager when it is one of the manager's open
    // windows, else hides it; always handled.
    bool onCloseClicked(const CEGUI::EventArgs& args);

    CEGUI::Window* root_ = nullptr;
    CEGUI::Window* previousActive_ = nullptr;
};

// An item's amount as its grid shows it: 9999 and above in thousands with a "k".
std::string itemAmountText(unsigned amount);

// True for a mouse event of the left button.
bool isLeftClick(const CEGUI::EventArgs& args);

// The text of an edit box as characters: the two halves of a pair (typed text comes one
// UTF-16 unit at a time) join into one, and any other unit that is no character (a pasted
// half or a value beyond the last one) becomes U+FFFD, so the text always converts to UTF-8.
std::wstring fromEditText(const CEGUI::String& text);

// Replaces every "@key@" in the texts and tooltips of the window and all its descendants by
// its translation in the current language.
void localizeWindowTree(CEGUI::Window* window);

} // namespace QNL
