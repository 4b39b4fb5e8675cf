#include "game/config/DiseaseConfig.h"

#include "game/config/ConfigLoading.h"

#include <engine/core/StringUtils.h>

namespace QNL {

bool loadDiseaseConfig(std::map<std::string, DiseaseConfig>& diseases) {
    LuaTableReader reader("diseaseConfig", configLuaState());
    if (!openConfigTable(reader))
        return false;
    while (nextConfigEntry(reader)) {
        DiseaseConfig c;
        c.name = reader.getKey();
        c.wideName = utf8ToWide(c.name);
        auto number = [&](const char* key) { return configNumber(reader, key, 0.0f); };
        auto unsignedInt = [&](const char* key) {
            return configUint(reader.getField(key), 0, "diseaseConfig", c.name, key);
        };
        auto flag = [&](const char* key) { return reader.getField(key).toBool(false); };
        c.infectionRadius = number("infectionRadius");
        c.infectionChance = number("infectionChance");
        c.diseaseChance = number("diseaseChance");
        c.decreaseWalk = number("decreaseWalk");
        checkFactor(c.decreaseWalk, "diseaseConfig", c.name, "decreaseWalk");
        c.decreaseWork = number("decreaseWork");
        checkFactor(c.decreaseWork, "diseaseConfig", c.name, "decreaseWork");
        c.increaseSatiety = number("increaseSatiety");
        checkFactor(c.increaseSatiety, "diseaseConfig", c.name, "increaseSatiety");
        c.increaseWarm = number("increaseWarm");
        checkFactor(c.increaseWarm, "diseaseConfig", c.name, "increaseWarm");
        c.healTime = unsignedInt("healTime");
        c.medicamentCount = unsignedInt("medicamentCount");
        c.heavy = flag("heavy");
        c.infectionsCitizens = flag("infectionsCitizens");
        c.infectionAnimals = flag("infectionAnimals");
        c.immunityTime = unsignedInt("immunityTime");
        diseases[c.name] = c;
    }
    return true;
}

} // namespace QNL
