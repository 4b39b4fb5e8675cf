// One row of an item list (browse-workshop and installed-mods windows): a window tree from a
// layout that shows an item's title, description, preview and version warning, with the
// buttons its owner wires. The root window bears the item's folder name.
//
// The owner places the root window in its container and, before deleting the view, detaches
// and destroys that window; it cancels the image cache's pending requests before it
// destroys views, since a preview answer refers to its view.
//
// Threads: the main thread only.
#pragma once

#include "game/store/WorkshopItem.h"

#include <string>

namespace CEGUI {
class EventArgs;
class ToggleButton;
class Window;
} // namespace CEGUI

namespace QNL {

class WorkshopItemView {
public:
    WorkshopItemView(const WorkshopItem& record, const std::string& layout);

    // Rewrites every widget from `item`, then reloads the preview.
    void refreshContent();
    void loadPreviewImage();
    bool onActiveClicked(const CEGUI::EventArgs& args);

    CEGUI::Window* rootWindow = nullptr;
    CEGUI::Window* titleLabel = nullptr;
    CEGUI::Window* warningImage = nullptr;
    CEGUI::Window* descriptionLabel = nullptr;
    CEGUI::Window* previewImage = nullptr;
    CEGUI::Window* subscribeButton = nullptr;
    CEGUI::Window* unsubscribeButton = nullptr;
    CEGUI::Window* downButton = nullptr;
    CEGUI::Window* upButton = nullptr;
    CEGUI::Window* optionsButton = nullptr;
    CEGUI::ToggleButton* activeCheckbox = nullptr;
    WorkshopItem item;
};

} // namespace QNL
