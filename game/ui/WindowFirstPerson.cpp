#include "game/ui/WindowFirstPerson.h"

#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"
#include "game/world/Ability.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/CSVReader.h>
#include <engine/core/Guarded.h>

#include <CEGUI/CEGUI.h>

#include <algorithm>

namespace QNL {

namespace {

void barSetIfPresent(CEGUI::Window* window, const char* property, const std::string& value);

// A missing image is left out rather than stopping the GUI.
void barSetImageProperty(CEGUI::Window* window, const char* property, const std::string& image) {
    if (image.empty() || CEGUI::ImageManager::getSingleton().isDefined(image))
        barSetIfPresent(window, property, image);
}

void barSetIfPresent(CEGUI::Window* window, const char* property, const std::string& value) {
    if (window->isPropertyPresent(property))
        window->setProperty(property, value);
}

void barSetProgress(CEGUI::Window* bar, float ratio) {
    if (bar)
        bar->setProperty("CurrentProgress", CEGUI::PropertyHelper<float>::toString(ratio));
}

// The configured resource, or null for a name the configuration does not know.
const ResourceConfig* barResourceConfig(const std::string& name) {
    const ResourceCfgs* configs = GameConfig::getInstance()->resourceCfgs;
    if (!configs)
        return nullptr;
    const auto found = configs->find(name);
    return found == configs->end() ? nullptr : &found->second;
}

float barWearRatio(const std::string& type, const char* none, uint32_t durability) {
    if (type == none)
        return 0.0f;
    const ResourceConfig* config = barResourceConfig(type);
    if (!config || config->equipDuration == 0)
        return 0.0f;
    return static_cast<float>(durability) / static_cast<float>(config->equipDuration);
}

} // namespace

WindowFirstPerson::WindowFirstPerson() : WindowGame("GUI/layouts/FirstPersonActions.layout", "firstlook_hud") {}

std::vector<WindowFirstPerson::AbilityButtonRecord> WindowFirstPerson::readButtons(const std::wstring& path) {
    std::vector<AbilityButtonRecord> records;
    const CSVReader table(path, 1);
    for (int row = 0; row < table.getNumRows(); ++row) {
        const std::string name = table.getValue<std::string>(row, "name");
        const std::string id = table.getValue<std::string>(row, "id");
        if (name.empty() || id.empty())
            continue;
        AbilityButtonRecord record;
        record.id = id;
        record.ability = table.getValue<std::string>(row, "ability");
        record.tooltip = table.getValue<std::string>(row, "tooltip");
        record.icon = table.getValue<std::string>(row, "icon");
        record.iconDisabled = table.getValue<std::string>(row, "icon disabled");
        record.name = name;
        record.sequence = table.getValue<int32_t>(row, "sequence");
        auto place = records.begin();
        while (place != records.end() && place->sequence <= record.sequence)
            ++place;
        records.insert(place, record);
    }
    return records;
}

void WindowFirstPerson::init() {
    const std::vector<AbilityButtonRecord> records = readButtons(L"cfg/abilitiesButtons.csv");
    for (size_t k = 1; k <= 6 && k <= records.size(); ++k) {
        const AbilityButtonRecord& record = records[k - 1];
        CEGUI::Window* button = get("Action" + std::to_string(k));
        if (!button)
            continue;
        barSetImageProperty(button, "NormalImage", record.icon);
        button->setName(record.id);
        button->setTooltipText(record.tooltip);
        abilityButtons.emplace_back(record.ability, button);
    }
    charge_ = get("ChargeProgress");
    work_ = get("work");
    item_ = get("Item");
    itemBar_ = get("ProgressBar");
    clothImage_ = get("Cloth_img");
    clothBar_ = get("Cloth_progressbar");
    toolImage_ = get("Tools_img");
    toolBar_ = get("Tools_progressbar");
    hungerBar_ = get("Hunger_progressbar");
    WindowGame::init();
}

void WindowFirstPerson::onUpdate() {
    guardedStep(QNL_HERE, "WindowFirstPerson.onUpdate",
                [this] { update(static_cast<uint32_t>(GameTime::getInstance()->getFrameTime())); });
}

void WindowFirstPerson::update(uint32_t elapsedMs) {
    if (!root_->isEffectiveVisible())
        return;
    bool active = false;
    if (charge_) {
        float ratio = 1.0f;
        const AbilityScript* ability = GameMap::hasInstance() ? GameMap::getInstance()->getActiveAbility() : nullptr;
        if (ability) {
            ratio = ability->getPeriod() ? static_cast<float>(ability->getElapsed()) /
                                               static_cast<float>(ability->getPeriod())
                                         : 1.0f;
            active = true;
        }
        barSetProgress(charge_, ratio);
    }
    refreshCountdown = refreshCountdown > elapsedMs ? refreshCountdown - elapsedMs : 0;
    if (refreshCountdown != 0)
        return;
    refreshCountdown = refreshPeriodMs;
    for (const auto& entry : abilityButtons)
        barSetIfPresent(entry.second, "IconColour", active ? "B4B4B4B4" : "FFFFFFFF");

    float dress = 0.0f, tool = 0.0f, hunger = 0.0f;
    std::string itemImage;
    uint32_t count = 0, capacity = 0;
    if (const Human* citizen = Game::instance().getWorkerControlled()) {
        const ResourceList carried = citizen->getResources();
        const auto first = std::find_if(carried.begin(), carried.end(), [](const auto& e) { return e.second != 0; });
        if (first != carried.end()) {
            if (const ResourceConfig* config = barResourceConfig(first->first)) {
                if (!config->icon.empty())
                    itemImage = config->icon.find('/') == std::string::npos ? "GameSkin1/" + config->icon : config->icon;
                count = first->second;
                // A weightless resource has no carrying limit to show.
                capacity = config->weight ? citizen->getCarryingCapacity() / config->weight : 0;
            }
        }
        dress = barWearRatio(citizen->getDressType(), "default_dress", citizen->getDressDuration());
        tool = barWearRatio(citizen->getToolType(), "default_tool", citizen->getToolDuration());
        const uint32_t satietyMax = citizen->getSatietyMax();
        hunger = satietyMax ? static_cast<float>(citizen->getSatiety()) / static_cast<float>(satietyMax) : 0.0f;
        if (work_) {
            const std::string role = citizen->getWorkRole();
            barSetImageProperty(work_, "Image", "GameSkin1/icon" + (role.empty() ? std::string("general") : role));
        }
    }
    if (item_)
        barSetImageProperty(item_, "NormalImage", itemImage);
    if (itemBar_) {
        barSetProgress(itemBar_, capacity ? static_cast<float>(count) / static_cast<float>(capacity) : 0.0f);
        itemBar_->setText(capacity ? std::to_string(count) + " / " + std::to_string(capacity) : std::string());
    }
    barSetProgress(clothBar_, dress);
    if (clothImage_)
        clothImage_->setAlpha(dress > 0.0001f ? 1.0f : 0.2f);
    barSetProgress(toolBar_, tool);
    if (toolImage_)
        toolImage_->setAlpha(tool > 0.0001f ? 1.0f : 0.2f);
    barSetProgress(hungerBar_, hunger);
}

} // namespace QNL
