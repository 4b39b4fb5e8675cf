// A new workshop item of the player's ("GUI/layouts/NewMod.layout", layer "menu"): a content
// type (modification, map, colour correction), a title and a description; create starts the
// workshop's create operation, and its success hides this window and lists the player's items
// again in the my-workshop window. Main thread.
#pragma once

#include "game/ui/WindowGame.h"

#include <memory>

namespace CEGUI {
class Combobox;
} // namespace CEGUI

namespace QNL {

class WindowMyWorkshop;

class WindowNewMod : public WindowGame {
public:
    // owner: the my-workshop window that opens this one and outlives it.
    explicit WindowNewMod(WindowMyWorkshop* owner);
    ~WindowNewMod() override;

    // Fills the type box (Modification selected) and wires "createButton".
    void init() override;
    // The create button: checks the texts and starts the creation.
    void create();

    CEGUI::Combobox* getTypeCombobox() const { return typeCombobox; }

private:
    bool onCreateClicked(const CEGUI::EventArgs& args);

    WindowMyWorkshop* owner_;
    CEGUI::Combobox* typeCombobox = nullptr;
    // Completions that arrive after the window went away find it expired.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace QNL
