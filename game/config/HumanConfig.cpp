#include "game/config/HumanConfig.h"

#include "game/config/ConfigLoading.h"

#include <initializer_list>
#include <utility>

namespace QNL {

bool loadHumansConfig(std::map<std::string, HumanConfig>& humans) {
    LuaTableReader reader("humansConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        HumanConfig c;
        c.name = reader.getKey();
        auto text = [&](const char* key) { return configText(reader, key, ""); };
        auto number = [&](const char* key) { return configNumber(reader, key, 0.0f); };
        auto integer = [&](const char* key) { return configInt(reader.getField(key), 0, "humansConfig", c.name, key); };
        auto unsignedInt = [&](const char* key) {
            return configUint(reader.getField(key), 0, "humansConfig", c.name, key);
        };
        auto flag = [&](const char* key) { return reader.getField(key).toBool(false); };
        c.luaClass = text("luaClass");
        c.isCitizen = flag("isCitizen");
        c.isEnemy = flag("isEnemy");
        c.maleSkeletal = text("maleSkeletal");
        c.femaleSkeletal = text("femaleSkeletal");
        c.resTransformBone = text("resTransformBone");
        c.dieAnimationName = text("dieAnimationName");
        c.baseSpeed = number("baseSpeed");
        c.radius = number("radius");
        c.sphereRadius = number("sphereRadius");
        c.sphereCenterX = number("sphereCenterX");
        c.sphereCenterY = number("sphereCenterY");
        c.sphereCenterZ = number("sphereCenterZ");
        c.teenAge = unsignedInt("teenAge");
        c.adultAge = unsignedInt("adultAge");
        c.elderlyAge = unsignedInt("elderlyAge");
        c.childSatietyCoef = number("childSatietyCoef");
        c.teenSatietyCoef = number("teenSatietyCoef");
        c.adultSatietyCoef = number("adultSatietyCoef");
        for (const auto& [key, value] : {std::pair<const char*, float>{"childSatietyCoef", c.childSatietyCoef},
                                         {"teenSatietyCoef", c.teenSatietyCoef},
                                         {"adultSatietyCoef", c.adultSatietyCoef}})
            checkFactor(value, "humansConfig", c.name, key);
        c.carryingCapacity = integer("carryingCapacity");
        c.maxSatiety = integer("maxSatiety");
        c.maxHeat = unsignedInt("maxHeat");
        c.criticalSatiety = unsignedInt("criticalSatiety");
        c.criticalHeat = unsignedInt("criticalHeat");
        c.normalHeat = unsignedInt("normalHeat");
        c.rotateSpeed = number("rotateSpeed");
        c.maleHeight = number("maleHeight");
        c.femaleHeight = number("femaleHeight");
        c.maleTeenHeight = number("maleTeenHeight");
        c.femaleTeenHeight = number("femaleTeenHeight");
        c.maxHealth = unsignedInt("maxHealth");
        c.additionalCarryingCapacity = unsignedInt("additionalCarryingCapacity");
        c.dieRangeBegin = unsignedInt("dieRangeBegin");
        c.dieRangeEnd = unsignedInt("dieRangeEnd");
        c.educationAgeStart = unsignedInt("educationAgeStart");
        c.educationAgeEnd = unsignedInt("educationAgeEnd");
        c.educationTime = unsignedInt("educationTime");
        humans[c.name] = c;
    }
    return true;
}

} // namespace QNL
