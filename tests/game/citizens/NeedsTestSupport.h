// The need and home-care tests' world: the citizens' world with barns, hospitals, schools and
// houses whose reach, visitor places and workers the test sets, the resources and diseases the
// behaviours name, the queued task types read from the queue's description, and the frame that
// drives a whole map.
#pragma once

#include "tests/game/citizens/CitizenTestSupport.h"

#include <game/config/DiseaseConfig.h>
#include <game/frame/FrameJobs.h>
#include <game/map/BarnsList.h>
#include <game/map/BarnsNavigation.h>
#include <game/map/HouseDataCache.h>
#include <game/map/HouseWaysInfo.h>
#include <game/world/GameTime.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace QNL::needstest {

// A built building of the test's reach and visitor places.
class NeedsBuilding : public livetest::LiveTestBuilding {
public:
    using LiveTestBuilding::LiveTestBuilding;
    bool canReach(const LiveObject*) const override { return reachable; }
    void setDurability(uint32_t value) { durability = value; }
};

class NeedsWorldTest : public citizentest::CitizenWorldTest {
protected:
    static constexpr uint32_t storageClass = 7;

    NeedsWorldTest() {
        GameConfig* config = GameConfig::getInstance();
        goods("water", 0, 0);
        goods("firewood", 0, 100);
        goods("coal", 0, 300);
        goods("herbs", 0, 0);
        goods("hammer", 0, 0);
        goods("bread", 300, 0);
        goods("fish", 300, 0);
        savedDiseases_ = config->diseaseCfgs;
        disease("pneumonia", false);
        disease("avitaminosis", false);
        disease("plague", true);
        disease("cold", false);
        config->diseaseCfgs = &diseases_;
        savedTools_ = config->tools;
        savedDresses_ = config->dresses;
        config->tools = {{"default_tool", 0.0f}, {"axe", 1.0f}};
        config->dresses = {{"default_dress", 0.0f}, {"coat", 1.0f}};
        savedMinFood_ = config->minFoodValue;
        config->minFoodValue = 300;
        savedResourcesRadius_ = params().getFloat("findResourcesRadius");
        savedSocialRadius_ = params().getFloat("findSocialBuildingsRadius");
        livetest::setGameParam("findResourcesRadius", 100.0f);
        livetest::setGameParam("findSocialBuildingsRadius", 100.0f);
        barnKind.name = "Barn";
        barnKind.housesBarn = true;
        barnKind.storageClass = storageClass;
        barnKind.visitorsMax = 4;
        hospitalKind.name = "Hospital";
        hospitalKind.profession = "hospital";
        hospitalKind.visitorsMax = 4;
        schoolKind.name = "School";
        schoolKind.profession = "school";
        schoolKind.visitorsMax = 1;
        houseKind.name = "House";
        houseKind.visitorsMax = 0;
    }

    ~NeedsWorldTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->diseaseCfgs = savedDiseases_;
        config->tools = savedTools_;
        config->dresses = savedDresses_;
        config->minFoodValue = savedMinFood_;
        livetest::setGameParam("findResourcesRadius", savedResourcesRadius_);
        livetest::setGameParam("findSocialBuildingsRadius", savedSocialRadius_);
        Game::instance().getGameInfo().storedAmounts.clear();
    }

    // A resource of the barns' storage class, weight 1.
    void goods(const std::string& name, uint32_t food, uint32_t warm) {
        ResourceConfig& r = resources_[name];
        r.name = name;
        r.weight = 1;
        r.food = food;
        r.warm = warm;
        r.storageClass = storageClass;
        r.transportAnimation = "forward";
    }

    void disease(const std::string& name, bool heavy) {
        DiseaseConfig& d = diseases_[name];
        d.name = name;
        d.heavy = heavy;
        d.medicamentCount = 2;
        d.healTime = 7000;
        d.diseaseChance = 200.0f;
    }

    std::shared_ptr<NeedsBuilding> building(float x, float y, const BuildingConfig* config) {
        auto made = std::make_shared<NeedsBuilding>(config);
        made->setPos(D3DXVECTOR2(x, y));
        made->setCellArea(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x),
                          static_cast<int32_t>(y));
        made->setCurrentState(BUILDING_BUILT);
        GameMap::getInstance()->addBuilding(made);
        return made;
    }

    // The house's barns list as measured ways would leave it: the barns in the given order.
    static void listBarns(const Building& house, const std::vector<const Building*>& barns) {
        HouseWaysInfo record;
        float length = 1.0f;
        for (const Building* barn : barns)
            record.addLenToBarn(length++, barn->getUID());
        GameMap::getInstance()->getBarnsNavigation().fill({{house.getUID(), &record}});
    }

    // The settlement's stock as the barns report it.
    static void stored(const std::string& name, int32_t amount) {
        Game::instance().getGameInfo().storedAmounts[name] = amount;
    }

    // A grown citizen kind of the script class whose needs last minutes, not seconds: hungry
    // at a fifth of its stomach, eating at full value at any age.
    static HumanConfig minutesKind(const std::string& luaClass) {
        HumanConfig made = citizenKind(luaClass);
        made.baseSpeed = 2.0f;
        made.maxSatiety = 300000;
        made.criticalSatiety = 60000;
        made.childSatietyCoef = 1.0f;
        made.teenSatietyCoef = 1.0f;
        made.adultSatietyCoef = 1.0f;
        return made;
    }

    // One frame of ms as the frame driver runs it: the clock, the agents' grid and way searches,
    // then the simulation step in one slice.
    static void simulationFrame(uint64_t ms) {
        GameTime::getInstance()->time += ms;
        GameMap::getInstance()->getPathAgentManager()->updateGrid();
        jobPathfinderUpdate(0);
        gameUpdate(ms, 16);
    }

    // The type names of the queued tasks, front first.
    static std::vector<std::string> taskTypes(const LiveObject& object) { return livetest::queuedTaskTypes(object); }

    // The description of the queued task at the index.
    static std::string taskText(const LiveObject& object, size_t index) {
        std::istringstream lines(object.getTasksDescription());
        std::string line;
        std::getline(lines, line);
        for (size_t i = 0; std::getline(lines, line); ++i)
            if (i == index)
                return line.erase(0, line.find_first_not_of('\t'));
        return std::string();
    }

    // A saved key of the queued task at the index, as text ("" when absent).
    static std::string taskValue(const LiveObject& object, size_t index, const char* key) {
        pugi::xml_document doc;
        pugi::xml_node w = doc.append_child("w");
        object.LiveObject::save(w);
        size_t i = 0;
        for (const pugi::xml_node task : w.child("l_o").child("tsks").children())
            if (i++ == index)
                return task.attribute(key).as_string();
        return std::string();
    }

    BuildingConfig barnKind;
    BuildingConfig hospitalKind;
    BuildingConfig schoolKind;
    BuildingConfig houseKind;
    DiseaseCfgs diseases_;

private:
    DiseaseCfgs* savedDiseases_ = nullptr;
    std::vector<EquipmentEntry> savedTools_;
    std::vector<EquipmentEntry> savedDresses_;
    uint32_t savedMinFood_ = 0;
    float savedResourcesRadius_ = 0.0f;
    float savedSocialRadius_ = 0.0f;
};

} // namespace QNL::needstest
