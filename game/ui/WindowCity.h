// The city panel of the city mode (layer "city_hud"): season, year, weather, thermometer,
// the citizens by age, beds, jobs, citizens without a workplace, the hungry, the city name
// with the population in the title and a grid of every stored resource. A double click on a
// resource blocks or unblocks it for the citizens; a double click on the title renames the
// city; the two buttons at its foot open and close the professions and the limits windows. It owns no game data but the city name it writes back into the game information.
//
// Main thread only. The frame calls `update` with the frame's real milliseconds.
#pragma once

#include "game/ui/HudWindow.h"

#include <cstdint>
#include <string>

namespace QNL {

class WindowCity : public HudWindow {
public:
    static constexpr uint32_t refreshPeriodMs = 200;
    static constexpr const char* blockedColour = "B4B4B4B4";
    static constexpr const char* freeColour = "F0F0F0F0";
    static constexpr const char* lockImage = "GameSkin1/iconLock";

    WindowCity();

    void init() override;
    // update with the game clock's frame time (guarded, "WindowCity.onUpdate").
    void onUpdate() override;
    // Counts the milliseconds down and refreshes the texts when 200 ms have run out; a new
    // window refreshes on its first call.
    void update(uint32_t elapsedMs);
    // Makes every inventory item anew from the stored amounts, then refreshResBlockState.
    void rebuildInventory();
    // The lock image and colour of every inventory item from the blocked resources.
    void refreshResBlockState();
    // The stored amounts were counted again: the next refresh writes them.
    void markInventoryDirty() { inventoryDirty = true; }
    void hideCityNameEditor();
    // The close button only hides the panel.
    bool onClose(const CEGUI::EventArgs& args);

    // The whole degrees shown for a temperature: rounded down, within +-1000 (a script's
    // value may be huge), 0 for one that is no number.
    static int32_t wholeCelsius(float celsius);
    // The thermometer's text for a whole Celsius temperature: "+" before values from 0 up,
    // converted to Fahrenheit (truncated) unless the setting is Celsius.
    static std::string thermometerText(int32_t celsius, bool showCelsius);
    // The thermometer bar: -40 C empty, 0 C half, 40 C full (not clamped).
    static float thermometerProgress(int32_t celsius);
    // Sun without rain; rain, or snow below 0 C.
    static const char* weatherImage(int32_t rainFall, int32_t celsius);

    // The inventory items in grid order (the list's container children); null past the end.
    CEGUI::Window* getInventoryItem(size_t index) const;
    size_t getInventoryItemCount() const;
    uint32_t getRefreshCountdown() const { return refreshCountdown; }
    bool isInventoryDirty() const { return inventoryDirty; }

private:
    void refreshPanel();
    void refreshWeather();
    void refreshCounts();
    void refreshInventoryAmounts();
    bool onTitleBarDoubleClick(const CEGUI::EventArgs& args);
    bool onCityNameAccepted(const CEGUI::EventArgs& args);
    bool onInventoryItemDoubleClick(const CEGUI::EventArgs& args);
    bool onProfessionsClicked(const CEGUI::EventArgs& args);
    bool onLimitsClicked(const CEGUI::EventArgs& args);
    bool onDeactivated(const CEGUI::EventArgs& args);

    uint32_t refreshCountdown = 0;
    bool inventoryDirty = true;
    CEGUI::Window* season = nullptr;
    CEGUI::Window* year = nullptr;
    CEGUI::Window* students = nullptr;
    CEGUI::Window* bed = nullptr;
    CEGUI::Window* work = nullptr;
    CEGUI::Window* childrens = nullptr;
    CEGUI::Window* adults = nullptr;
    CEGUI::Window* lazy = nullptr;
    CEGUI::Window* hunger = nullptr;
    CEGUI::Window* thermometer = nullptr;
    CEGUI::Window* progressBarThermometer = nullptr;
    CEGUI::Window* weatherImg = nullptr;
};

} // namespace QNL
