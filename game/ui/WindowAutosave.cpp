#include "game/ui/WindowAutosave.h"

#include "game/config/LanguageManager.h"

#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Affector.h>
#include <CEGUI/Animation.h>
#include <CEGUI/AnimationInstance.h>
#include <CEGUI/AnimationManager.h>
#include <CEGUI/Exceptions.h>
#include <CEGUI/KeyFrame.h>
#include <CEGUI/Window.h>

namespace QNL {

WindowAutosave::WindowAutosave() : WindowGame("GUI/layouts/Autosave.layout", "instruction") {
    title_ = root_->getChild("Title");
    CEGUI::Window* icon = root_->getChild("ProgressIcon");
    if (!title_ || !icon)
        throw CEGUI::UnknownObjectException("Autosave.layout needs Title and ProgressIcon");
    spinAnimation_ = GUI::Manager::getInstance()->createAnimation(1.0f, CEGUI::Animation::RM_Loop);
    CEGUI::Affector* turn = spinAnimation_->createAffector("Rotation", "Vector3f");
    turn->setApplicationMethod(CEGUI::Affector::AM_Absolute);
    turn->createKeyFrame(0.0f, "x:0 y:0 z:0");
    turn->createKeyFrame(1.0f, "x:0 y:360 z:0");
    spin_ = CEGUI::AnimationManager::getSingleton().instantiateAnimation(spinAnimation_);
    icon->setUsingAutoRenderingSurface(true);
    spin_->setTargetWindow(icon);
}

WindowAutosave::~WindowAutosave() {
    if (CEGUI::AnimationManager* animations = CEGUI::AnimationManager::getSingletonPtr()) {
        if (spin_) {
            spin_->stop();
            animations->destroyAnimationInstance(spin_);
        }
        if (spinAnimation_)
            animations->destroyAnimation(spinAnimation_);
    }
}

void WindowAutosave::show(bool autosave) {
    const std::wstring title = LanguageManager::getInstance()->localize(autosave ? L"@autosave@" : L"@save@");
    title_->setText(reinterpret_cast<const CEGUI::utf8*>(wideToUtf8(title).c_str()));
    root_->show();
    spin_->start();
}

void WindowAutosave::hide() {
    root_->hide();
    spin_->stop();
}

} // namespace QNL
