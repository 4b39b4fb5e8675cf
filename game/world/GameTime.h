// The game clock and calendar: game time advanced by the frame time times the speed stage,
// days, seasons and years, the new-day event, the autosave at each season, temperature and
// rainfall from the climate script (or forced by a script), the sun colour and the saved
// clock values.
#pragma once

#include <engine/core/TheSingleton.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace QNL {

class GameTime : public TheSingleton<GameTime> {
public:
    // "Now" for the calendar and rainfall questions.
    static constexpr uint64_t now = ~0ull;
    static constexpr uint64_t dayMs = 600000;
    static constexpr uint64_t seasonMs = 3000000;
    static constexpr uint64_t yearSecs = 12000;
    static constexpr uint64_t newLevelTime = 1275000;

    // Empties the temperature cache.
    GameTime();

    bool scriptWeather = false;
    float scriptTemperature = 0.0f;
    int32_t scriptRainFall = 0;
    int32_t speedStage = 1;
    // Game milliseconds added in the current frame.
    uint64_t frameStep = 0;
    // Real milliseconds of the current frame (0 after a stall of a second or more).
    uint64_t frameTime = 0;
    // Game time in milliseconds.
    uint64_t time = newLevelTime;
    bool pause = false;
    int32_t climatType = 0;
    float tempScale = 1.0f;
    float tempOffset = 0.0f;
    // Millisecond timer reading against which the next frame time is measured; a level
    // thread resets it at its end while the frames step the clock.
    std::atomic<uint32_t> realStamp{0};
    // Game time of the last season change seen by the clock.
    uint64_t autosaveStamp = newLevelTime;

    // A new level's clock; the climate, the scale, the offset and the script values stay.
    void resetForNewLevel();
    // realStamp = the system millisecond timer, so the next frame counts 0 ms.
    void resetFrameStamp();
    // Adds the speed stage's multiple of ms (nothing while paused or at stage 0), posts
    // event 37 on a new day and requests the autosave one game minute into each season.
    void advanceGameTime(uint64_t ms);
    uint64_t getFrameStep() const { return frameStep; }
    uint64_t getFrameTime() const { return frameTime; }
    // Stores the value and posts event 29 "true" or "false".
    void setPause(bool value);

    // Multiplier of a stage: 0, 1, 2, 5, 10 for stages 0 to 4 (1 for anything else).
    static uint32_t speedMultiplier(int32_t stage);

    // Calendar of a game time (now: the current time).
    uint64_t resolve(uint64_t t) const { return t == now ? time : t; }
    uint32_t getSeasonIndex(uint64_t t = now) const;
    uint32_t getYear(uint64_t t = now) const;
    uint32_t getDayInSeason(uint64_t t = now) const;
    // "@earlyspring@" .. "@latewinter@": early on a season's first day, late on its fifth.
    std::string getSeasonName(uint64_t t = now) const;

    // The current time's temperature: the forced value, else the climate script's (cached).
    float getTemperature() const;
    // The time's rainfall: the forced value, else the climate script's (cached).
    float getRainFall(uint64_t t = now) const;
    // getRainFall truncated toward zero, never negative.
    int32_t getRainFallPositive(uint64_t t = now) const;
    // The configuration's cold offset for the cold climate, its soft offset otherwise.
    int32_t getTemperatureOffset() const;
    // The sun light for a sun of height sunHeight (the second component of the sun
    // direction), scaled by the time of year.
    std::array<float, 4> getSunColor(float sunHeight) const;
    // The same dimmed by the current rainfall.
    std::array<float, 4> getSunColorRain(float sunHeight) const;
    // Both for the height of the map's sun direction.
    std::array<float, 4> getSunColor() const;
    std::array<float, 4> getSunColorRain() const;
    // The wetness of the world (0..1) from the rainfall of the last 150 game seconds.
    float getGlobalWet() const;

    // The one-entry weather caches: both, or the temperature cache only.
    static void emptyCaches();
    static void emptyTemperatureCache();

    // "speed_stage", "pause", "temp_scale", "temp_offset" on main and "time" on info; either
    // may be empty.
    void save(pugi::xml_node main, pugi::xml_node info) const;
    // Reads them back (event 29 is posted with the loaded pause) and empties both caches;
    // a missing or unreadable time, or one beyond the calendar, is a new level's time.
    void load(pugi::xml_node main, pugi::xml_node info);

    // The script class "GameTime".
    void speedUp();
    // Never below stage 1.
    void speedDown();
    // Kept within 0..4.
    void setSpeedStage(float stage);
    uint32_t getSpeed() const { return speedMultiplier(speedStage); }
    int32_t getSpeedStage() const { return speedStage; }
    void togglePause() { setPause(!pause); }
    bool isPause() const { return pause; }
    uint32_t getTotalGameTime() const { return static_cast<uint32_t>(time); }
    uint32_t getTotalSecs() const { return static_cast<uint32_t>(time / 1000); }
    uint32_t getCurrentDay() const { return static_cast<uint32_t>(time / dayMs); }
    float getDayTime() const;
    float getYearTime() const;

    // Multiplier of the current stage.
    uint32_t getSpeedMultiplier() const { return speedMultiplier(speedStage); }
};

} // namespace QNL
