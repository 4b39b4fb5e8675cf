#include "game/config/AnimalConfig.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>
#include <engine/core/StringUtils.h>

#include <sstream>

namespace QNL {

namespace {

// A piece's leading number; a piece that does not start with one reads 0.
float leadingFloat(const std::string& piece) {
    std::istringstream in(piece);
    float value = 0.0f;
    if (!(in >> value))
        value = 0.0f;
    return value;
}

// Three numbers separated by single blanks; false for any other count of pieces.
bool parseVector3(const std::string& text, D3DXVECTOR3& out) {
    std::vector<std::string> pieces;
    split(text, ' ', pieces);
    if (pieces.size() != 3)
        return false;
    out = D3DXVECTOR3(leadingFloat(pieces[0]), leadingFloat(pieces[1]), leadingFloat(pieces[2]));
    return true;
}

} // namespace

bool loadAnimalsConfig(std::map<std::string, AnimalConfig>& animals) {
    LuaTableReader reader("animalsConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        AnimalConfig c;
        c.name = reader.getKey();
        c.wideName = utf8ToWide(c.name);
        const std::string& name = c.name;
        auto text = [&](const char* key) { return configText(reader, key, ""); };
        auto unsignedInt = [&](const char* key) {
            return configUint(reader.getField(key), 0, "animalsConfig", name, key);
        };
        auto integer = [&](const char* key) { return configInt(reader.getField(key), 0, "animalsConfig", name, key); };
        auto number = [&](const char* key, float def) { return configNumber(reader, key, def); };
        auto flag = [&](const char* key) { return reader.getField(key).toBool(false); };
        auto list = [&](const char* key, const char* missing) {
            const std::string value = text(key);
            if (value.empty())
                QLOG_STOP << "Error " << name << missing;
            return splitTokens(value, ',');
        };
        auto vector = [&](const char* key, D3DXVECTOR3& field, const char* error) {
            const std::string value = text(key);
            if (!value.empty() && !parseVector3(value, field))
                QLOG_STOP << error << name;
        };
        c.icon = text("icon");
        c.reproductionTimer = unsignedInt("reproductionTimer");
        c.ageGrown = unsignedInt("ageGrown");
        c.slaughteringAge = unsignedInt("slaughteringAge");
        c.animalsPerCell = number("animalsPerCell", 0.0f);
        checkFactor(c.animalsPerCell, "animalsConfig", name, "animalsPerCell");
        c.ageDieFrom = unsignedInt("ageDieFrom");
        c.ageDieTo = unsignedInt("ageDieTo");
        c.prefab = list("prefab", " not have prefab");
        c.eatResource = text("eatResource");
        c.satietyMax = unsignedInt("satietyMax");
        c.satietyCritical = unsignedInt("satietyCritical");
        c.foodSatiety = unsignedInt("foodSatiety");
        c.productionTimer = unsignedInt("productionTimer");
        c.waterSatietyMax = unsignedInt("waterSatietyMax");
        c.waterSatietyCritical = unsignedInt("waterSatietyCritical");
        c.waterSatietyPerWater = unsignedInt("waterSatietyPerWater");
        c.satietyReduceTemperatureMax = integer("satietyReduceTemperatureMax");
        c.luaClass = text("luaClass");
        c.fearPeople = flag("fearPeople");
        c.kind = flag("kind");
        c.wild = flag("wild");
        c.hunterPriority = static_cast<uint8_t>(integer("hunterPriority"));
        c.modelRotateAngle = degToRad(number("modelRotateAngle", 0.0f));
        const int actionPercent = integer("actionPercent");
        if (actionPercent < 0 || actionPercent > 100)
            QLOG_STOP << "Error action percent in animal: " << name;
        c.actionPercent = static_cast<uint32_t>(actionPercent);
        vector("saddleManHeight", c.saddleManHeight, "Error saddle man height in animal: ");
        vector("saddleWomanHeight", c.saddleWomanHeight, "Error saddle woman height in animal: ");
        c.buttonId = text("buttonId");
        c.visionRadius = number("visionRadius", 10.0f);
        c.speed = number("speed", 0.1f);
        c.collisionRadius = number("collisionRadius", 0.1f);
        c.sphereRadius = number("sphereRadius", 0.0f);
        vector("sphereCenter", c.sphereCenter, "Error sphere center in animal: ");
        c.eatAnimations = list("eatAnimations", "not have eat animation");
        c.walkAnimations = list("walkAnimations", "not have walk animation");
        c.dieAnimations = list("dieAnimations", "not have die animation");
        c.stayAnimation = list("stayAnimation", "not have stay animation");
        c.sleepAnimation = list("sleepAnimation", "not have sleep animation");
        c.resourceOut = configIntMap(reader, "resourceOut");
        c.production = configIntMap(reader, "production");
        c.dieSound = text("dieSound");
        animals[c.name] = c;
    }
    return true;
}

} // namespace QNL
