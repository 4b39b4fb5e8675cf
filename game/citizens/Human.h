// A citizen or stranger: a living object of kind 0. Stand-in: the citizen's life, needs and
// tasks come with the citizens; today it keeps its position and state for the cameras, the
// food types it ate, its saddle animal, its work role and its kind's configuration. Objects
// come from the citizen pool and are counted while they live.
#pragma once

#include "game/world/LiveObject.h"
#include "game/world/StatusIcons.h"

#include <engine/core/FixedObjectPool.h>

#include <plat/d3dx.h>

#include <atomic>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class Animal;
struct FirstPersonCameraSettings;
struct HumanConfig;

// When a citizen last ate a food type (the type's name hash; game milliseconds).
struct FoodTypeRecord {
    uint32_t type = 0;
    uint64_t lastEaten = 0;
};

class Human : public LiveObject, public std::enable_shared_from_this<Human> {
public:
    QNL_POOLED_ALLOCATION(pool)

    // A citizen without a script class (the cameras' stand-in view of a citizen).
    Human();
    // A citizen of a kind, with the kind's script class.
    Human(bool male, uint8_t age, const HumanConfig* config);
    ~Human() override;
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    // The citizen callback names, filled on first use.
    static std::vector<std::string> getLuafuncNames();

    // Blocks of 4 MiB, cells on multiples of 8.
    static FixedObjectPool<> pool;
    // Existing citizens.
    static std::atomic<uint64_t> liveCount;

    const HumanConfig* getConfig() const { return config_; }
    // The kind's adult age in seasons; 0 without a kind.
    uint32_t getAdultAge() const;
    // The role of the citizen's work, such as "hunter".
    std::string getWorkRole() const { return workRole; }
    std::string workRole;
    // The riding animal, or null when none or gone.
    Animal* getSaddleAnimal() const;
    void setSaddleAnimal(const std::shared_ptr<Animal>& animal);
    void resetSaddleAnimal() { saddleAnimal_.reset(); }

    void execTasks(uint64_t elapsedMs) override;

    float x = 0.0f;
    float y = 0.0f;
    int32_t state = 0;
    double age = 0.0;
    // Oldest meal first.
    std::vector<FoodTypeRecord> foodTypes;

    // Stand-in for the living object's name and map position: the ability keys use them.
    std::string getName() const override { return name; }
    // A citizen with a path agent stands where its agent is.
    D3DXVECTOR2 getPos() const override { return getPathAgent() ? LiveObject::getPos() : D3DXVECTOR2(x, y); }
    std::string name;

    // Stand-in for the living object's walking and head: the camera uses them.
    // Remembers the walking direction and the game step it was given.
    void updateMoveAnimation(const D3DXVECTOR3& dir, uint32_t gameStep);
    // The head for a first-person row: the position raised by its height offset and moved
    // forward along the facing direction by its forward offset.
    D3DXVECTOR3 getHeadPosition(const FirstPersonCameraSettings& row) const;
    // Facing direction on the ground (x, z).
    float dirX = 1.0f;
    float dirZ = 0.0f;
    // Ground height under the citizen.
    float groundHeight = 0.0f;
    // Name of the current skeletal animation.
    std::string animationName;
    D3DXVECTOR3 moveDirection{0.0f, 0.0f, 0.0f};
    uint32_t moveGameStep = 0;

private:
    const HumanConfig* config_ = nullptr;
    std::weak_ptr<Animal> saddleAnimal_;
};

} // namespace QNL
