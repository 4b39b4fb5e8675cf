#include "engine/gui/GUIManager.h"

#include "engine/core/Log.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/RegexMatcher.h>
#include <CEGUI/RendererModules/Null/Renderer.h>
#include <CEGUI/SchemeManager.h>
#include <CEGUI/System.h>
#include <CEGUI/TplWindowFactory.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowFactoryManager.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/Editbox.h>

#include <algorithm>

namespace GUI {

namespace {

// Without regular expressions in the GUI library, edit boxes accept every text; the validation
// strings are kept for when it has them.
class AcceptingMatcher : public CEGUI::RegexMatcher {
public:
    void setRegexString(const CEGUI::String& regex) override { text_ = regex; }
    const CEGUI::String& getRegexString() const override { return text_; }
    MatchState getMatchStateOfString(const CEGUI::String&) const override { return MS_VALID; }

private:
    CEGUI::String text_;
};

// The edit box of the scheme: validates with the library's matcher when it has one.
class ValidatedEditbox : public CEGUI::Editbox {
public:
    static const CEGUI::String WidgetTypeName;
    ValidatedEditbox(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Editbox(type, name) {
        if (!d_validator)
            setValidator(&matcher_);
    }

private:
    AcceptingMatcher matcher_;
};

const CEGUI::String ValidatedEditbox::WidgetTypeName("QNL/Editbox");

} // namespace

Manager* Manager::getInstance() {
    static Manager* manager = new Manager();
    return manager;
}

const std::vector<std::string>& Manager::layerNames() {
    static const std::vector<std::string> names = {"icons",    "build_type_icons", "main",
                                                   "script",   "city_hud",         "firstlook_hud",
                                                   "game_hud", "instruction",      "menu"};
    return names;
}

bool Manager::init() {
    // The engine's own renderer is not there yet: the null renderer draws nothing but keeps
    // the whole window tree, input and layout working.
    CEGUI::Renderer* renderer = nullptr;
    try {
        renderer = &CEGUI::NullRenderer::create();
    } catch (const CEGUI::Exception&) {
        return false;
    }
    renderer_ = renderer;

    CEGUI::System::create(*renderer, &resourceProvider_, nullptr, nullptr, nullptr, "", "CEGUI.log");
    CEGUI::WindowFactoryManager& factories = CEGUI::WindowFactoryManager::getSingleton();
    if (!factories.isFactoryPresent(ValidatedEditbox::WidgetTypeName))
        factories.addFactory<CEGUI::TplWindowFactory<ValidatedEditbox>>();
    CEGUI::SchemeManager::getSingleton().createFromFile("GUI/bkm.scheme", "", CEGUI::XREA_RETURN);

    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    root_ = windows.createWindow("DefaultWindow", "root_wnd");
    layers_.clear();
    for (const std::string& name : layerNames()) {
        createLayer(name);
        if (name == "icons" || name == "build_type_icons" || name == "instruction") {
            CEGUI::Window* layer = getLayer(name);
            layer->setMouseInputPropagationEnabled(true);
            layer->setClippedByParent(false);
        }
    }

    screenRoot_ = windows.createWindow("DefaultWindow", "root_wnd");
    screenRoot_->setUsingAutoRenderingSurface(false);
    screenQuad_ = windows.createWindow("Generic/Image", "GuiScreenQuad");
    screenQuad_->setSize(CEGUI::USize(CEGUI::UDim(1.0f, 0.0f), CEGUI::UDim(1.0f, 0.0f)));
    screenQuad_->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, 0.0f), CEGUI::UDim(0.0f, 0.0f)));
    screenQuad_->setUsingAutoRenderingSurface(false);
    screenQuad_->setProperty("Image", "GameImagesGroup/AllGUI");
    screenRoot_->addChild(screenQuad_);

    // Without an off-screen room the layers live straight in the default context; the
    // screen quad waits beside them for the engine's renderer.
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    context.setRootWindow(root_);
    context.getMouseCursor().hide();
    return true;
}

void Manager::createLayer(const std::string& name) {
    CEGUI::Window* layer =
        CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GUILayer_" + name);
    root_->addChild(layer);
    layer->setMousePassThroughEnabled(true);
    layer->setZOrderingEnabled(false);
    layers_.emplace_back(name, layer);
}

CEGUI::Window* Manager::getLayer(const std::string& name) {
    for (const auto& layer : layers_)
        if (layer.first == name)
            return layer.second;
    QLOG(2) << "No layer defined with name [" << name << "]";
    return nullptr;
}

void Manager::setDefaultCursor(const std::string& imageName) {
    defaultCursor_ = imageName;
    CEGUI::GUIContext* context = getGuiContext();
    if (!context)
        return;
    if (!imageName.empty()) {
        setCursor("");
        context->getMouseCursor().show();
    } else {
        context->getMouseCursor().hide();
    }
}

void Manager::setCursor(const std::string& imageName) {
    CEGUI::GUIContext* context = getGuiContext();
    if (!context)
        return;
    const std::string& name = imageName.empty() ? defaultCursor_ : imageName;
    context->getMouseCursor().setDefaultImage(name);
    context->getMouseCursor().setImage(name);
}

CEGUI::GUIContext* Manager::getGuiContext() const {
    if (!CEGUI::System::getSingletonPtr())
        return nullptr;
    return &CEGUI::System::getSingleton().getDefaultGUIContext();
}

void Manager::injectKey(bool down, unsigned int scanCode) {
    if (!renderer_)
        return;
    const auto key = static_cast<CEGUI::Key::Scan>(scanCode);
    if (down)
        getGuiContext()->injectKeyDown(key);
    else
        getGuiContext()->injectKeyUp(key);
}

void Manager::injectMousePosition(float x, float y) {
    if (!renderer_)
        return;
    const float scale = getEffectiveScale();
    getGuiContext()->injectMousePosition(x / scale, y / scale);
}

void Manager::injectMouseButton(bool down, CEGUI::MouseButton button) {
    if (!renderer_)
        return;
    if (down)
        getGuiContext()->injectMouseButtonDown(button);
    else
        getGuiContext()->injectMouseButtonUp(button);
}

void Manager::injectMouseWheel(float delta) {
    if (renderer_)
        getGuiContext()->injectMouseWheelChange(delta);
}

float Manager::getEffectiveScale() const {
    const float inUse = std::min(static_cast<float>(height_) / 500.0f, scale_);
    return inUse > 0.0f ? inUse : 1.0f;
}

void Manager::injectCutRequest() {
    if (renderer_)
        getGuiContext()->injectCutRequest();
}

void Manager::injectPasteRequest() {
    if (renderer_)
        getGuiContext()->injectPasteRequest();
}

void Manager::resize(int width, int height) {
    if (!renderer_)
        return;
    width_ = width;
    height_ = height;
    // The display first: the root window's clipping follows the display area.
    if (width > 0 && height > 0) {
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(
            CEGUI::Sizef(static_cast<float>(width), static_cast<float>(height)));
        // The cursor may move over the whole new display.
        getGuiContext()->getMouseCursor().setConstraintArea(nullptr);
    }
    const float inUse = std::min(static_cast<float>(height) / 500.0f, scale_);
    if (root_ && inUse > 0.0f) {
        root_->setSize(CEGUI::USize(CEGUI::UDim(0.0f, static_cast<float>(width) / inUse),
                                    CEGUI::UDim(0.0f, static_cast<float>(height) / inUse)));
    }
}

void Manager::setScale(float scale) {
    scale_ = scale;
    resize(width_, height_);
}

void Manager::queueImageset(const std::string& path) {
    std::lock_guard<std::mutex> lock(imagesetLock_);
    if (std::find(imagesetsToLoad_.begin(), imagesetsToLoad_.end(), path) == imagesetsToLoad_.end())
        imagesetsToLoad_.push_back(path);
}

void Manager::checkImagesetsToLoad() {
    std::vector<std::string> paths;
    {
        std::lock_guard<std::mutex> lock(imagesetLock_);
        paths.swap(imagesetsToLoad_);
    }
    if (!CEGUI::System::getSingletonPtr())
        return;
    for (const std::string& path : paths)
        CEGUI::ImageManager::getSingleton().loadImageset(path);
}

std::vector<std::string> Manager::queuedImagesets() {
    std::lock_guard<std::mutex> lock(imagesetLock_);
    return imagesetsToLoad_;
}

} // namespace GUI
