#include "engine/gui/GUIManager.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/gui/Direct3D11Renderer.h"
#include "engine/gui/DiscardingLogger.h"
#include "engine/gui/MarkupFilterParser.h"
#include "engine/gui/PatternMatcher.h"
#include "engine/gui/Room.h"
#include "engine/gui/Window.h"

#include <CEGUI/Animation.h>
#include <CEGUI/AnimationManager.h>
#include <CEGUI/Exceptions.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/Logger.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/RegexMatcher.h>
#include <CEGUI/SchemeManager.h>
#include <CEGUI/System.h>
#include <CEGUI/TplWindowFactory.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowFactoryManager.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/falagard/WidgetLookManager.h>
#include <CEGUI/widgets/Editbox.h>

#include <plat/d3d11.h>
#include <plat/win.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace GUI {

namespace {

const char* const logFile = "CEGUI.log";

// The look a look inherits from, as its XML names it; empty when it inherits none.
CEGUI::String inheritedLookName(const CEGUI::String& name) {
    const std::string text = CEGUI::WidgetLookManager::getSingleton().getWidgetLookAsString(name).c_str();
    const size_t open = text.find("<WidgetLook ");
    if (open == std::string::npos)
        return CEGUI::String();
    const std::string tag = text.substr(open, text.find('>', open) - open);
    const std::string attribute = " inherits=\"";
    const size_t start = tag.find(attribute);
    if (start == std::string::npos)
        return CEGUI::String();
    const size_t from = start + attribute.size();
    const std::string escaped = tag.substr(from, tag.find('"', from) - from);
    std::string plain;
    for (size_t i = 0; i < escaped.size(); ++i) {
        bool replaced = false;
        for (const auto& [entity, c] : {std::pair<const char*, char>{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
                                        {"&quot;", '"'}, {"&apos;", '\''}}) {
            const std::string code = entity;
            if (escaped.compare(i, code.size(), code) == 0) {
                plain.push_back(c);
                i += code.size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            plain.push_back(escaped[i]);
    }
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(plain.c_str()));
}

// A look whose chain of inherited looks comes back to it would make the library recurse
// without end on the first window of that look: such looks are logged and removed, so that
// window fails as one of a look that does not exist.
void removeLooksInheritingThemselves() {
    CEGUI::WidgetLookManager& looks = CEGUI::WidgetLookManager::getSingleton();
    std::map<CEGUI::String, CEGUI::String> parents;
    for (const auto& entry : looks.getWidgetLookPointerMap())
        parents[entry.first] = inheritedLookName(entry.first);
    std::vector<CEGUI::String> cyclic;
    for (const auto& entry : parents) {
        CEGUI::String at = entry.second;
        for (size_t step = 0; step < parents.size() && !at.empty() && at != entry.first; ++step) {
            const auto parent = parents.find(at);
            at = parent == parents.end() ? CEGUI::String() : parent->second;
        }
        if (at == entry.first)
            cyclic.push_back(entry.first);
    }
    for (const CEGUI::String& name : cyclic) {
        QLOG(2) << "WidgetLook [" << name.c_str() << "] inherits from itself!";
        looks.eraseWidgetLook(name);
    }
}

// The edit box of the scheme: validates with the library's matcher when it has one, else
// with ours.
class ValidatedEditbox : public CEGUI::Editbox {
public:
    static const CEGUI::String WidgetTypeName;
    ValidatedEditbox(const CEGUI::String& type, const CEGUI::String& name) : CEGUI::Editbox(type, name) {
        if (!d_validator)
            setValidator(&matcher_);
    }

protected:
    // Ctrl+A selects the whole text, the caret at its end, unless a handler of the key took it
    // (a hot-key row binds it and lets go of the box).
    void onKeyDown(CEGUI::KeyEventArgs& e) override {
        if (e.scancode != CEGUI::Key::A || !(e.sysKeys & CEGUI::Control) || !hasInputFocus()) {
            CEGUI::Editbox::onKeyDown(e);
            return;
        }
        fireEvent(EventKeyDown, e, EventNamespace);
        if (e.handled != 0 || !hasInputFocus())
            return;
        const size_t length = getText().length();
        setCaretIndex(length);
        setSelection(0, length);
        ++e.handled;
    }

private:
    PatternMatcher matcher_;
};

const CEGUI::String ValidatedEditbox::WidgetTypeName("QNL/Editbox");

constexpr const char* schemeFile = "GUI/bkm.scheme";
constexpr float minimumVirtualHeight = 500.0f;

// A step whose GUI library exception costs only the step: shown, then the caller goes on.
// Every other failure stops the program under the step's context.
template <class Step>
void guiStep(const QNL::SourceLocation& at, const std::string& context, Step&& step) {
    QNL::guardedStep(at, context, [&] {
        try {
            step();
        } catch (const CEGUI::GenericException& e) {
            showCEGUIException(e);
        }
    });
}

std::set<CEGUI::String> imageNames() {
    std::set<CEGUI::String> names;
    if (!CEGUI::ImageManager::getSingletonPtr())
        return names;
    for (auto it = CEGUI::ImageManager::getSingleton().getIterator(); !it.isAtEnd(); ++it)
        names.insert(it.getCurrentKey());
    return names;
}

std::string addressSuffix(const void* address) {
    char text[17];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

} // namespace

void showCEGUIException(const CEGUI::Exception& exception) {
    const std::string text = std::string("Exceprion raised!\n File: ") + exception.getFileName().c_str() +
                             "\n Function: " + exception.getFunctionName().c_str() +
                             "\n Exception name: " + exception.getName().c_str() +
                             "\n Message: " + exception.getMessage().c_str();
    MessageBoxA(nullptr, text.c_str(), "Exception!", MB_OK);
}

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
    try {
        renderer_ = &QNL_CEGUI::Direct3D11Renderer::create();
        // The library's own logger throws when its file cannot be opened for writing.
        if (!CEGUI::Logger::getSingletonPtr() && !std::ofstream(logFile, std::ios::app)) {
            QLOG(2) << "Can't write " << logFile << ": the GUI runs without its log";
            discardingLogger_ = new DiscardingLogger();
        }
        CEGUI::System::create(*renderer_, &resourceProvider_, nullptr, nullptr, nullptr, "", logFile, 208);
        // Text from outside the game naming a font, image or window the GUI lacks is shown
        // without that tag instead of throwing out of the library.
        if (!markupParser_)
            markupParser_ = new MarkupFilterParser();
        CEGUI::System::getSingleton().setDefaultCustomRenderedStringParser(markupParser_);
        CEGUI::WindowFactoryManager& factories = CEGUI::WindowFactoryManager::getSingleton();
        if (!factories.isFactoryPresent(ValidatedEditbox::WidgetTypeName))
            factories.addFactory<CEGUI::TplWindowFactory<ValidatedEditbox>>();
        CEGUI::SchemeManager::getSingleton().createFromFile(schemeFile, "", CEGUI::XREA_RETURN);
        removeLooksInheritingThemselves();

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
        if (!room_)
            room_ = new Room(CEGUI::System::getSingleton(), root_);

        screenRoot_ = windows.createWindow("DefaultWindow", "root_wnd");
        screenRoot_->setUsingAutoRenderingSurface(false);
        screenQuad_ = windows.createWindow("Generic/Image", "GuiScreenQuad");
        screenQuad_->setSize(CEGUI::USize(CEGUI::UDim(1.0f, 0.0f), CEGUI::UDim(1.0f, 0.0f)));
        screenQuad_->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, 0.0f), CEGUI::UDim(0.0f, 0.0f)));
        screenQuad_->setUsingAutoRenderingSurface(false);
        screenQuad_->setProperty("Image", Room::imageName);
        screenRoot_->addChild(screenQuad_);

        defaultContext_ = &CEGUI::System::getSingleton().getDefaultGUIContext();
        defaultContext_->setRootWindow(screenRoot_);
        defaultContext_->getMouseCursor().hide();
        if (!room_)
            defaultContext_->setRootWindow(root_);
    } catch (const CEGUI::GenericException& e) {
        showCEGUIException(e);
    }
    return true;
}

void Manager::shutdown() {
    if (!renderer_)
        return;
    while (!windows_.empty())
        removeWindow(windows_.back());
    loadedImageNames_.clear();
    {
        std::lock_guard<std::mutex> guard(imagesetLock_);
        imagesetsToLoad_.clear();
    }
    // The room's context, target and image belong to the library and go with it.
    delete room_;
    room_ = nullptr;
    if (CEGUI::System* system = CEGUI::System::getSingletonPtr()) {
        system->setDefaultCustomRenderedStringParser(nullptr);
        CEGUI::System::destroy();
    }
    delete discardingLogger_;
    discardingLogger_ = nullptr;
    delete markupParser_;
    markupParser_ = nullptr;
    if (auto* engineRenderer = dynamic_cast<QNL_CEGUI::Direct3D11Renderer*>(renderer_))
        QNL_CEGUI::Direct3D11Renderer::destroy(*engineRenderer);
    renderer_ = nullptr;
    root_ = nullptr;
    screenRoot_ = nullptr;
    screenQuad_ = nullptr;
    defaultContext_ = nullptr;
    layers_.clear();
    defaultCursor_.clear();
    userScale_ = 1.0f;
    effectiveScale_ = 1.0f;
    displayWidth_ = 0;
    displayHeight_ = 0;
}

void Manager::render() {
    if (!renderer_)
        return;
    boost::mutex::scoped_lock lock(lock_);
    // The GUI's topology and depth state: the frame may have left others bound, or none.
    renderer_->beginRendering();
    // Last frame's room image leaves the pixel shader before the room is drawn into again.
    if (auto* engineRenderer = dynamic_cast<QNL_CEGUI::Direct3D11Renderer*>(renderer_))
        engineRenderer->bindTexture(nullptr);
    guiStep(QNL_HERE, "GUI::Manager::render(room)", [this] {
        if (room_)
            room_->draw();
    });
    guiStep(QNL_HERE, "GUI::Manager::render(draw)", [this] {
        if (defaultContext_)
            defaultContext_->draw();
    });
    renderer_->endRendering();
    // Windows destroyed since the last frame are freed now that nothing draws them.
    guiStep(QNL_HERE, "GUI::Manager::render(cleanDeadPool)",
            [] { CEGUI::WindowManager::getSingleton().cleanDeadPool(); });
}

void Manager::updateWindows() {
    boost::mutex::scoped_lock lock(lock_);
    checkImagesetsToLoad();
    // A window removed by another's update is deleted: it is updated only while still listed.
    const std::vector<Window*> copy = windows_;
    for (Window* window : copy) {
        if (std::find(windows_.begin(), windows_.end(), window) != windows_.end())
            window->onUpdate();
    }
}

void Manager::createLayer(const std::string& name) {
    CEGUI::Window* layer = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "GUILayer_" + name);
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

CEGUI::Window* Manager::hideInMainLayer(CEGUI::Window* window, const std::string& file) {
    CEGUI::Window* main = getLayer("main");
    // A start stopped before the layers (a damaged scheme) leaves nowhere to put a layout.
    if (!main) {
        if (window)
            CEGUI::WindowManager::getSingleton().destroyWindow(window);
        throw CEGUI::InvalidRequestException("the layout " + CEGUI::String(file) +
                                             " has no layer main to go to: the GUI did not start");
    }
    main->addChild(window);
    window->setVisible(false);
    return window;
}

CEGUI::Window* Manager::loadLayout(const std::string& file) {
    return hideInMainLayer(CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file, ""), file);
}

CEGUI::Window* Manager::loadLayoutUnique(const std::string& file) {
    CEGUI::Window* window = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(file, "");
    // A layout without a window fails here as it does without the new name.
    if (!window)
        throw CEGUI::InvalidRequestException("the layout " + CEGUI::String(file) + " holds no window");
    window->setName(window->getName() + addressSuffix(window));
    return hideInMainLayer(window, file);
}

CEGUI::Window* Manager::placeInLayer(CEGUI::Window* window, const std::string& layer) {
    // An unknown layer leaves the window in "main".
    if (CEGUI::Window* parent = getLayer(layer))
        parent->addChild(window);
    return window;
}

CEGUI::Window* Manager::loadLayoutToLayer(const std::string& file, const std::string& layer) {
    return placeInLayer(loadLayout(file), layer);
}

CEGUI::Window* Manager::loadLayoutUniqueToLayer(const std::string& file, const std::string& layer) {
    return placeInLayer(loadLayoutUnique(file), layer);
}

void Manager::addWindow(Window* window) {
    windows_.push_back(window);
}

bool Manager::removeWindow(Window* window) {
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    if (found == windows_.end())
        return false;
    windows_.erase(found);
    window->onRemove();
    for (CEGUI::Event::Connection& connection : window->getConnections())
        connection->disconnect();
    if (CEGUI::Window* gui = window->getWindow()) {
        if (CEGUI::Window* parent = gui->getParent())
            parent->removeChild(gui);
        CEGUI::WindowManager::getSingleton().destroyWindow(gui);
    }
    delete window;
    return true;
}

CEGUI::Animation* Manager::createAnimation(float duration, int replayMode) {
    CEGUI::Animation* animation = CEGUI::AnimationManager::getSingleton().createAnimation("");
    animation->setDuration(duration);
    animation->setReplayMode(static_cast<CEGUI::Animation::ReplayMode>(replayMode));
    return animation;
}

void Manager::setDefaultCursor(const std::string& imageName) {
    defaultCursor_ = imageName;
    CEGUI::GUIContext* context = getGUIContext();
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
    CEGUI::GUIContext* context = getGUIContext();
    if (!context)
        return;
    const std::string& name = imageName.empty() ? defaultCursor_ : imageName;
    // An unknown or empty image name would throw out of the GUI library: the cursor stays.
    if (name.empty() || !CEGUI::ImageManager::getSingleton().isDefined(name))
        return;
    context->getMouseCursor().setDefaultImage(name);
    context->getMouseCursor().setImage(name);
}

void Manager::setCursorVisible(bool visible) {
    if (CEGUI::GUIContext* context = getGUIContext())
        context->getMouseCursor().setVisible(visible);
}

bool Manager::isCursorVisible() const {
    const CEGUI::GUIContext* context = getGUIContext();
    return context && context->getMouseCursor().isVisible();
}

CEGUI::GUIContext* Manager::getGUIContext() const {
    if (room_)
        return &room_->getContext();
    if (defaultContext_)
        return defaultContext_;
    // A GUI library started by a test of the window procedure.
    if (CEGUI::System* system = CEGUI::System::getSingletonPtr())
        return &system->getDefaultGUIContext();
    return nullptr;
}

void Manager::injectMousePosition(float x, float y) {
    if (renderer_)
        getGUIContext()->injectMousePosition(x / effectiveScale_, y / effectiveScale_);
}

void Manager::injectMouseButton(bool down, CEGUI::MouseButton button) {
    if (!renderer_)
        return;
    if (down)
        getGUIContext()->injectMouseButtonDown(button);
    else
        getGUIContext()->injectMouseButtonUp(button);
}

void Manager::injectMouseWheel(float delta) {
    if (renderer_)
        getGUIContext()->injectMouseWheelChange(delta);
}

void Manager::injectKey(bool down, unsigned int scanCode) {
    if (down)
        ++keyDowns_[scanCode & 0xFFu];
    if (!renderer_)
        return;
    const auto key = static_cast<CEGUI::Key::Scan>(scanCode);
    if (down)
        getGUIContext()->injectKeyDown(key);
    else
        getGUIContext()->injectKeyUp(key);
}

void Manager::injectChar(uint32_t codePoint) {
    if (renderer_)
        getGUIContext()->injectChar(static_cast<CEGUI::String::value_type>(codePoint));
}

void Manager::injectCopy() {
    if (renderer_)
        getGUIContext()->injectCopyRequest();
}

void Manager::injectCut() {
    if (renderer_)
        getGUIContext()->injectCutRequest();
}

void Manager::injectPaste() {
    if (renderer_)
        getGUIContext()->injectPasteRequest();
}

void Manager::injectTimePulse(float seconds) {
    CEGUI::System::getSingleton().injectTimePulse(seconds);
    getGUIContext()->injectTimePulse(seconds);
}

void Manager::setViewSize(int width, int height) {
    if (!renderer_)
        return;
    displayWidth_ = width;
    displayHeight_ = height;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (screenRoot_)
        screenRoot_->setSize(CEGUI::USize(CEGUI::UDim(0.0f, w), CEGUI::UDim(0.0f, h)));
    CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(w, h));
    updateScale();
    // The quad's drawing is clipped to the screen area it had when last laid out.
    if (screenRoot_)
        screenRoot_->notifyScreenAreaChanged(true);
    if (CEGUI::GUIContext* context = getGUIContext())
        context->getMouseCursor().setConstraintArea(nullptr);
}

float Manager::scaleFor(int width, int height, float userScale, float previous) {
    const float scale = std::min(static_cast<float>(height) / minimumVirtualHeight, userScale);
    if (!(scale > 0.0f))
        return previous;
    // The virtual GUI must fit the room's texture: a tiny user scale (a damaged setting) would
    // ask for a target larger than any the device makes, and no GUI would be drawn at all.
    const float largestSide = static_cast<float>(std::max(width, height));
    return std::max(scale, largestSide / static_cast<float>(D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION));
}

void Manager::updateScale() {
    // A minimised view (height 0) keeps the scale in force: it must stay positive.
    effectiveScale_ = scaleFor(displayWidth_, displayHeight_, userScale_, effectiveScale_);
    const float virtualWidth = static_cast<float>(displayWidth_) / effectiveScale_;
    const float virtualHeight = static_cast<float>(displayHeight_) / effectiveScale_;
    if (room_)
        room_->resize(virtualWidth, virtualHeight);
    else if (root_)
        root_->setSize(CEGUI::USize(CEGUI::UDim(0.0f, virtualWidth), CEGUI::UDim(0.0f, virtualHeight)));
    if (effectiveScale_ < 1.0f)
        CEGUI::System::getSingleton().notifyDisplaySizeChanged(CEGUI::Sizef(virtualWidth, virtualHeight));
}

void Manager::setGuiScale(float scale) {
    userScale_ = scale;
    setViewSize(displayWidth_, displayHeight_);
}

bool Manager::queueImageset(const std::string& path) {
    std::lock_guard<std::mutex> lock(imagesetLock_);
    if (std::find(imagesetsToLoad_.begin(), imagesetsToLoad_.end(), path) == imagesetsToLoad_.end())
        imagesetsToLoad_.push_back(path);
    return true;
}

void Manager::checkImagesetsToLoad() {
    QNL::guardedStep(QNL_HERE, "GUI.Manager.checkImagesetsToLoad", [this] {
        std::lock_guard<std::mutex> lock(imagesetLock_);
        if (imagesetsToLoad_.empty())
            return;
        // Before the GUI library runs there is nothing to load into: the queue is dropped.
        if (renderer_ && CEGUI::ImageManager::getSingletonPtr())
            for (const std::string& path : imagesetsToLoad_)
                loadQueuedImageset(path);
        imagesetsToLoad_.clear();
    });
}

bool Manager::loadQueuedImageset(const std::string& path) {
    QLOG(0) << "Load imageset " << path;
    const std::set<CEGUI::String> before = imageNames();
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error) {
        QLOG(2) << "Filesystem error: " << error.message();
        return false;
    }
    if (!exists) {
        QLOG(2) << "Error! Image file not found: " << path;
        return false;
    }
    QNL::guardedStep(QNL_HERE, "[im.getSingleton().loadImageset(), " + path + "]",
                     [&] { CEGUI::ImageManager::getSingleton().loadImageset(path, ""); });
    for (const CEGUI::String& name : imageNames())
        if (!before.count(name))
            loadedImageNames_.push_back(name);
    QLOG(0) << "Imageset " << path << " loaded";
    return true;
}

std::vector<std::string> Manager::queuedImagesets() {
    std::lock_guard<std::mutex> lock(imagesetLock_);
    return imagesetsToLoad_;
}

void Manager::releaseLoadedImages() {
    // Before the GUI library runs nothing was loaded.
    if (CEGUI::ImageManager* images = CEGUI::ImageManager::getSingletonPtr())
        for (const CEGUI::String& name : loadedImageNames_)
            images->destroy(name);
    loadedImageNames_.clear();
}

bool Manager::loadScheme(const std::string& path) {
    CEGUI::SchemeManager::getSingleton().createFromFile(path, "", CEGUI::XREA_RETURN);
    removeLooksInheritingThemselves();
    return true;
}

} // namespace GUI
