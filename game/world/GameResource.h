// The things on the map that give raw resources. A resource source ages, grows through the
// visual stages of its configuration, may die of cold or of old age, and yields units to the
// citizens who mine it. A growing resource only carries an age and a model that follows it.
// Both place one scene brush through the map and keep its handle; the resource grids hold
// them, run the sources' growth step and refresh their models.
//
// Threads: the grid that holds an object drives it; no lock of their own.
#pragma once

#include "game/world/BaseObject.h"

#include <engine/scene/BrushHandle.h>

#include <cstdint>

namespace QNL {

struct ResourceConfig;
struct ResourceSourceConfig;

class GameResourceSource : public BaseObject {
public:
    // A new id; a random angle.
    GameResourceSource(const ResourceSourceConfig& config, uint32_t lifeTime);
    // Member by member, id and brush handle included; the resource grids keep sources by
    // value.
    GameResourceSource(const GameResourceSource& other);
    GameResourceSource& operator=(const GameResourceSource& other);

    std::string getLuaClassName() const override { return "GameResourceSource"; }
    LuaMachine* getLuaMachine() const override;
    // Follows the ground under the new position.
    void onTransform() override;
    // Reads "mine" and "a" after the position and id; "lT" is the grid loader's.
    void load(const pugi::xml_node& node) override;
    // "mine" and "lT" when not 0, then "a".
    void save(pugi::xml_node& node) const override;

    const ResourceSourceConfig* getCfg() const { return config; }
    const ResourceConfig* getOutCfg() const;
    // None when the source yields nothing additional.
    const ResourceConfig* getAdditionOutCfg() const;
    // Units the source yields now: grows with age, at least 1 (small kinds: as configured).
    uint32_t getResourceCount() const;
    uint32_t getAdditionResourceCount() const;
    void mine();
    bool isMined() const;
    uint16_t getMinedCount() const { return minedCount; }
    float getAngle() const;
    void setAngle(float radians);
    uint32_t getLifeTime() const { return lifeTime; }
    uint32_t getGrowTime() const { return growTime; }
    float getGrowScale() const;
    float getVisualScale() const;
    D3DXVECTOR3 getPos3D() const { return D3DXVECTOR3(pos.x, groundHeight, pos.y); }
    float getTerrainHeight() const { return groundHeight; }
    // The yaw in steps of 2 pi / 256.
    uint8_t getAngleByte() const { return angle; }
    // Places (or replaces) the brush of the current stage.
    void createBrush();
    BrushHandle getBrush() const { return brush; }
    void setBrush(const BrushHandle& handle) { brush = handle; }
    BrushHandle& getBrushRef() { return brush; }
    uint16_t getResourceClass() const { return resourceClass; }
    float getLifeTimeCoef() const { return static_cast<float>(lifeTimeCoef) / 16.0f; }
    int8_t getTemperatureMin() const { return minTemperature; }
    float getColdDieChance() const { return coldDieChance; }
    bool isDestroy() const { return (flags & destroyFlag) != 0; }
    bool isTransformDirty() const { return (flags & dirtyFlag) != 0; }

    // The growth step: cold may kill the source; age grows up to its largest life time.
    void grow(float temperature, uint32_t elapsed);
    // Writes the brush's world matrix when the source moved or grew, or when forced.
    void updateTransform(bool force);
    // The visual stage of a life time.
    size_t getStage(uint32_t time) const;

private:
    static constexpr uint8_t dirtyFlag = 1;
    static constexpr uint8_t destroyFlag = 2;

    bool isSmallKind() const;
    void die();

    uint32_t growTime;
    uint32_t lifeTime;
    float groundHeight = 0.0f;
    const ResourceSourceConfig* config;
    float coldDieChance;
    BrushHandle brush;
    uint16_t resourceClass;
    uint16_t minedCount = 0;
    int8_t minTemperature;
    uint8_t angle;
    uint8_t lifeTimeCoef;
    uint8_t flags = 0;
};

class GameGrowingResource : public BaseObject {
public:
    // A new id; a random angle; the configured growing time.
    GameGrowingResource(const ResourceSourceConfig& config, uint32_t lifeTime);
    // Member by member: position and id, then the growth, the angle, the configuration and
    // the brush handle. The map keeps growing resources by value.
    GameGrowingResource(const GameGrowingResource& other);
    GameGrowingResource& operator=(const GameGrowingResource& other);

    std::string getLuaClassName() const override { return "GameGrowingResource"; }
    LuaMachine* getLuaMachine() const override;
    void onTransform() override;
    // Reads "a" after the position and id.
    void load(const pugi::xml_node& node) override;
    // "lT" when not 0, then "a".
    void save(pugi::xml_node& node) const override;

    const ResourceSourceConfig* getCfg() const { return config; }
    float getAngle() const;
    uint32_t getLifeTime() const { return lifeTime; }
    uint32_t getGrowTimeMax() const { return growTime; }
    float getGrowScale() const;
    float getVisualScale() const;
    // Places the brush of the first stage.
    void initBrush();
    void removeBrush();
    // Writes the brush's world matrix when the object moved.
    void updateBrush();
    BrushHandle getBrush() const { return brush; }
    bool isTransformDirty() const { return transformDirty; }
    // The map's growth step: the changed flag tells whether the life time moved.
    void setLifeTime(uint32_t time);
    bool isChanged() const { return changed; }

private:
    bool transformDirty = true;
    bool changed = false;
    uint8_t angle;
    uint32_t lifeTime;
    uint32_t growTime;
    float groundHeight = 0.0f;
    const ResourceSourceConfig* config;
    BrushHandle brush;
};

} // namespace QNL
