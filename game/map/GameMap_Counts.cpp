// What the scripts and the windows count and ask of the map: the grown citizens per work
// role, the active quests, and the learned technologies with their six bonuses.
#include "game/map/GameMap.h"

#include "game/citizens/Human.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/CraftConfig.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"

namespace QNL {

void GameMap::refreshProfessionalCounts() {
    unemployedCount_ = 0;
    for (auto& entry : professionCounts_)
        entry.second = 0;
    for (const std::shared_ptr<Human>& citizen : citizens_) {
        const HumanConfig* config = citizen->getConfig();
        if (!config || citizen->getAge() < config->adultAge)
            continue;
        const std::string role = citizen->getWorkRole();
        if (role.empty())
            ++unemployedCount_;
        else
            ++professionCounts_[role];
    }
}

int32_t GameMap::getProfessionalCount(const std::string& profession) const {
    const auto it = professionCounts_.find(profession);
    return it == professionCounts_.end() ? 0 : it->second;
}

bool GameMap::hasActiveQuests() {
    const LuaStackValue answer = luaCall("hasActiveQuests");
    return answer.toBool(false);
}

void GameMap::setTechnologyLearned(const std::string& name) {
    learnedTechnologies_.insert(name);
    updateTechnologiesBonuses();
}

void GameMap::updateTechnologiesBonuses() {
    std::array<float, TECHNOLOGY_BONUS_COUNT> products;
    products.fill(1.0f);
    const TechnologyCfgs* configs = GameConfig::getInstance()->technologyCfgs;
    for (const std::string& name : learnedTechnologies_) {
        if (!configs)
            break;
        const auto it = configs->find(name);
        if (it == configs->end())
            continue;
        for (int i = 0; i < TECHNOLOGY_BONUS_COUNT; ++i)
            products[static_cast<size_t>(i)] *= it->second.getBonus(i);
    }
    for (int i = 0; i < TECHNOLOGY_BONUS_COUNT; ++i)
        setTechnologyValue(static_cast<uint32_t>(i), products[static_cast<size_t>(i)]);
}

void GameMap::resetTechnologiesBonuses() {
    for (uint32_t i = 0; i < TECHNOLOGY_BONUS_COUNT; ++i)
        setTechnologyValue(i, 1.0f);
}

} // namespace QNL
