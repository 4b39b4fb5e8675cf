// Plants a resource source of the named kind where the owner stands, when the kind's spacing
// to the other resources allows one at the given point.
#pragma once

#include "game/citizens/AiTask.h"

#include <plat/d3dx.h>

namespace QNL {

class TaskCreateResource : public AiTask {
public:
    TaskCreateResource(LiveObject* owner, const std::string& resType, D3DXVECTOR2 position);

    std::string getTypeName() const override { return "TaskCreateResource"; }
    std::string getDescription() const override { return getTypeName() + " (" + resType + ")"; }
    void save(pugi::xml_node& node) const override;
    // Without a kind the task fails; a refused spacing finishes it without planting.
    void doTask(uint64_t ms) override;

    const std::string& getResType() const { return resType; }
    const D3DXVECTOR2& getPosition() const { return position; }

private:
    std::string resType;
    D3DXVECTOR2 position;
};

} // namespace QNL
