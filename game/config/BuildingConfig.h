// A kind of building: footprint, costs, workers, fire settings, type and indoor cells.
#pragma once

#include "game/config/BuildingType.h"

#include <engine/lua/ILuaClass.h>
#include <plat/d3dx.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QNL {

enum CastleClass : int32_t { CASTLE_NONE = 0, CASTLE_NORMAL = 1, CASTLE_WALL = 2 };
enum ExtractDepositType : int32_t { EXTRACT_NONE = 0, EXTRACT_ORE = 1, EXTRACT_STONE = 2, EXTRACT_CLAY = 3 };
enum IndoorHouseCell : int32_t { INDOOR_NORMAL = 0, INDOOR_WATER = 1, INDOOR_NEUTRALLY = 2 };

using IndoorHouseCellVector = std::vector<int32_t>;

struct SizeConfig : public ILuaClass {
    std::string getLuaClassName() const override { return "SizeConfig"; }
    virtual ~SizeConfig() = default;
    SizeConfig() = default;
    SizeConfig(const SizeConfig&) = default;
    SizeConfig& operator=(const SizeConfig&) = default;

    uint32_t width = 0;
    uint32_t length = 0;

    uint32_t getWidth() const { return width; }
    uint32_t getLength() const { return length; }
};

struct BuildingConfig : public SizeConfig {
    std::string getLuaClassName() const override { return "BuildingConfig"; }

    uint32_t autoWarmIncrease = 0;
    uint32_t autoSatietyIncrease = 0;
    std::string relaxationBuff;
    std::string relaxationResource;
    uint32_t buildTime = 0;
    uint32_t noWorkTimeout = 0;
    uint32_t durability = 0;
    bool damageIgnore = false;
    bool buildCellsOrientation = false;
    uint32_t storageClass = 0;
    int32_t castleClass = CASTLE_NONE;
    bool terrainAutoaligmentDisabled = false;
    std::string profession;
    std::string upgrade;
    std::string sound;
    uint32_t capacity = 0;
    std::string icon;
    std::string iconBig;
    std::string mapName;
    std::string actionCursor;
    float actionRadius = 0.0f;
    D3DXVECTOR4 actionRadiusColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool materialGroupPosIgnore = false;
    float workTimeScale = 1.0f;
    uint32_t anglePlaceMax = 5;
    std::map<std::string, uint32_t> buildResources;
    uint32_t buildersMax = 0;
    uint32_t workersMax = 0;
    uint32_t visitorsMax = 0;
    uint32_t animalsMax = 0;
    bool hideInside = false;
    bool useRealTimeAnimation = false;
    int32_t extractDepositType = EXTRACT_NONE;
    bool haveDoor = false;
    D3DXVECTOR2 doorOffset{0.0f, 0.0f};
    float fireChance = 0.0f;
    uint32_t fireCheckTime = 0;
    uint32_t fireSpreadTime = 0;
    float fireChanceBySpread = 0.0f;
    float fireRadius = 0.0f;
    uint32_t extinguishCount = 0;
    int32_t happiness = 0;
    int32_t conceivingBaby = 0;
    int32_t workMaskScale = 0;
    int32_t buildingNumTexture = 0;
    int32_t unbuildingNumTexture = 0;
    IndoorHouseCellVector indoorCells;
    bool housesBarn = false;
    D3DXVECTOR2 modelCenter{0.0f, 0.0f};
    uint32_t foundationOffsetX = 0;
    uint32_t foundationOffsetZ = 0;
    bool canBePlacedAtPavement = false;
    std::wstring destroyPrefab;
    std::wstring damagedPrefab;
    std::wstring burnedPrefab;
    std::vector<std::wstring> prefabSteps;
    std::wstring buildMaskTexture;
    std::wstring workMaskTexture;
    std::wstring workMaskNormal;
    std::string name;
    std::string visibleName;
    std::string description;
    std::string luaClass;
    int32_t type = Default;
    uint32_t typeFlags = 0;
    uint32_t foundationWidth = 0;
    uint32_t foundationLength = 0;

    std::string getName() const { return name; }
    std::string getVisibleName() const { return visibleName; }
    std::string getDescription() const { return description; }
    std::string getLuaClass() const { return luaClass; }
    int32_t getType() const { return type; }
    void setType(int32_t t);
    bool checkTypeFlag(int32_t mask) const { return (typeFlags & static_cast<uint32_t>(mask)) != 0; }
    bool isWorkBuilding() const { return (typeFlags & BUILDING_FLAG_WORK) != 0; }
    bool isCellsBuilding() const { return (typeFlags & BUILDING_FLAG_CELLS) != 0; }
    bool isHarborBuilding() const { return (typeFlags & BUILDING_FLAG_HARBOR) != 0; }
    uint32_t getFoundationWidth() const { return foundationWidth; }
    uint32_t getFoundationLength() const { return foundationLength; }
};

// "RRGGBB" or "RRGGBBAA" as four channels of (16 * high + low) / 256.
D3DXVECTOR4 parseHexColor(const std::string& text);
int32_t parseExtractDepositType(const std::string& text);
int32_t parseIndoorCell(const std::string& text);

bool loadBuildingsConfig(std::map<std::string, BuildingConfig>& buildings);

} // namespace QNL
