// Each slice: one pile of the free-pile queue is offered, shortest walk first, to the available
// labourers' script "transferResourceOut" and reserved for the first who accepts. A pile nobody
// takes goes back to the queue (see perform); one that nobody can reach leaves the map.
#pragma once

#include "game/map/GameMapTask.h"
#include "game/world/BaseObject.h"

#include <cstdint>

namespace QNL {

class ResourceOut;

class TransportResourceTask : public GameMapTask {
public:
    TransportResourceTask() : GameMapTask(L"TransportResourceTask") { searchShortestFirst(); }

    // Pops the next pile and, when some barn could take a carrier's load of it, collects its
    // candidates; the pile goes back to the queue when it cannot be served now.
    void start() override;
    // Offers the pile, while nobody else holds it, to the candidates still free, shortest
    // path first.
    void perform() override;
    std::string getName() const override { return "TransportResourceTask"; }

    // Ranks the qualifying labourers by their straight-line distance to the pile's ground point
    // and requests paths for the nearest; true (and the pile kept as the task's item) when any
    // was made.
    bool initTask(const ResourceOut& pile);

    ObjectUID getResourceOutUid() const { return resourceOutUid; }

    // How much of the resource one carrier takes: the peasant's carrying capacity over the
    // resource's weight (a weightless resource counts as weight 1).
    static uint32_t carrierLoad(const std::string& resource);

private:
    ObjectUID resourceOutUid = 0;
};

} // namespace QNL
