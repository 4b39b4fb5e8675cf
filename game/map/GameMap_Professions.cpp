// The map's house caches, the profession counts and the relocation of citizens.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/HumanConfig.h"
#include "game/frame/FrameJobs.h"
#include "game/map/FindProfessionCitizenTask.h"
#include "game/terrain/BuildingWaysGrid.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

// Where the cursor pass of the relocation resumes; survives maps.
uint32_t relocationCursor = 0;

bool professionIsGrown(const Human& human) {
    return !human.isChild();
}

bool professionCanMove(const Human& human) {
    return professionIsGrown(human) && !human.isChildbearing() && human.getHouse() != nullptr;
}

void professionMoveInto(Human& a, Building* aTarget, Human& b, Building* bTarget) {
    a.setHouse(nullptr);
    b.setHouse(nullptr);
    a.setHouse(aTarget);
    b.setHouse(bTarget);
}

void professionSortByWorkers(GameMap::BuildingVector& buildings) {
    std::stable_sort(buildings.begin(), buildings.end(),
                     [](const std::shared_ptr<Building>& a, const std::shared_ptr<Building>& b) {
                         return a->getWorkerCount() < b->getWorkerCount();
                     });
}

void professionDropRole(Human& human) {
    human.setWorkRole(std::string());
    human.dropWorkHouse();
}

} // namespace


// --- professions ---

bool GameMap::changeProfession(const std::string& profession, int wanted, Building* building) {
    std::lock_guard<std::mutex> lock(professionMutex_);
    guardedStep(QNL_HERE, "GameMap.changeProfession", [&] {
        waitPathFinderUpdate();
        int current = 0;
        for (const std::shared_ptr<Human>& citizen : citizens_)
            if (citizen->getWorkRole() == profession)
                ++current;
        const bool raise = wanted >= current;
        // Wide: a script's count at the integer limits is no overflow.
        int64_t n = raise ? int64_t{wanted} - current : int64_t{current} - wanted;

        const bool builder = profession == "builder";
        BuildingVector candidates;
        if (builder) {
            std::lock_guard<std::mutex> lock(constructionMutex_);
            for (const uint32_t uid : constructionQueue_)
                if (std::shared_ptr<Building> b = findBuilding(uid); b && b->getType() != 12)
                    candidates.push_back(std::move(b));
        } else {
            candidates = getProfessionWorkplaces(profession, false);
        }
        std::shared_ptr<Building> passed = building ? building->shared_from_this() : nullptr;
        const auto placePassed = [&candidates, &passed](bool front) {
            if (!passed)
                return;
            candidates.erase(std::remove(candidates.begin(), candidates.end(), passed), candidates.end());
            candidates.insert(front ? candidates.begin() : candidates.end(), passed);
        };

        if (raise) {
            bool assigned = !candidates.empty();
            while (assigned && n > 0) {
                assigned = false;
                if (!builder)
                    professionSortByWorkers(candidates);
                placePassed(true);
                for (const std::shared_ptr<Building>& b : candidates) {
                    if (b->paused || b->getWorkerCount() >= b->getMaxWorkerCount())
                        continue;
                    FindProfessionCitizenTask task(b.get());
                    guardedStep(QNL_HERE, "GameMap.changeProfession(start FindProfessionCitizenTask)",
                                [&task] { task.start(); });
                    if (task.perform(profession)) {
                        --n;
                        assigned = true;
                        break;
                    }
                }
            }
            for (const std::shared_ptr<Human>& citizen : citizens_) {
                if (n <= 0)
                    break;
                if (citizen->getWorkRole().empty() && citizen->getAge() >= citizen->getAdultAge()) {
                    citizen->setWorkRole(profession);
                    citizen->dropWorkHouse();
                    --n;
                }
            }
        } else {
            for (const std::shared_ptr<Human>& citizen : citizens_) {
                if (n <= 0)
                    break;
                if (citizen->getWorkRole() == profession && !citizen->getWorkHouse()) {
                    professionDropRole(*citizen);
                    --n;
                }
            }
            bool removed = !candidates.empty();
            while (removed && n > 0) {
                removed = false;
                if (!builder)
                    professionSortByWorkers(candidates);
                placePassed(false);
                for (auto it = candidates.rbegin(); it != candidates.rend() && !removed; ++it) {
                    const size_t slots = (*it)->getWorkerCount();
                    for (size_t i = 0; i < slots; ++i) {
                        const std::shared_ptr<LiveObject> member = (*it)->getWorker(i);
                        Human* worker = dynamic_cast<Human*>(member.get());
                        if (worker && worker->getWorkRole() == profession) {
                            professionDropRole(*worker);
                            --n;
                            removed = true;
                            break;
                        }
                    }
                }
            }
            for (const std::shared_ptr<Human>& citizen : citizens_) {
                if (n <= 0)
                    break;
                if (citizen->getWorkRole() == profession) {
                    professionDropRole(*citizen);
                    --n;
                }
            }
        }
    });
    return true;
}

// --- relocation ---

void GameMap::relocateHumans() {
    if (buildingWaysGrid_ && buildingWaysGrid_->hasUpdatingCells())
        return;
    const size_t count = citizens_.size();
    if (count == 0)
        return;
    // Pair swaps by total cost.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::shared_ptr<Human> pickedA = getRandomElement(citizens_);
        const std::shared_ptr<Human> pickedB = getRandomElement(citizens_);
        Human* a = pickedA.get();
        Human* b = pickedB.get();
        if (a == b || !professionCanMove(*a) || !professionCanMove(*b))
            continue;
        Building* ha = a->getHouse();
        Building* hb = b->getHouse();
        if (!ha || !hb)
            continue;
        const float own = ha->getRelocationCost(a, 0.3f) + hb->getRelocationCost(b, 0.3f);
        const float crossed = hb->getRelocationCost(a, 0.3f) + ha->getRelocationCost(b, 0.3f);
        if (own > crossed)
            professionMoveInto(*a, hb, *b, ha);
    }
    // The cursor pass.
    if (relocationCursor >= count)
        relocationCursor = 0;
    BuildingVector houses;
    // Each collected house's living count, counted once and recounted for the two houses of
    // each move: nothing else moves citizens between houses while this job runs.
    std::vector<uint32_t> living;
    bool housesCollected = false;
    const auto livingOf = [&houses, &living](Building* house) {
        for (size_t i = 0; i < houses.size(); ++i)
            if (houses[i].get() == house)
                return living[i];
        return house->getLivingCount();
    };
    const auto recount = [&houses, &living](Building* house) {
        for (size_t i = 0; i < houses.size(); ++i)
            if (houses[i].get() == house)
                living[i] = house->getLivingCount();
    };
    for (int visited = 0; relocationCursor < count && visited < 10; ++visited, ++relocationCursor) {
        Human& citizen = *citizens_[relocationCursor];
        if (citizen.isChild())
            continue;
        if (citizen.relocationTimer >= 0)
            continue;
        citizen.relocationTimer = 1000;
        Building* own = citizen.getHouse();
        if (own) {
            if (citizen.isChildbearing())
                continue;
            bool hasChild = false;
            int grown = 0;
            const size_t slots = own->getWorkerCount();
            for (size_t i = 0; i < slots; ++i) {
                const std::shared_ptr<LiveObject> member = own->getWorker(i);
                Human* inhabitant = dynamic_cast<Human*>(member.get());
                if (!inhabitant)
                    continue;
                if (inhabitant->isChild())
                    hasChild = true;
                else
                    ++grown;
            }
            if (hasChild && grown <= 1)
                continue;
        }
        if (!housesCollected) {
            houses = getBuildingsByType(9, false, 4);
            living.reserve(houses.size());
            for (const std::shared_ptr<Building>& house : houses)
                living.push_back(house->getLivingCount());
            housesCollected = true;
        }
        std::vector<std::pair<Building*, uint32_t>> candidates;
        for (size_t i = 0; i < houses.size(); ++i)
            if (living[i] < houses[i]->getMaxWorkerCount())
                candidates.emplace_back(houses[i].get(), living[i]);
        if (candidates.empty())
            continue;
        if (own && std::none_of(candidates.begin(), candidates.end(),
                                [own](const std::pair<Building*, uint32_t>& entry) { return entry.first == own; }))
            candidates.emplace_back(own, livingOf(own));
        float sum = 0.0f;
        for (const auto& [house, n] : candidates) {
            const int64_t inhabitants = static_cast<int64_t>(n) - (house == own ? 1 : 0);
            sum += static_cast<float>(inhabitants) / static_cast<float>(house->getMaxWorkerCount());
        }
        const float level = std::max(sum / static_cast<float>(candidates.size()), 0.3f);
        std::vector<std::pair<float, Building*>> costs;
        for (const auto& [house, n] : candidates)
            costs.emplace_back(house->getRelocationCost(&citizen, level, n), house);
        std::sort(costs.begin(), costs.end(),
                  [](const std::pair<float, Building*>& x, const std::pair<float, Building*>& y) {
                      return x.first < y.first;
                  });
        for (const auto& entry : costs) {
            if (entry.second == own)
                break;
            if (entry.second->canReach(&citizen)) {
                citizen.setHouse(entry.second);
                if (own)
                    recount(own);
                recount(entry.second);
                break;
            }
        }
    }
    // Random improving swaps.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const size_t i = static_cast<size_t>(randomNumber()) % count;
        const size_t j = static_cast<size_t>(randomNumber()) % count;
        if (i == j)
            continue;
        Human* a = citizens_[i].get();
        Human* b = citizens_[j].get();
        if (!professionCanMove(*a) || !professionCanMove(*b))
            continue;
        Building* ha = a->getHouse();
        Building* hb = b->getHouse();
        if (!ha || !hb || ha == hb)
            continue;
        const float a1 = ha->getRelocationCost(a, 0.5f);
        const float a2 = hb->getRelocationCost(a, 0.5f);
        const float b1 = hb->getRelocationCost(b, 0.5f);
        const float b2 = ha->getRelocationCost(b, 0.5f);
        if (a1 > a2 && b1 > b2 && hb->canReach(a) && ha->canReach(b)) {
            professionMoveInto(*a, hb, *b, ha);
            QLOG(0) << "swapped humans [" << static_cast<const void*>(a) << "]<>[" << static_cast<const void*>(b)
                    << "] l1:" << a1 << ">" << a2 << " l2:" << b1 << ">" << b2;
        }
    }
}

} // namespace QNL
