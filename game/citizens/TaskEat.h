// The owner eats: satiety rises by the amount (a citizen also takes the food's effects).
#pragma once

#include "game/citizens/AiTask.h"

#include <cstdint>
#include <string>

namespace QNL {

class TaskEat : public AiTask {
public:
    TaskEat(LiveObject* owner, uint32_t amount, const std::string& food);
    std::string getTypeName() const override { return "TaskEat"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    uint32_t getAmount() const { return amount; }
    const std::string& getFood() const { return food; }

protected:
    uint32_t amount;
    // The food's resource name.
    std::string food;
};

} // namespace QNL
