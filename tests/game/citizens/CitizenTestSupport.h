// The citizen tests' world: the living-object world with citizen script classes whose
// planning callbacks are chosen by their masks, a citizen kind with every value set, and
// resources for dresses, tools and foods.
#pragma once

#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>

#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

namespace QNL {

// Sets what the game reaches only through time.
class HumanTestAccess {
public:
    static void setDressDuration(Human& human, uint32_t ms) { human.dressDuration = ms; }
    static void setStudyTime(Human& human, uint32_t ms) { human.studyTime = ms; }
    static void setCart(Human& human, bool on) { human.additionWeight = on; }
    static void setTaskExecuted(Human& human, bool on) { human.taskExecuted = on; }
    static void setIconTimer(Human& human, uint32_t ms) { human.iconTimer = ms; }
    static void setWorkEfficiency(Human& human, float efficiency) { human.workEfficiency_ = efficiency; }
    static void setInfectionCountdown(Human& human, uint32_t ms) { human.infectionCountdown_ = ms; }
    static uint32_t infectionCountdown(const Human& human) { return human.infectionCountdown_; }
};

} // namespace QNL

namespace QNL::citizentest {

// "Walker" has no planning callbacks, "Surviver" only "surviveUpdate", "Idler" only
// "noworkUpdate"; each call is counted in "calls".
inline const char* citizenWorldScript = R"(
    calls = {}
    local function count(key) calls[key] = (calls[key] or 0) + 1 end
    local function define(name, mask)
        local class = regMeta(name, Human)
        class.getFuncBitMask = function(self) return mask end
        class.init = function(self, data) count(name .. ':init') lastInit = data end
        class.onNewAge = function(self) end
        class.surviveUpdate = function(self) count(name .. ':surviveUpdate') end
        class.noworkUpdate = function(self) count(name .. ':noworkUpdate') end
        class.updateDress = function(self) count('dress') end
        return class
    end
    define('Walker', 0)
    define('Surviver', 1)
    define('Idler', 2)
    local grazer = regMeta('Grazer', Animal)
    grazer.getFuncBitMask = function(self) return 0 end
    grazer.init = function(self, data) end
)";

class CitizenWorldTest : public livetest::LiveWorldTest {
protected:
    CitizenWorldTest() : LiveWorldTest(citizenWorldScript, 1) {
        GameConfig* config = GameConfig::getInstance();
        savedResources_ = config->resourceCfgs;
        savedFoods_ = config->foodsByVitamin;
        savedDeclining_ = config->diseaseDecliningCfgs;
        resource("default_dress", 0, 1.0f, 10, 1.0f, {});
        resource("default_tool", 0, 1.0f, 0, 1.0f, {});
        resource("coat", 5000, 0.5f, 0, 1.0f, {});
        resource("axe", 1000, 1.0f, 0, 2.0f, {});
        resource("bread", 0, 1.0f, 0, 1.0f, {vitaminHash("grain")});
        resource("fish", 0, 1.0f, 0, 1.0f, {vitaminHash("oil"), vitaminHash("grain")});
        config->resourceCfgs = &resources_;
        config->foodsByVitamin = {{static_cast<int32_t>(vitaminHash("grain")), {"bread", "fish"}},
                                  {static_cast<int32_t>(vitaminHash("oil")), {"fish"}}};
        config->diseaseDecliningCfgs = &declining_;
        kind = citizenKind("Walker");
    }

    ~CitizenWorldTest() override {
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->resourceCfgs = savedResources_;
        config->foodsByVitamin = savedFoods_;
        config->diseaseDecliningCfgs = savedDeclining_;
    }

    void resource(const std::string& name, uint32_t duration, float coldResist, int32_t coldMin,
                  float workBonus, std::set<uint32_t> vitamins) {
        ResourceConfig& r = resources_[name];
        r.name = name;
        r.weight = 1;
        r.equipDuration = duration;
        r.coldResist = coldResist;
        r.coldTemperatureMin = coldMin;
        r.workBonus = workBonus;
        r.vitamins = std::move(vitamins);
    }

    static HumanConfig citizenKind(const std::string& luaClass) {
        HumanConfig k;
        k.name = "Peasant";
        k.luaClass = luaClass;
        k.isCitizen = true;
        k.baseSpeed = 1.0f;
        k.radius = 0.3f;
        k.teenAge = 6;
        k.adultAge = 16;
        k.elderlyAge = 50;
        k.maxSatiety = 100000;
        k.criticalSatiety = 20000;
        k.maxHeat = 100000;
        k.criticalHeat = 20000;
        k.normalHeat = 80000;
        k.maxHealth = 100;
        k.carryingCapacity = 10;
        k.additionalCarryingCapacity = 20;
        k.dieRangeBegin = 60;
        k.dieRangeEnd = 70;
        k.educationTime = 3000;
        return k;
    }

    std::shared_ptr<Human> citizen(uint8_t age = 20, const HumanConfig* of = nullptr, float x = 10.0f,
                                   float y = 10.0f) {
        auto made = std::make_shared<Human>(true, age, of ? of : &kind, "born");
        EXPECT_TRUE(made->initFromConfig(D3DXVECTOR3(x, 0.0f, y)));
        return made;
    }

    // The names and "ms" values of the queued tasks, front first, as the queue saves them.
    static std::vector<std::pair<std::string, unsigned long long>> queued(const Human& human) {
        pugi::xml_document doc;
        pugi::xml_node w = doc.append_child("w");
        human.LiveObject::save(w);
        std::vector<std::pair<std::string, unsigned long long>> out;
        for (const pugi::xml_node t : w.child("l_o").child("tsks").children())
            out.emplace_back(t.attribute("name").as_string(), t.attribute("time").as_ullong(0));
        return out;
    }

    HumanConfig kind;
    ResourceCfgs resources_;
    DiseaseDecliningCfgs declining_{0.5f, 1.5f};

private:
    ResourceCfgs* savedResources_ = nullptr;
    std::map<int32_t, std::vector<std::string>> savedFoods_;
    DiseaseDecliningCfgs* savedDeclining_ = nullptr;
};

} // namespace QNL::citizentest
