#include "engine/gui/Room.h"

#include <CEGUI/BasicImage.h>
#include <CEGUI/FontManager.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/Rect.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/Size.h>
#include <CEGUI/System.h>
#include <CEGUI/TextureTarget.h>
#include <CEGUI/Window.h>
#include <CEGUI/widgets/Tooltip.h>

namespace GUI {

const char* const Room::imageName = "GameImagesGroup/AllGUI";

Room::Room(CEGUI::System& system, CEGUI::Window* root) : system_(system) {
    target_ = system_.getRenderer()->createTextureTarget();
    context_ = &system_.createGUIContext(*target_);
    context_->setRootWindow(root);
    context_->setDefaultTooltipType("GameSkin1/Tooltip");
    context_->setDefaultFont(&CEGUI::FontManager::getSingleton().get("DejaVuSans-8"));
    context_->getMouseCursor().hide();
    if (CEGUI::Tooltip* tooltip = context_->getDefaultTooltipObject()) {
        tooltip->setHoverTime(0.3f);
        tooltip->setDisplayTime(6.0f);
    }
    image_ = static_cast<CEGUI::BasicImage*>(&CEGUI::ImageManager::getSingleton().create("BasicImage", imageName));
    image_->setAutoScaled(CEGUI::ASM_Disabled);
    image_->setTexture(&target_->getTexture());
}

void Room::resize(float width, float height) {
    if (width == width_ && height == height_)
        return;
    if (CEGUI::Window* root = context_->getRootWindow())
        root->setSize(CEGUI::USize(CEGUI::UDim(0.0f, width), CEGUI::UDim(0.0f, height)));
    target_->declareRenderSize(CEGUI::Sizef(width, height));
    // A target that keeps a larger texture keeps its larger area too, and the context takes
    // that area for its screen: tooltips near the right or bottom edge would not turn back.
    const CEGUI::Rectf& area = target_->getArea();
    if (area.getWidth() != width || area.getHeight() != height)
        target_->setArea(CEGUI::Rectf(area.getPosition(), CEGUI::Sizef(width, height)));
    image_->setArea(CEGUI::Rectf(0.0f, 0.0f, width, height));
    width_ = width;
    height_ = height;
}

void Room::draw() {
    target_->clear();
    context_->draw();
}

} // namespace GUI
