#include "game/ui/WindowNewGame.h"

#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/frame/GameFlow.h"
#include "game/save/UserMap.h"
#include "game/store/FSUtils.h"
#include "game/store/WorkshopItem.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMenu.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/render/Graphics.h>

#include <CEGUI/CEGUI.h>

#include <cmath>
#include <limits>
#include <random>

namespace QNL {

namespace {

const char* const sizeKeys[] = {"small", "medium", "large"};
const char* const reliefKeys[] = {"small_m", "medium_m", "large_m"};
const char* const difficultyKeys[] = {"difficulty_easy", "difficulty_normal"};
const char* const climateKeys[] = {"soft", "cold"};

const char* const maxCodeText = "4294967295";
constexpr size_t maxCodeDigits = 10;

CEGUI::String guiText(const std::string& utf8) {
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(utf8.c_str()));
}

std::string utf8Text(const CEGUI::String& text) {
    return std::string(text.c_str());
}

CEGUI::ListboxTextItem* makeItem(const std::wstring& text, unsigned id) {
    auto* item = new CEGUI::ListboxTextItem(toGuiString(text), id);
    // A prepared map's name comes from its folder (a downloaded map's): shown as it is, since a
    // list item reads markup with the library's own parser.
    item->setTextParsingEnabled(false);
    item->setSelectionBrushImage("GameLook/ComboboxItemHover");
    return item;
}

bool sameKey(const char* a, const char* b) {
    return a && b && std::string(a) == b;
}

} // namespace

WindowNewGame::WindowNewGame()
    : WindowGame("GUI/layouts/NewGame.layout", "menu"),
      startPoint(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()),
      heightMap(std::make_unique<HeightMap>(512, 0, 0)) {}

WindowNewGame::~WindowNewGame() = default;

void WindowNewGame::init() {
    WindowGame::init();
    const auto subscribe = [this](const char* name, const CEGUI::String& event, auto handler) {
        if (CEGUI::Window* widget = get(name))
            widget->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this));
    };
    if (CEGUI::Window* cancel = get("cancel"))
        cancel->subscribeEvent(
            CEGUI::Window::EventMouseClick,
            CEGUI::Event::Subscriber(&WindowNewGame::onCloseClicked, static_cast<WindowGame*>(this)));
    subscribe("ok", CEGUI::Window::EventMouseClick, &WindowNewGame::onStartClicked);
    subscribe("title_btn", CEGUI::Window::EventMouseClick, &WindowNewGame::onTitleButtonClicked);
    subscribe("code_btn", CEGUI::Window::EventMouseClick, &WindowNewGame::onCodeButtonClicked);
    fillOptionBox("size_cmb", sizeKeys, 3, "small");
    fillOptionBox("relief_cmb", reliefKeys, 3, "small_m");
    fillOptionBox("difficulty_cmb", difficultyKeys, 2, "difficulty_normal");
    fillOptionBox("climate_cmb", climateKeys, 2, "soft");
    subscribe("ImageMapPreview", CEGUI::Window::EventMouseClick, &WindowNewGame::onPreviewClicked);
    subscribe("size_cmb", CEGUI::Combobox::EventListSelectionAccepted,
              &WindowNewGame::onTerrainOptionChanged);
    subscribe("relief_cmb", CEGUI::Combobox::EventListSelectionAccepted,
              &WindowNewGame::onTerrainOptionChanged);
    subscribe("empty_check", CEGUI::Window::EventMouseClick, &WindowNewGame::onEmptyCheckClicked);
    subscribe("code_edit", CEGUI::Window::EventTextChanged, &WindowNewGame::OnEnterNewCode);
    if (auto* code = dynamic_cast<CEGUI::Editbox*>(get("code_edit")))
        code->setMaxTextLength(maxCodeDigits);
    WindowManager::getInstance()->drawMapPreview(nullptr, 0, 0);
    mapCombo = dynamic_cast<CEGUI::Combobox*>(get("map_cmb"));
    if (mapCombo) {
        mapCombo->subscribeEvent(CEGUI::Combobox::EventListSelectionAccepted,
                                 CEGUI::Event::Subscriber(&WindowNewGame::onMapSelected, this));
        mapCombo->setReadOnly(true);
    }
    if (CEGUI::Window* frame = get("frame3"))
        frame->hide();
    // Made after the map texture: the picture is shown at once; otherwise the texture's
    // making gives it.
    if (CEGUI::ImageManager::getSingleton().isDefined("GameImagesGroup/ImagePreviewMap"))
        if (CEGUI::Window* preview = get("ImageMapPreview"))
            preview->setProperty("Image", "GameImagesGroup/ImagePreviewMap");
}

void WindowNewGame::fillOptionBox(const char* name, const char* const* keys, size_t count,
                                  const char* defaultKey) {
    auto* box = dynamic_cast<CEGUI::Combobox*>(get(name));
    if (!box)
        return;
    box->setReadOnly(true);
    LanguageManager* language = LanguageManager::getInstance();
    for (size_t i = 0; i < count; ++i) {
        CEGUI::ListboxTextItem* item = makeItem(language->localize(L"@" + utf8ToWide(keys[i]) + L"@"), 0);
        item->setUserData(const_cast<char*>(keys[i]));
        box->addItem(item);
    }
    for (size_t i = 0; i < box->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = box->getListboxItemFromIndex(i);
        if (sameKey(static_cast<const char*>(item->getUserData()), defaultKey)) {
            box->setItemSelectState(item, true);
            box->setText(item->getText());
            return;
        }
    }
    if (!box->getSelectedItem() && box->getItemCount() > 0) {
        box->setItemSelectState(static_cast<size_t>(0), true);
        box->setText(box->getListboxItemFromIndex(0)->getText());
    }
}

const char* WindowNewGame::selectedKey(const char* name) const {
    auto* box = dynamic_cast<CEGUI::Combobox*>(get(name));
    if (!box)
        return nullptr;
    CEGUI::ListboxItem* item = box->getSelectedItem();
    return item ? static_cast<const char*>(item->getUserData()) : nullptr;
}

void WindowNewGame::onUpdate() {
    guardedStep(QNL_HERE, "WindowNewGame.onUpdate", [this] {
        if (!root_->isVisible())
            return;
        if (selectedMap == previewMap && getCode() == previewCode)
            return;
        resetStartPoint();
        generatePreview();
    });
}

void WindowNewGame::reset() {
    newCode();
    newTitle();
    resetStartPoint();
    generatePreview();
}

void WindowNewGame::refreshMaps() {
    if (!mapCombo)
        return;
    while (mapCombo->getItemCount() > 0)
        mapCombo->removeItem(mapCombo->getListboxItemFromIndex(0));
    LanguageManager* language = LanguageManager::getInstance();
    mapCombo->addItem(makeItem(language->localize(L"@RandomMap@"), static_cast<unsigned>(-1)));
    mapNames = FSUtils::listDirectory(L"maps", false);
    for (size_t i = 0; i < mapNames.size(); ++i)
        mapCombo->addItem(
            makeItem(language->localize(L"@" + mapNames[i] + L":title@"), static_cast<unsigned>(i)));
    mapCombo->setItemSelectState(static_cast<size_t>(0), true);
    mapCombo->setText(mapCombo->getListboxItemFromIndex(0)->getText());
    selectedMap = -1;
    updateMapControls();
}

void WindowNewGame::updateMapControls() {
    const bool random = selectedMap == -1;
    for (const char* name :
         {"relief_cmb", "size_cmb", "code_btn", "code_edit", "code_lbl", "size_lbl", "relief_lbl"})
        if (CEGUI::Window* widget = get(name))
            widget->setEnabled(random);
}

bool WindowNewGame::onMapSelected(const CEGUI::EventArgs&) {
    if (CEGUI::ListboxItem* item = mapCombo ? mapCombo->getSelectedItem() : nullptr)
        selectedMap = static_cast<int32_t>(item->getID());
    updateMapControls();
    return true;
}

void WindowNewGame::newTitle() {
    // The names are UTF-8: the text takes them as such, so a name keeps its letters.
    const std::string name = GameConfig::getInstance()->getRandomSettlementTitle();
    if (CEGUI::Window* title = get("title_edit"))
        title->setText(guiText(name));
}

void WindowNewGame::newCode() {
    // The operating system's random source, made once under the library's guard; each code
    // seeds a generator of its own.
    static std::random_device device;
    std::mt19937_64 generator(device());
    std::uniform_int_distribution<uint64_t> codes(0, 4294967295ull);
    if (CEGUI::Window* code = get("code_edit"))
        code->setText(std::to_string(codes(generator)));
}

std::string WindowNewGame::validCodeText(const std::string& text) {
    if (text.size() > maxCodeDigits)
        return maxCodeText;
    if (text.empty())
        return "0";
    for (char c : text)
        if (c < '0' || c > '9')
            return "0";
    if (CheckedCast<uint64_t>(text) > 4294967295ull)
        return maxCodeText;
    return text;
}

bool WindowNewGame::OnEnterNewCode(const CEGUI::EventArgs&) {
    guardedStep(QNL_HERE, "WindowNewGame.OnEnterNewCode", [this] {
        CEGUI::Window* code = get("code_edit");
        if (!code)
            return;
        const std::string text = utf8Text(code->getText());
        const std::string valid = validCodeText(text);
        if (valid != text)
            code->setText(valid);
    });
    return true;
}

uint32_t WindowNewGame::getCode() const {
    CEGUI::Window* code = get("code_edit");
    return code ? CheckedCast<uint32_t>(utf8Text(code->getText())) : 0;
}

std::wstring WindowNewGame::getTitle() const {
    CEGUI::Window* title = get("title_edit");
    return title ? fromEditText(title->getText()) : std::wstring();
}

uint32_t WindowNewGame::getLandSize() const {
    const char* key = selectedKey("size_cmb");
    if (sameKey(key, "small"))
        return 512;
    if (sameKey(key, "large"))
        return 2048;
    return 1024;
}

int32_t WindowNewGame::getMountainsType() const {
    const char* key = selectedKey("relief_cmb");
    if (sameKey(key, "small_m"))
        return 0;
    if (sameKey(key, "large_m"))
        return 2;
    return 1;
}

int32_t WindowNewGame::getDifficulty() const {
    return sameKey(selectedKey("difficulty_cmb"), "difficulty_easy") ? 0 : 1;
}

int32_t WindowNewGame::getClimate() const {
    return sameKey(selectedKey("climate_cmb"), "cold") ? 1 : 0;
}

bool WindowNewGame::hasInitialBuildings() const {
    auto* check = dynamic_cast<CEGUI::ToggleButton*>(get("empty_check"));
    return check ? !check->isSelected() : true;
}

bool WindowNewGame::isDisastersModeActive() const {
    auto* check = dynamic_cast<CEGUI::ToggleButton*>(get("disaster_check"));
    return check ? check->isSelected() : true;
}

std::wstring WindowNewGame::getMapName() const {
    if (selectedMap < 0 || static_cast<size_t>(selectedMap) >= mapNames.size())
        return std::wstring();
    return mapNames[static_cast<size_t>(selectedMap)];
}

void WindowNewGame::resetStartPoint() {
    startPoint.x = std::numeric_limits<float>::quiet_NaN();
    startPoint.y = std::numeric_limits<float>::quiet_NaN();
}

bool WindowNewGame::hasStartPoint() const {
    return !std::isnan(startPoint.x) && !std::isnan(startPoint.y);
}

bool WindowNewGame::previewPoint(float cx, float cy, float w, float h, float n, D3DXVECTOR2& point) {
    if (!(w > 0.0f) || !(h > 0.0f))
        return false;
    point.x = cx / w * n;
    point.y = (1.0f - cy / h) * n;
    return true;
}

bool WindowNewGame::onPreviewClicked(const CEGUI::EventArgs& args) {
    CEGUI::Window* preview = get("ImageMapPreview");
    if (!preview)
        return true;
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    const CEGUI::Vector2f local = CEGUI::CoordConverter::screenToWindow(*preview, mouse.position);
    // The preview's own size in pixels, whether its area is given in pixels or as a part of
    // its parent.
    const CEGUI::Sizef size = preview->getPixelSize();
    D3DXVECTOR2 point;
    if (!previewPoint(local.d_x, local.d_y, size.d_width, size.d_height, heightMap->getSize(), point))
        return true;
    if (heightMap->getHeight(point.x, point.y) > 1.0f) {
        startPoint = point;
        generatePreview();
    }
    return true;
}

bool WindowNewGame::onTerrainOptionChanged(const CEGUI::EventArgs&) {
    resetStartPoint();
    generatePreview();
    return true;
}

bool WindowNewGame::onEmptyCheckClicked(const CEGUI::EventArgs&) {
    generatePreview();
    return true;
}

bool WindowNewGame::onTitleButtonClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        newTitle();
    return true;
}

bool WindowNewGame::onCodeButtonClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        newCode();
    return true;
}

bool WindowNewGame::onStartClicked(const CEGUI::EventArgs& args) {
    if (!isLeftClick(args))
        return true;
    const auto start = [] {
        if (WindowMenu* menu = WindowManager::getInstance()->getMenuWindow())
            menu->startNewGame();
    };
    WindowManager::getInstance()->showConfirmation(getGameState() == 2, L"@confirm_new@", start, false);
    return true;
}

void WindowNewGame::generatePreview() {
    guardedStep(QNL_HERE, "WindowNewGame.generatePreview", [this] {
        const std::wstring name = getMapName();
        const float area = getLandingAreaSize(hasInitialBuildings());
        if (!name.empty()) {
            const WorkshopItem item(wideToUtf8(name), 3);
            UserMap map(item.getFolder());
            LandingInfo& landing = map.getMapInfo().landingInfo;
            if (hasStartPoint()) {
                landing.position.x = startPoint.x;
                landing.position.y = startPoint.y;
                if (!landing.isValid) {
                    landing.isValid = true;
                    landing.radius = area;
                }
            }
            if (!landing.isValid) {
                // The search reads the map's own heights, not the last preview's: they are
                // loaded first, with no start area to level.
                const D3DXVECTOR2 none = landing.position;
                landing.position.x = landing.position.y = std::numeric_limits<float>::quiet_NaN();
                if (map.isValid())
                    heightMap->loadMap(map);
                landing.position = none;
                int32_t x = 0, y = 0;
                heightMap->findLandingPoint(area, x, y);
                landing.isValid = true;
                landing.radius = area;
                landing.position.x = static_cast<float>(x);
                landing.position.y = static_cast<float>(y);
            }
            if (map.isValid()) {
                heightMap->loadMap(map);
                map.releaseData();
            } else {
                WindowManager::getInstance()->drawMapPreview(nullptr, 0, 0);
            }
        } else {
            heightMap->init(getLandSize(), getCode(), getMountainsType());
            heightMap->generate(Graphics::getInstance()->getRenderDevice(0));
            int32_t x = 0, y = 0;
            if (hasStartPoint()) {
                x = static_cast<int32_t>(startPoint.x);
                y = static_cast<int32_t>(startPoint.y);
            } else {
                heightMap->findLandingPoint(area, x, y);
            }
            heightMap->flattenLandingArea(x, y, static_cast<int32_t>(area));
            WindowManager::getInstance()->drawMapPreview(heightMap.get(), x, y);
        }
        previewMap = selectedMap;
        previewCode = getCode();
    });
}

} // namespace QNL
