// The disasters' world: the small test map with its resource grids and kinds, the game
// parameters and the tornado table of the test's own (restored afterwards), a land scale,
// the two damage accumulators at 0, and buildings that record the damage handed to them.
#pragma once

#include "tests/game/map/ResourceMapTestSupport.h"
#include "tests/support/DisastersMode.h"

#include <game/config/GameParams.h>
#include <game/config/GenerationConfig.h>
#include <game/world/Earthquake.h>
#include <game/world/Tornado.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QNL::disastertest {

// Records every damage the map's step hands over.
class DisasterProbeBuilding : public Building {
public:
    explicit DisasterProbeBuilding(const BuildingConfig* config) : Building(config) {}
    void applyDamage(uint32_t amount) override {
        damages.push_back(amount);
        Building::applyDamage(amount);
    }
    uint32_t total() const {
        uint32_t sum = 0;
        for (uint32_t d : damages)
            sum += d;
        return sum;
    }
    std::vector<uint32_t> damages;
};

class DisasterTest : public restest::ResourceMapTest {
protected:
    DisasterTest() {
        GameConfig* config = GameConfig::getInstance();
        savedParams = config->params;
        savedTornadoCfgs = config->tornadoCfgs;
        config->tornadoCfgs = &tornadoTable;
        GameInfo& info = Game::instance().getGameInfo();
        savedScale = info.ecosystemTimeCoeficient;
        info.ecosystemTimeCoeficient = 1.0f;
        tornadoDamageTime() = 0;
        earthquakeDamageTime(1000) = 0;
        ignored.damageIgnore = true;

        setInt("tornadoTemperatureMin", 12);
        setUint("tornadoLifeTime", 8000);
        setUint("tornadoDamage", 100);
        setFloat("tornadoResourceRadius", 3.0f);
        setFloat("tornadoBuildingRadius", 8.0f);
        setFloat("tornadoPartLen", 10.0f);
        setFloat("tornadoOffsetLen", 0.0f);
        setUint("earthquakTimeout", 600);
        setUint("earthquakeDamageTimeout", 1000);
        setFloat("earthquakeDamageRadius", 6.0f);
        setFloat("earthquakeDamage", 20.0f);
        setFloat("ecosystemPlantRadius", 2.0f);
        tornadoTable = {{0.0f, 7000}, {100.0f, 8000}, {100.0f, 9000}};
    }

    ~DisasterTest() override {
        GameConfig* config = GameConfig::getInstance();
        config->params = savedParams;
        config->tornadoCfgs = savedTornadoCfgs;
        GameInfo& info = Game::instance().getGameInfo();
        info.ecosystemTimeCoeficient = savedScale;
    }

    static size_t paramIndex(const std::vector<std::string>& names, const std::string& name) {
        const auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name;
        return static_cast<size_t>(it - names.begin());
    }
    void setInt(const std::string& name, int32_t value) {
        GameConfig::getInstance()->params.intValues[paramIndex(GameParams::intNames, name)] = value;
    }
    void setUint(const std::string& name, uint32_t value) {
        GameConfig::getInstance()->params.uintValues[paramIndex(GameParams::uintNames, name)] = value;
    }
    void setFloat(const std::string& name, float value) {
        GameConfig::getInstance()->params.floatValues[paramIndex(GameParams::floatNames, name)] = value;
    }

    // A game time in the given game year.
    static uint64_t inYear(uint64_t year) { return year * 12000 * 1000 + 1000; }

    std::shared_ptr<DisasterProbeBuilding> building(float x, float y, uint32_t state = 4,
                                                    const BuildingConfig* config = nullptr) {
        auto b = std::make_shared<DisasterProbeBuilding>(config ? config : &kind);
        b->setPos(D3DXVECTOR2(x, y));
        b->setCurrentState(state);
        map().addBuilding(b);
        return b;
    }

    TornadoCfgs tornadoTable;
    BuildingConfig kind;
    BuildingConfig ignored;

private:
    GameParams savedParams;
    TornadoCfgs* savedTornadoCfgs = nullptr;
    float savedScale = 0.0f;
    testsupport::DisastersMode disasters{true};
};

} // namespace QNL::disastertest
