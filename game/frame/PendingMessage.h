// The message that waits to be shown to the player in the one-button dialog: a load error
// made on a level thread waits here until a frame outside loading and creating shows it.
// Main thread (the load-error display sets it from the between-frames update).
#pragma once

#include <functional>
#include <string>

namespace QNL {

// Stores the text; while one is pending a new one is dropped.
void setPendingMessage(const std::string& text);
bool hasPendingMessage();
const std::string& getPendingMessage();

// Shows a pending message through the dialog presenter and clears it; nothing without one.
void showDialogOK();
// Shows the text to the player: by default in the window manager's one-button dialog.
extern std::function<void(const std::string& text)> dialogOKPresenter;

} // namespace QNL
