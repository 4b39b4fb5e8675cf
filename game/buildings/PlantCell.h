// One cell of a field: the plant growing there, its state (empty, growing, ripening, ripe,
// withered), its growth time and the scene model that shows it.
//
// Threads: the field's tick (a worker of the map's "buildings" job) and the citizens' tasks on
// other workers read and change a cell; it has no lock of its own, the reservation flag is a
// plain byte that those callers test and set. Model placement and removal go through the map's
// brush operations, which lock the scene. A cell owns its brush: moving a cell hands the brush
// over, destroying it takes the model off the map.
#pragma once

#include "game/config/PlantConfig.h"

#include <engine/lua/ILuaClass.h>
#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

enum PlantCellState : uint8_t {
    PLANT_CELL_EMPTY = 0,
    PLANT_CELL_GROWING = 1,
    PLANT_CELL_RIPENING = 2,
    PLANT_CELL_RIPE = 3,
    PLANT_CELL_WITHERED = 4,
};

class PlantCell : public ILuaClass {
public:
    explicit PlantCell(const D3DXVECTOR2& pos = D3DXVECTOR2(0.0f, 0.0f), const PlantConfig* config = nullptr);
    virtual ~PlantCell();
    PlantCell(const PlantCell&) = delete;
    PlantCell& operator=(const PlantCell&) = delete;
    PlantCell(PlantCell&& other) noexcept;
    PlantCell& operator=(PlantCell&& other) noexcept;

    std::string getLuaClassName() const override { return "PlantCell"; }

    // Reads the cell's keys; the configuration of a version 8 save is the one the field gave.
    virtual void load(const pugi::xml_node& node, uint32_t version);
    // Writes "rsrv" when reserved and, for a cell that is not empty, "time", "s", "a", "t", "hc"
    // where they are not 0.
    virtual void save(pugi::xml_node& node) const;

    uint8_t getState() const { return state; }
    // Enters the state; an empty cell starts over with a new rotation and variant. The model follows.
    void setState(uint8_t newState);
    uint32_t getTime() const { return time; }
    // Grows the plant by ms of game time, slowed down unless fullSpeed and in the cold.
    void addTime(uint32_t ms, bool fullSpeed);
    // Sets the growth time and moves on to ripening or ripe when the state's time is up.
    void setTime(uint32_t t);
    uint8_t getHarvestCount() const { return harvestCount; }
    void setHarvestCount(uint8_t count) { harvestCount = count; }
    const PlantConfig* getPlantCfg() const { return plantCfg; }
    // Takes the plant and draws its rotation and variant; the model is not touched.
    void setPlantCfg(const PlantConfig* config);
    // What a harvest would yield now: the square of the progress times the plant's yield.
    uint32_t getResourceCount() const;
    const D3DXVECTOR2& getPos() const { return pos; }
    bool isReserve() const { return reserve; }
    void setReserve(bool on) { reserve = on; }
    uint8_t getAngle() const { return angle; }
    uint8_t getVariant() const { return variant; }
    const BrushHandle& getBrush() const { return brush; }

    // Shows the model of the current state.
    void updateModel();
    // Takes the model off the map.
    void removeBrush();
    // Rewrites the model's transform at that scale; nothing without a model.
    void updateBrush(float scale);

    // The growth stage of a growth time for this cell's variant.
    uint32_t growthStage(uint32_t t) const;

    // The plant of that name; null for an empty or unknown name.
    static const PlantConfig* findPlantConfig(const std::string& name);

private:
    void drawAngle();
    void drawVariant();
    void placeModel(const std::wstring& prefab, float scale);
    void showGrowthModel();
    // The variant's entry of a one-per-variant model list; null when the list has none.
    const PlantVisual* variantModel(const std::vector<PlantVisual>& models) const;
    float yaw() const;

    BrushHandle brush;
    const PlantConfig* plantCfg = nullptr;
    D3DXVECTOR2 pos{0.0f, 0.0f};
    uint32_t time = 0;
    uint8_t harvestCount = 0;
    uint8_t state = PLANT_CELL_EMPTY;
    uint8_t angle = 0;
    uint8_t variant = 0;
    bool reserve = false;
};

} // namespace QNL
