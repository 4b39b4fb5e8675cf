#include "game/config/BuildingConfig.h"

#include "game/config/ConfigLoading.h"
#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/script/ShareToScripts.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cmath>

namespace QNL {

void BuildingConfig::setType(int32_t t) {
    type = t;
    typeFlags = buildingTypeFlags(t);
}

namespace {

// The largest land's side in cells: a footprint beyond it can never be placed.
constexpr uint32_t maxFootprintSide = 2048;

float hexChannel(const std::string& text, size_t at) {
    // A character that is no hex digit counts 0.
    return static_cast<float>(16 * std::max(0, hexDigitValue(text[at])) +
                              std::max(0, hexDigitValue(text[at + 1]))) /
           256.0f;
}

// Two numbers separated by the first blank; false when there is no blank or a number is not
// finite (the conversion reads "nan" and "inf").
bool parseTwoFloats(const std::string& text, D3DXVECTOR2& out) {
    std::string x, y;
    if (!splitInTwo(text, " ", x, y))
        return false;
    out = D3DXVECTOR2(CheckedCast<float>(x), CheckedCast<float>(y));
    return std::isfinite(out.x) && std::isfinite(out.y);
}

void applyCellParams(BuildingConfig& c, const std::string& text) {
    const uint32_t count = c.width * c.length;
    if (text.size() == 1) {
        for (int32_t& cell : c.indoorCells)
            cell = parseIndoorCell(text);
        return;
    }
    for (const std::string& token : splitTokens(text, ',')) {
        std::string cells, kindText;
        if (!splitInTwo(token, "|", cells, kindText))
            QLOG_STOP << "Error cells in building: " << c.name;
        const int32_t kind = parseIndoorCell(kindText);
        std::string from, to;
        if (!splitInTwo(cells, "-", from, to)) {
            const uint32_t index = CheckedCast<uint32_t>(cells);
            if (index >= count)
                QLOG_STOP << "Error cell params in building: " << c.name;
            c.indoorCells[index] = kind;
            continue;
        }
        const uint32_t a = CheckedCast<uint32_t>(from);
        const uint32_t b = CheckedCast<uint32_t>(to);
        if (a >= count || b >= count)
            QLOG_STOP << "Error cell params in building: " << c.name;
        for (uint32_t row = a / c.width; row <= b / c.width; ++row)
            for (uint32_t col = a % c.width; col <= b % c.width; ++col)
                c.indoorCells[col + row * c.width] = kind;
    }
}

std::string priceText(const std::map<std::string, uint32_t>& resources) {
    std::string text;
    for (const auto& [resource, amount] : resources) {
        const ResourceConfig& cfg = GameConfig::getInstance()->getResourceCfg(resource);
        text += "[image='" + cfg.icon + "'] x" + std::to_string(amount) + ", ";
    }
    if (!text.empty())
        text.erase(text.size() - 2);
    return text;
}

void readBuilding(LuaTableReader& reader, BuildingConfig& c) {
    auto text = [&](const char* key, const char* def = "") { return configText(reader, key, def); };
    auto integer = [&](const char* key) {
        return configInt(reader.getField(key), 0, "building config", c.name, key);
    };
    auto unsignedInt = [&](const char* key, uint32_t def = 0) {
        return configUint(reader.getField(key), def, "building config", c.name, key);
    };
    auto number = [&](const char* key, float def) { return configNumber(reader, key, def); };
    auto flag = [&](const char* key) { return reader.getField(key).toBool(false); };

    c.visibleName = text("visibleName");
    c.description = text("description");
    c.width = unsignedInt("widthCells");
    c.length = unsignedInt("lengthCells");
    c.foundationWidth = unsignedInt("foundationWidth");
    c.foundationLength = unsignedInt("foundationLength");
    c.happiness = integer("happiness");
    c.housesBarn = flag("housesBarn");
    c.buildTime = unsignedInt("buildTime");
    c.noWorkTimeout = unsignedInt("noWorkTimeout");
    c.durability = unsignedInt("durability");
    if (c.durability == 0)
        QLOG_STOP << "Error durability in building: " << c.name;
    c.damageIgnore = flag("damageIgnore");
    c.buildCellsOrientation = flag("buildCellsOrientation");
    c.materialGroupPosIgnore = flag("materialGroupPosIgnore");
    // A negative or huge side would ask for a grid of indoor cells beyond any memory.
    if (c.width > maxFootprintSide || c.length > maxFootprintSide)
        QLOG_STOP << "Error size in building: " << c.name << " (widthCells " << c.width << ", lengthCells "
                  << c.length << ", each at most " << maxFootprintSide << ")";
    c.indoorCells.assign(static_cast<size_t>(c.width) * c.length, INDOOR_NORMAL);
    for (const auto& [resource, amount] : configIntMap(reader, "price"))
        c.buildResources[resource] = static_cast<uint32_t>(amount);
    LanguageManager::getInstance()->addString(L"price" + utf8ToWide(c.name),
                                              utf8ToWide(priceText(c.buildResources)), false);
    c.setType(getBuildingTypeFromString(text("type")));
    c.storageClass = storageClassHash(text("storageClass", "DEFAULT"));
    c.castleClass = integer("castleClass");
    c.terrainAutoaligmentDisabled = integer("disableTerrainAutoaligment") == 1;
    c.profession = text("profession");
    c.luaClass = text("luaClass");
    c.buildersMax = unsignedInt("maxBuilder");
    c.workersMax = unsignedInt("maxWorker");
    c.visitorsMax = unsignedInt("maxVisitors");
    c.animalsMax = unsignedInt("maxAnimals");
    c.anglePlaceMax = unsignedInt("allowAngle", 5);
    c.upgrade = text("upgrade");
    c.sound = text("sound");
    c.fireSpreadTime = unsignedInt("fireSpreadTimer");
    c.fireChanceBySpread = number("fireChanceBySpread", 0.0f);
    c.fireRadius = number("fireRadius", 0.0f);
    c.conceivingBaby = integer("conceivingBaby");
    c.fireChance = number("fireChance", 0.0f);
    c.extinguishCount = unsignedInt("extinguishCount");
    c.fireCheckTime = unsignedInt("fireCheckTimer");
    c.hideInside = flag("hideInside");
    c.destroyPrefab = utf8ToWide(text("destroyPrefab"));
    c.damagedPrefab = utf8ToWide(text("damagedPrefab"));
    c.burnedPrefab = utf8ToWide(text("burnedPrefab"));
    c.buildMaskTexture = utf8ToWide(text("buildMaskTexture"));
    c.workMaskTexture = utf8ToWide(text("workMaskTexture"));
    c.workMaskNormal = utf8ToWide(text("workMaskNormal"));
    c.workMaskScale = integer("workMaskScale");
    c.autoWarmIncrease = unsignedInt("autoWarmIncrease");
    c.autoSatietyIncrease = unsignedInt("autoSatietyIncrease");
    c.relaxationBuff = text("relaxationBuff");
    c.relaxationResource = text("relaxationResource");
    c.useRealTimeAnimation = flag("useRealTimeAnimation");
    c.mapName = text("mapName");
    c.capacity = unsignedInt("capacity");
    c.buildingNumTexture = integer("createTexture");
    c.unbuildingNumTexture = integer("destroyTexture");
    c.workTimeScale = number("workTimeScale", 1.0f);
    c.actionRadius = number("actionRadius", 0.0f);
    const std::string color = text("radiusColor", "FFFFFFFF");
    if (color.size() < 6)
        QLOG_STOP << "bad color";
    c.actionRadiusColor = parseHexColor(color);
    c.icon = text("icon");
    c.iconBig = text("iconBig");
    c.actionCursor = text("actionCursor");
    const std::string door = text("doorPosition");
    c.haveDoor = !door.empty();
    if (c.haveDoor && !parseTwoFloats(door, c.doorOffset))
        QLOG_STOP << "Error door offset in building: " << c.name;
    c.extractDepositType = parseExtractDepositType(text("extractDepositType"));
    c.canBePlacedAtPavement = flag("canBePlacedAtPavement");
    const std::string center = text("modelCenter");
    if (center.empty())
        c.modelCenter = D3DXVECTOR2(static_cast<float>(c.width) * 0.5f, static_cast<float>(c.length) * 0.5f);
    else if (!parseTwoFloats(center, c.modelCenter))
        QLOG_STOP << "Error foundation center in building: " << c.name;
    c.foundationOffsetX = unsignedInt("foundationOffsetX");
    c.foundationOffsetZ = unsignedInt("foundationOffsetY");
    for (const std::string& step : reader.getField("prefabSteps").toStringArray())
        c.prefabSteps.push_back(utf8ToWide(step));
    applyCellParams(c, text("cellsParams"));
}

} // namespace

D3DXVECTOR4 parseHexColor(const std::string& text) {
    if (text.size() < 6)
        QLOG_STOP << "bad color";
    return D3DXVECTOR4(hexChannel(text, 0), hexChannel(text, 2), hexChannel(text, 4),
                       text.size() >= 8 ? hexChannel(text, 6) : 0.0f);
}

int32_t parseExtractDepositType(const std::string& text) {
    if (text == "ORE")
        return EXTRACT_ORE;
    if (text == "STONE")
        return EXTRACT_STONE;
    if (text == "CLAY")
        return EXTRACT_CLAY;
    return EXTRACT_NONE;
}

int32_t parseIndoorCell(const std::string& text) {
    if (text == "W")
        return INDOOR_WATER;
    if (text == "N")
        return INDOOR_NEUTRALLY;
    return INDOOR_NORMAL;
}

bool loadBuildingsConfig(std::map<std::string, BuildingConfig>& buildings) {
    lua_State* L = configLuaState();
    protectedGetGlobal(L, "getBuildingNames");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    std::vector<std::string> names;
    LuaMachine::protectedCall(L, 0, 1);
    {
        LuaStackValue result(L);
        names = result.toStringArray();
    }
    for (const std::string& name : names) {
        // A kind named like a script constant keeps its table in buildingConfigTables: it is
        // read in the constant's place, which is put back afterwards.
        protectedGetGlobal(L, name.c_str());
        const bool constant = !lua_istable(L, -1) && !lua_isnil(L, -1);
        if (constant) {
            protectedGetGlobal(L, "buildingConfigTables");
            if (lua_istable(L, -1))
                protectedGetField(L, -1, name.c_str());
            else
                lua_pushnil(L);
            protectedSetGlobal(L, name.c_str());
            lua_pop(L, 1);
        }
        struct RestoreConstant {
            lua_State* L;
            const std::string& name;
            bool active;
            ~RestoreConstant() {
                if (active)
                    protectedSetGlobal(L, name.c_str());
                else
                    lua_pop(L, 1);
            }
        } restore{L, name, constant};
        LuaTableReader reader(name, L);
        if (!reader.isTable || !reader.findEntry("config")) {
            QLOG(0) << "warning: can't load config [" << name << "]";
            continue;
        }
        BuildingConfig c;
        c.name = name;
        readBuilding(reader, c);
        buildings[name] = c;
    }
    for (const auto& [name, cfg] : buildings) {
        if (cfg.upgrade.empty())
            continue;
        auto it = buildings.find(cfg.upgrade);
        if (it == buildings.end())
            QLOG_STOP << "upgrade not found [" << cfg.upgrade << "]";
        if (it->second.width != cfg.width || it->second.length != cfg.length)
            QLOG_STOP << "Error: size of building upgrade [" << cfg.upgrade
                      << "] is not equal to original building[" << name << "]";
    }
    return true;
}

} // namespace QNL
