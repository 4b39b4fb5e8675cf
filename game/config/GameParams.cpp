#include "game/config/GameParams.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/core/StringUtils.h>
#include <engine/lua/LuaMachine.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace QNL {

namespace {

const char* const intNamesText = "workerWarmMinTemperature, houseAdditionTemperature, houseWarmMinTemperature, "
                                 "lightningTemperatureMin, tornadoTemperatureMin, climatSoftOffset, "
                                 "climatColdOffset, lightningRainfallMin";

const char* const uintNamesText =
    "cameraTimeToCitizenView, cameraTimeFromCitizenView, heightStepTime, seasonsWithoutHavyDiseases, "
    "stable_max_ways, workerHeatRecovery, workerFoodDecliningPeriod, baseHappiness, workerToolHappiness, "
    "workerDressHappiness, pyreBodyFireTime, fieldCellSize, fieldSizeMax, fieldSizeMin, fieldAreaMin, "
    "fieldCellsPerWorker, fieldCellsPerBuilder, gardenCellSize, gardenSizeMax, gardenSizeMin, gardenAreaMin, "
    "gardenCellsPerWorker, gardenCellsPerBuilder, squareMeterMaxWater, pastureCellSize, pastureSizeMax, "
    "pastureSizeMin, pastureAreaMin, pastureCellsPerWorker, pastureCellsPerBuilder, apiaryCellSize, apiarySizeMax, "
    "apiarySizeMin, apiaryAreaMin, apiaryCellsPerWorker, apiaryCellsPerBuilder, terramorphingSizeMax, "
    "terramorphingCellsPerBuilder, fishUpdateTime, nomadsInviteTime, lightningShowTime, lightningTimeout, "
    "tornadoLifeTime, tornadoDamage, earthquakTimeout, earthquakeDamageTimeout, earthquakeTime, earthquakeRealTime, "
    "plantDieTemp, plantGrowTime, ecosystemAnimalTimeout, ecosystemAnimalK, ecosystemPlantTimeout, ecosystemPlantK, "
    "ecosystemDestroyTreeTimeout, ecosystemDestroyTreeK, ecosystemCreateTreeTimeout, ecosystemCreateTreeK, "
    "expeditionTime, actionPlantingHTiltMin, actionPlantingTiltMax, environmentBaseHappiness, popupTimeout, "
    "popupCameraTimeout";

const char* const floatNamesText =
    "iconRadiusAlphaStart, iconRadiusAlphaEnd, cameraHeightSpeedCoeficient, cameraHeightOffset, cameraSpeed, "
    "cameraOffsetScroll, cameraDistanceMin, cameraDistanceMax, cameraBtnRotateSpeed, cameraDistanceSpeedCoeficient, "
    "cameraAngleSpeedCoeficient, cameraFirstPersonAngleXMin, cameraFirstPersonAngleXMax, extinguishingRadius, "
    "repairRadius, findResourcesRadius, findBuildResourcesRadius, findSocialBuildingsRadius, pathDefaultLenFinish, "
    "pathMineLenFinish, pathTakeLenFinish, pathPivotLenFinish, pathPivotLenMax, pathDefaultLenMax, pathMineLenMax, "
    "pathShipLenMax, pathBuildingsRadiusMax, pathBarnsRadiusMax, unitWorkTime, unitCalorySatiety, "
    "workerWalkDecreaseByAge, workerWorkDecreaseByAge, walkDecreaseByFrozen, workDecreaseByFrozen, "
    "walkDecreaseByHungry, workDecreaseByHungry, walkDecreaseByWeight, workerWorkdIncreaseByEducation, "
    "workerRelocationWorkCoeff, workerRelocationBarnCoeff, happinessWorkBonusMin, happinessWorkBonusMax, "
    "citizenMotherBadBirthChanceDie, pyreActionRadius, scarecrowActionRadius, scarecrowGrowBonus, "
    "terramorphingWorkPerMeter, terramorphingWorkUnderwaterPerMeter, terramorphingHeightPerUpdate, fishK, fishMinK, "
    "roadCost, roadStoneCost, cellCostDefault, roadIncreaseSpeed, roadStoneIncreaseSpeed, lightningChance, "
    "lightningFireChance, tornadoResourceRadius, tornadoBuildingRadius, tornadoPartLen, tornadoOffsetLen, "
    "earthquakeChance, earthquakeDamageRadius, earthquakeRadius, earthquakeDamage, fireDamage, "
    "ecosystemAnimalRadius, ecosystemAnimalDisplacementRadius, ecosystemPlantRadius, ecosystemOldTreeRadius, "
    "ecosystemVegetableWaterRadiusIgnore, expeditionSuccessChance, depositOreZoom, depositOreScale, "
    "depositOreOffset, depositStoneZoom, depositStoneScale, depositStoneOffset, depositClayZoom, depositClayScale, "
    "depositClayOffset, actionPlantingHeightMin, actionPlantingHeightMax, actionPlantingRadius, airResistance, "
    "arrowSpeed, bowTargetTopOffset, bowTargetLen, popupCameraDistanceMax, popupCameraDot";

const char* const stringNamesText = "chartColorStr, bowMatrixStr";
const char* const resourceListNamesText = "expeditionShipResources, expeditionResources";

void splitNameList(std::vector<std::string>& list, const std::string& source) {
    if (!list.empty())
        return;
    std::string text = source;
    for (size_t pos; (pos = text.find(' ')) != std::string::npos;)
        text.erase(pos, 1);
    split(text, ',', list);
}

// The index of each name of a list, made once the list is filled; the names never change after.
using NameIndex = std::unordered_map<std::string_view, size_t>;

NameIndex makeNameIndex(const std::vector<std::string>& names) {
    NameIndex index;
    for (size_t i = 0; i < names.size(); ++i)
        index.emplace(names[i], i);
    return index;
}

size_t indexOf(const NameIndex& index, const char* name) {
    const auto it = index.find(std::string_view(name));
    if (it == index.end())
        QLOG_STOP << "game parameter not found [" << name << "]";
    return it->second;
}

// The index of one of GameParams' name lists.
template <const std::vector<std::string>* names> const NameIndex& nameIndex() {
    static const NameIndex index = makeNameIndex(*names);
    return index;
}

// The key of the table on top of the stack as a Lua integer (0 when it is no number). A number
// that is not within [low, high] once cut toward zero (NaN never is) stops.
double readWholeNumber(lua_State* L, const std::string& key, double low, double high, const char* range) {
    protectedGetField(L, -1, key.c_str());
    const double number = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    const double whole = std::trunc(number);
    if (!(whole >= low && whole <= high))
        QLOG_STOP << "config: [" << key << "] is " << number << ", a whole number of " << range << " is needed";
    return whole;
}

} // namespace

std::istream& operator>>(std::istream& in, HexTo<unsigned int>& out) {
    in >> std::hex >> out.value;
    return in;
}

std::vector<std::string> GameParams::intNames;
std::vector<std::string> GameParams::uintNames;
std::vector<std::string> GameParams::floatNames;
std::vector<std::string> GameParams::stringNames;
std::vector<std::string> GameParams::resourceListNames;

GameParams::GameParams() {
    splitNameList(intNames, intNamesText);
    splitNameList(uintNames, uintNamesText);
    splitNameList(floatNames, floatNamesText);
    splitNameList(stringNames, stringNamesText);
    splitNameList(resourceListNames, resourceListNamesText);
    intValues.assign(intNames.size(), 0);
    uintValues.assign(uintNames.size(), 0);
    floatValues.assign(floatNames.size(), 0.0f);
    stringValues.assign(stringNames.size(), std::string());
    resourceLists.assign(resourceListNames.size(), {});
    // Made here, on the loading thread, before any worker looks a name up.
    nameIndex<&intNames>();
    nameIndex<&uintNames>();
    nameIndex<&floatNames>();
    nameIndex<&stringNames>();
    nameIndex<&resourceListNames>();
}

void GameParams::load(lua_State* L) {
    protectedGetGlobal(L, "config");
    if (!lua_istable(L, -1)) {
        QLOG(3) << "Can't load config";
    } else {
        for (size_t i = 0; i < intNames.size(); ++i)
            intValues[i] = static_cast<int32_t>(
                readWholeNumber(L, intNames[i], -2147483648.0, 2147483647.0, "-2147483648 to 2147483647"));
        for (size_t i = 0; i < uintNames.size(); ++i) {
            // A negative number of any size has its own line.
            const double value = readWholeNumber(L, uintNames[i], -std::numeric_limits<double>::infinity(),
                                                 4294967295.0, "0 to 4294967295");
            if (value < 0)
                QLOG_STOP << "negative value at uint";
            uintValues[i] = static_cast<uint32_t>(value);
        }
        for (size_t i = 0; i < floatNames.size(); ++i) {
            protectedGetField(L, -1, floatNames[i].c_str());
            floatValues[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        for (size_t i = 0; i < stringNames.size(); ++i) {
            protectedGetField(L, -1, stringNames[i].c_str());
            const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
            stringValues[i] = text;
            lua_pop(L, 1);
        }
        for (size_t i = 0; i < resourceListNames.size(); ++i) {
            protectedGetField(L, -1, resourceListNames[i].c_str());
            if (lua_istable(L, -1)) {
                lua_pushnil(L);
                while (lua_next(L, -2)) {
                    lua_pushvalue(L, -2);
                    const char* key = lua_tostring(L, -1);
                    resourceLists[i][key ? key : ""] = truncateToInt32(lua_tonumber(L, -2));
                    lua_pop(L, 2);
                }
            } else {
                QLOG(2) << "config: resource list [" << resourceListNames[i] << "] is not a table";
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);

    if (getUint("heightStepTime") == 0)
        QLOG_STOP << "height step time must > 0";

    chartColors.clear();
    std::vector<std::string> tokens;
    split(getString("chartColorStr"), ',', tokens);
    for (const std::string& token : tokens)
        chartColors.push_back(CheckedCast<HexTo<unsigned int>>(token));

    tokens.clear();
    split(getString("bowMatrixStr"), ' ', tokens);
    float* matrix = &bowMatrix[0][0];
    for (size_t i = 0; i < tokens.size(); ++i) {
        const float value = CheckedCast<float>(tokens[i]);
        if (i < 16)
            matrix[i] = value;
    }
    if (tokens.size() != 16)
        QLOG_STOP << "Error bow matrix";
}

int32_t GameParams::getInt(const char* name) const {
    return intValues[indexOf(nameIndex<&intNames>(), name)];
}

uint32_t GameParams::getUint(const char* name) const {
    return uintValues[indexOf(nameIndex<&uintNames>(), name)];
}

float GameParams::getFloat(const char* name) const {
    return floatValues[indexOf(nameIndex<&floatNames>(), name)];
}

const std::string& GameParams::getString(const char* name) const {
    return stringValues[indexOf(nameIndex<&stringNames>(), name)];
}

const std::map<std::string, int32_t>& GameParams::getResourceList(const char* name) const {
    return resourceLists[indexOf(nameIndex<&resourceListNames>(), name)];
}

uint8_t getDistanceLayerMask(float size) {
    uint8_t mask = 1;
    if (size > 0.3f)
        mask |= 2;
    if (size > 0.6f)
        mask |= 4;
    if (size > 1.0f)
        mask |= 8;
    if (size > 2.0f)
        mask |= 16;
    return mask;
}

} // namespace QNL
