// The in-game windows. (The least that the main window needs: the quit question and the
// re-layout on a new size; the windows themselves come with the HUD.)
#pragma once

namespace QNL {

class WindowManager {
public:
    static WindowManager* getInstance();
    // Opens the quit question "@confirm_quit@" and answers true, or false while it is
    // already waiting for an answer.
    bool confirmQuit();
    // Places the help frames again and keeps the windows inside the root window.
    void onResize();

    bool confirmationOpen = false;
    int resizeCount = 0;
};

} // namespace QNL
