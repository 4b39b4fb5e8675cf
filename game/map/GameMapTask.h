// A map task: matches waiting work with citizens. start (on a worker, beside the other tasks'
// starts) collects candidates and turns the nearest into path requests; perform (on the map's
// thread) searches them on all workers and gives the work to the candidates with the shortest
// reachable ways. Empty between two slices.
#pragma once

#include "game/map/MyAllocators.h"
#include "game/map/PathWorkerObject.h"
#include "game/map/PathsFinder.h"

#include <Navigation/QuadTreePath.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

class Building;
class Human;

class GameMapTask : public PathsFinder {
public:
    // The map's building list type.
    using Buildings = std::vector<std::shared_ptr<Building>, AlignedContainerAllocator<std::shared_ptr<Building>>>;

    explicit GameMapTask(const wchar_t* name) : PathsFinder(name) {}
    ~GameMapTask() override;

    // Searches the requested paths; subclasses call it first.
    virtual void perform();
    virtual void start() = 0;
    virtual std::string getName() const = 0;

    // Turns the nearest candidates with a living citizen, at most maxCount, into path
    // requests; the others are deleted. Leaves the candidates empty; the count added.
    uint32_t addCandidatePaths(uint32_t maxCount);

    size_t getCandidatesCount() const { return candidates.size() + listed.size(); }

    // A citizen free for labourer work: grown (or, with teenAllowed, a teenager), available
    // without a saddle animal, holding no transport storage, and without a work role, a work
    // house, or with a role other than "builder" that may take labourer tasks.
    static bool isLaborerCandidate(Human& citizen, bool teenAllowed);

protected:
    // Hands the reachable paths to visit shortest first, each path destroyed after its visit;
    // stops when visit answers false.
    template <class Visit> void takeShortestPaths(Visit&& visit) {
        while (!paths.empty()) {
            QuadTreePath* path = extractSmallestPath();
            if (!path)
                break;
            const bool more = visit(*static_cast<PathWorkerObject*>(path->owner));
            removePath(path);
            if (!more)
                break;
        }
    }

    // A candidate that can still take the work when the claim loop reaches it: available
    // without a saddle animal and holding no transport storage.
    static bool isStillFree(Human& citizen);

    // Appends one candidate walking to target for each citizen of the map's list, in list
    // order, that is a labourer candidate (grown ones only); the count appended.
    size_t addLaborerCandidates(const D3DXVECTOR3& target);

    // Pairs each citizen that admit accepts with each of the buildings nearer than radius
    // that has a free "Build_" pivot for it; the pivot is the candidate's target.
    void addBuildingPivotCandidates(const Buildings& buildings, float radius, const std::function<bool(Human&)>& admit);

    // Hands every reachable pair of addBuildingPivotCandidates, shortest way first, whose
    // citizen still lives and is available and whose building still stands, to send.
    void sendToBuildingPivots(const std::function<void(Human&, Building&)>& send);

    // Sets the started mark of the task's debug record.
    static void markStarted(int record);
    static void setCandidateCount(int record, size_t count);

    // A candidate of a citizen (and a building) of the map's lists, which do not change while a
    // start runs: it holds them plainly, and only the nearest, as they become path requests,
    // take their weak references. So the starts beside each other do not all write the
    // citizens' reference counts.
    struct ListedCandidate {
        float distance;
        Human* worker;
        Building* building;
        D3DXVECTOR3 target;
    };
    void addCandidate(float distance, Human& worker, const D3DXVECTOR3& target,
                      Building* building = nullptr) {
        listed.push_back(ListedCandidate{distance, &worker, building, target});
    }

    std::vector<std::unique_ptr<PathWorkerObject>> candidates;
    std::vector<ListedCandidate> listed;

    // The distances and places in listed of the count nearest, nearest first, when their
    // distances differ from each other and are below every other's; false (and nearest left
    // in any state) when not.
    static bool selectNearestApart(const std::vector<ListedCandidate>& listed, size_t count,
                                   std::vector<std::pair<float, uint32_t>>& nearest);

private:
    static std::unique_ptr<PathWorkerObject> makeCandidate(const ListedCandidate& entry);
    uint32_t addListedPaths(uint32_t maxCount);
    // addPath, counting in added the path it appended, if any.
    void addAndCount(const D3DXVECTOR3& start, const D3DXVECTOR3& target, PathWorkerObject* candidate,
                     uint32_t& added);
};

} // namespace QNL
