// Turns the owner step by step until it faces a direction.
#pragma once

#include "game/citizens/AiTask.h"

#include <plat/d3dx.h>

#include <string>

namespace QNL {

class TaskRotate : public AiTask {
public:
    TaskRotate(LiveObject* owner, D3DXVECTOR2 direction);
    std::string getTypeName() const override { return "TaskRotate"; }
    void save(pugi::xml_node& node) const override;
    void doTask(uint64_t ms) override;

    const D3DXVECTOR2& getDirection() const { return direction; }

protected:
    D3DXVECTOR2 direction;
};

} // namespace QNL
