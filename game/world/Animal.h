// An animal of the map: wild game that roams, grazes and flees from people, and domestic
// animals that live in a house, eat and drink from its storage, produce into it, breed and
// are slaughtered there. Each belongs to a kind (a read-only AnimalConfig) and to the kind's
// Lua class, which may define the callbacks "update" (plans alone) and "action".
//
// Only the map's animal creation constructs animals, in a cell of the animal pool; an animal
// lives in shared pointers. Planning, execution and update run on the task manager's
// workers, one worker per animal at a time; the constructor holds the script lock across
// "getFuncBitMask" and "init". The pool and the live count lock themselves.
#pragma once

#include "game/world/LiveObject.h"

#include <engine/core/FixedObjectPool.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

struct AnimalConfig;
class Human;

class Animal : public LiveObject, public std::enable_shared_from_this<Animal> {
public:
    std::weak_ptr<LiveObject> getWeakPtr() override { return weak_from_this(); }
    QNL_POOLED_ALLOCATION(pool)

    // Bits of the callback mask.
    static constexpr uint32_t updateCallbackBit = 1;
    static constexpr uint32_t actionCallbackBit = 2;

    // initData goes to the Lua "init". A kind without a Lua class has no script peer and no
    // callbacks.
    Animal(bool male, uint8_t age, const AnimalConfig* config, const std::string& initData);
    ~Animal() override;

    // The animal callback names, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    const AnimalConfig* getConfig() const { return config_; }
    const AnimalConfig* getCfg() const { return config_; }
    uint32_t getFuncBitMask() const { return funcBitMask_; }
    uint32_t getProductionTimer() const { return productionTimer_; }
    void setProductionTimer(uint32_t ms) { productionTimer_ = ms; }

    // A copy of the kind's animation list of a state ("walk", "stay", "eat", "sleep",
    // "die"); an empty list stops the program.
    std::vector<std::string> getAnimations(const std::string& state) const;
    void setWorkerOwn(Human* citizen);
    Human* getWorkerOwn() const;
    std::wstring getTypeName() const;

    void save(pugi::xml_node& node) const override;
    using LiveObject::load;
    bool load(const pugi::xml_node& node, int version) override;
    std::string getName() const override;
    float getRadius() const override;
    float getSphereRadius() const override;
    D3DXVECTOR3 getSphereCenter() const override;
    std::string getAnimationDie() override;
    uint32_t updateChildbearingTimer(uint32_t ms) override;
    uint32_t getSatietyMax() const override;
    bool isHungry() const override;
    bool isThirst() const override;
    uint32_t getWaterSatietyMax() const override;
    void setHouse(Building* house) override;
    void dropHouse() override;
    bool hasNeeds() const override;
    using LiveObject::update;
    void update(uint64_t elapsedMs) override;
    void execTasks(uint64_t elapsedMs) override;
    void planTasks() override;
    void logDeath(const std::wstring& reason, const D3DXVECTOR2& position) override;
    void giveBirth() override;
    void die(const std::string& animation, const std::string& logText) override;
    float getModelRotateAngle() const override;
    void leaveLoot() override;
    void updateMesh() override;
    uint8_t rollDeadAge() override;
    float getBaseSpeed() const override;

    // Blocks of 4 MiB, cells on multiples of 8; freed at program end.
    static FixedObjectPool<> pool;
    // Existing animals.
    static std::atomic<uint64_t> liveCount;

private:
    // Calls "action" and answers its boolean (false by default).
    bool tryAction();
    void planWild(bool doAction, uint32_t waitMultiplier);
    // Slaughter, feeding, drinking, pregnancy and the pen walk; false when the animal was
    // slaughtered, which ends the plan.
    bool planInHouse(Building& house);
    // Whether the native house plan will run next: an empty queue, no script plan, a house.
    bool plansInHouseNext() const;
    // Kills the animal for its house when the slaughter's terms hold and another animal of the
    // house lives on.
    void decideSlaughter(Building& house);
    // True when the animal fled and planning is over.
    bool fleeFromPeople();
    std::string randomAnimation(const std::string& state) const;

    const AnimalConfig* config_;
    std::atomic<uint32_t> productionTimer_{0};
    std::weak_ptr<Human> owner_;
    uint32_t funcBitMask_ = 0;
    // The slaughter was decided at the end of this slice's execution, for the plan after it.
    bool slaughterDecided_ = false;
};

} // namespace QNL
