// The running game's record outside the map: its settings, land size, resource limits per
// category, stored and blocked resources, and the plants, trees and animals available.
#pragma once

#include "game/config/StartGameInfo.h"

#include <cstdint>
#include <map>
#include <string>

namespace QNL {

class GameInfo {
public:
    void checkLandSize();
    // The ecosystem's pace for the land size: checkLandSize's for the sizes it accepts, and for a
    // prepared map's other sizes the same rule in proportion to the area, (1024 / size)^2.
    void followLandSize();
    void setStartGameInfo(const StartGameInfo& info);
    const StartGameInfo& getStartGameInfo() const { return startGameInfo; }
    StartGameInfo& getStartGameInfo() { return startGameInfo; }
    // The sizes checkLandSize accepts.
    static bool isValidLandSize(uint32_t size) { return size == 512 || size == 1024 || size == 2048; }
    bool isTutorial() const { return startGameInfo.gameType == GAMETYPE_TUTORIAL; }
    // The generation code as unsigned decimal text.
    std::string getLevelCode() const { return std::to_string(startGameInfo.generationCode); }
    uint32_t getLandSize() const { return startGameInfo.landSize; }
    int32_t getClimatType() const { return startGameInfo.climatType; }
    float getEcosystemTimeCoeficient() const { return ecosystemTimeCoeficient; }
    std::map<std::string, uint32_t> getResourcesLimits() const { return categoryLimits; }
    std::map<std::string, int32_t> getResourcesStored() const { return storedAmounts; }
    void setTransferData(const std::string& text) { transferData = text; }
    // Whether the requested save is an autosave; set with the save name by the map's save request.
    bool isAutosaveRequest() const { return autosave; }
    std::string getSaveName() const { return saveName; }

    void reset();
    void loadLimits();
    void resetAvailable();

    int32_t getResourceLimit(const std::string& resource) const;
    void setResourceLimit(const std::string& resource, uint32_t value);
    uint32_t getCategoryLimit(const std::string& category) const;
    void setCategoryLimit(const std::string& category, uint32_t value);
    int32_t getCategoryLimitStored(const std::string& category) const;
    int32_t getResourceStored(const std::string& resource) const;
    bool isResourceBlocked(const std::string& resource) const;
    void setResourceBlocked(const std::string& resource, bool blocked);
    void addStoredResource(const std::string& resource, int32_t amount);
    void updateStored(uint32_t elapsed);

    bool isAvailablePlant(const std::string& name) const;
    bool isAvailableTree(const std::string& name) const;
    bool isAvailableAnimals(const std::string& name) const;
    void setAvailablePlant(const std::string& name, bool on) { availablePlants[name] = on; }
    void setAvailableTree(const std::string& name, bool on) { availableTrees[name] = on; }
    void setAvailableAnimal(const std::string& name, bool on) { availableAnimals[name] = on; }

    std::wstring levelPath;
    StartGameInfo startGameInfo;
    std::string transferData;
    std::string saveName;
    bool autosave = false;
    float ecosystemTimeCoeficient = 0.0f;
    std::map<std::string, uint32_t> categoryLimits;
    std::map<std::string, int32_t> storedAmounts;
    std::map<std::string, bool> blockedResources;
    uint32_t storedRefreshTimer = 0;
    std::map<std::string, bool> availablePlants;
    std::map<std::string, bool> availableTrees;
    std::map<std::string, bool> availableAnimals;
};

} // namespace QNL
