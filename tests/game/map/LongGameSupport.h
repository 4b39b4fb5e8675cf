// A game of several years watched year by year: every citizen that ever lived is followed
// (births, deaths by cause), fires are counted as they start, and each year's end is
// described in one line: citizens, houses, deaths, births, goods in the stores, fires,
// buildings idle for lack of workers or goods, citizens without a home or work.
#pragma once

#include "tests/game/map/FirstYearSupport.h"

#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/map/GameMap.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

class LongGameWatch {
public:
    // The building icons that tell of idleness (the buildings' shared icon set).
    enum IdleIcon : uint32_t {
        noIngredients = 0,
        noBuildIngredients = 1,
        noResources = 2,
        noWorkers = 4,
        noFirewood = 6,
        noFood = 8,
        noBarn = 12,
    };

    LongGameWatch() { sample(true); }

    // Takes in new citizens and deaths, fires started and the idle share of each building.
    void sample(bool start = false) {
        QNL::GameMap& map = *QNL::GameMap::getInstance();
        std::set<QNL::ObjectUID> present;
        for (const std::shared_ptr<QNL::Human>& citizen : map.getCitizens()) {
            present.insert(citizen->getUID());
            auto found = citizens_.find(citizen->getUID());
            if (found == citizens_.end()) {
                found = citizens_.emplace(citizen->getUID(), Seen{citizen}).first;
                if (!start)
                    (citizen->isChild() ? births_ : arrivals_) += 1;
            }
            // The map lets a dead citizen's house go when it takes him out, before a sample.
            if (!FirstYear::isLost(*citizen))
                found->second.home = citizen->getHouse() ? citizen->getHouse()->getUID() : 0;
        }
        for (auto& [uid, seen] : citizens_) {
            if (seen.dead)
                continue;
            if (FirstYear::isLost(*seen.citizen) || present.count(uid) == 0) {
                seen.dead = true;
                ++deaths_[cause(*seen.citizen)];
                if (cause(*seen.citizen) != "old")
                    notes_ += " [" + death(*seen.citizen, seen.home) + "]";
            }
        }
        ++samples_;
        for (const std::shared_ptr<QNL::Building>& building : map.getBuildings()) {
            const bool burning = building->hasFlag(QNL::BURNING);
            bool& was = burning_[building->getUID()];
            fires_ += burning && !was ? 1 : 0;
            was = burning;
            if (building->getState() != QNL::BUILDING_BUILT)
                continue;
            Idle& idle = idle_[building->getUID()];
            idle.name = building->getName();
            idle.noWorkers += building->isIconVisible(noWorkers) ? 1 : 0;
            for (uint32_t icon : {noIngredients, noResources, noFirewood, noFood, noBarn})
                idle.noGoods += building->isIconVisible(icon) ? 1 : 0;
            ++idle.samples;
        }
    }

    static std::string cause(const QNL::Human& citizen) {
        if (citizen.getSatiety() == 0)
            return "starved";
        if (citizen.getHeat() == 0)
            return "frozen";
        if (citizen.getAge() >= citizen.getDeadAge())
            return "old";
        if (citizen.isDiseased())
            return "diseased";
        return citizen.getHealth() == 0 ? "killed" : "other";
    }

    // Who died and where: age, role, place, and the home he last had alive with its goods.
    static std::string death(const QNL::Human& citizen, QNL::ObjectUID homeUID) {
        std::ostringstream out;
        out << cause(citizen) << " " << citizen.getName() << " age " << static_cast<int>(citizen.getAge()) << " role '"
            << citizen.getWorkRole() << "'";
        const D3DXVECTOR2 at = citizen.getPos();
        out << " at " << static_cast<int>(at.x) << "," << static_cast<int>(at.y);
        const std::shared_ptr<QNL::Building> house = QNL::GameMap::getInstance()->findBuilding(homeUID);
        if (homeUID != 0 && house) {
            const D3DXVECTOR2 home = house->getPos();
            uint32_t food = 0;
            for (const auto& [resource, count] : house->getResources())
                food += resource == "firewood" ? 0 : count;
            out << " home " << static_cast<int>(home.x) << "," << static_cast<int>(home.y) << " holding " << food
                << " (goods but firewood)";
        } else {
            out << " homeless";
        }
        return out.str();
    }

    // The year's line; the counts of the year start again after it.
    std::string yearEnd(uint32_t year) {
        QNL::GameMap& map = *QNL::GameMap::getInstance();
        std::ostringstream out;
        size_t homeless = 0, workless = 0, children = 0;
        std::map<std::string, int> roles;
        for (const std::shared_ptr<QNL::Human>& citizen : map.getCitizens()) {
            if (citizen->isChild()) {
                ++children;
                continue;
            }
            homeless += citizen->getHouse() ? 0 : 1;
            const std::string role = citizen->getWorkRole();
            workless += role.empty() ? 1 : 0;
            ++roles[role.empty() ? "free" : role];
        }
        out << "year " << year << ": citizens " << map.getCitizens().size() << " (children " << children
            << ", homeless " << homeless << ", without work " << workless << "; roles";
        for (const auto& [role, count] : roles)
            out << " " << role << " " << count;
        out << "), houses " << builtCount("House") << ", births " << births_ << ", arrivals " << arrivals_
            << ", deaths";
        for (const auto& [what, count] : deaths_)
            out << " " << what << " " << count;
        std::map<std::string, uint32_t> goods;
        std::map<std::string, int> built;
        int burnt = 0;
        for (const std::shared_ptr<QNL::Building>& building : map.getBuildings()) {
            burnt += building->hasFlag(QNL::BURNT) ? 1 : 0;
            if (building->getState() != QNL::BUILDING_BUILT)
                continue;
            ++built[building->getName()];
            if (building->getName() == "Barn" || building->getName() == "Granary")
                for (const auto& [resource, count] : building->getResources())
                    goods[resource] += count;
        }
        out << "; fires " << fires_ << " (burnt " << burnt << "); buildings";
        for (const auto& [name, count] : built)
            out << " " << name << " " << count;
        out << "; stores";
        for (const auto& [resource, count] : goods)
            if (count > 0)
                out << " " << resource << " " << count;
        out << "; women (age timer chance living/beds)";
        for (const std::shared_ptr<QNL::Human>& citizen : map.getCitizens()) {
            if (citizen->isMale() || !citizen->isAdult())
                continue;
            const QNL::Building* house = citizen->getHouse();
            out << " " << static_cast<int>(citizen->getAge()) << "/" << citizen->getChildbearingTimer() << "/"
                << static_cast<int>(citizen->getChildbearingChance()) << "/"
                << (house ? std::to_string(house->getLivingCount()) + "of" + std::to_string(house->getMaxWorkerCount())
                          : std::string("none"));
        }
        out << "; idle most of the year:";
        for (const auto& [uid, idle] : idle_) {
            if (idle.samples == 0)
                continue;
            if (idle.noWorkers * 2 > idle.samples)
                out << " " << idle.name << "#" << uid << " no workers " << 100 * idle.noWorkers / idle.samples << "%";
            if (idle.noGoods * 2 > idle.samples)
                out << " " << idle.name << "#" << uid << " no goods " << 100 * idle.noGoods / idle.samples << "%";
        }
        if (!notes_.empty())
            out << "; deaths:" << notes_;
        notes_.clear();
        births_ = arrivals_ = fires_ = 0;
        deaths_.clear();
        idle_.clear();
        samples_ = 0;
        return out.str();
    }

    // Lets the citizens go; none may outlive the map.
    void clear() { citizens_.clear(); }

private:
    struct Seen {
        std::shared_ptr<QNL::Human> citizen;
        bool dead = false;
        // The house of the last sample that saw him alive.
        QNL::ObjectUID home = 0;
    };
    struct Idle {
        std::string name;
        uint64_t samples = 0, noWorkers = 0, noGoods = 0;
    };
    std::map<QNL::ObjectUID, Seen> citizens_;
    std::map<QNL::ObjectUID, bool> burning_;
    std::map<QNL::ObjectUID, Idle> idle_;
    std::map<std::string, int> deaths_;
    std::string notes_;
    int births_ = 0, arrivals_ = 0, fires_ = 0;
    uint64_t samples_ = 0;
};

} // namespace testsupport
