// A building's decoration: its generators and the instance list they fill, drawn instanced
// with one prefab. Moving the building hands the new world matrix to every generator.
//
// Threads: used by the thread of the building's script call and by its transform update; no
// lock.
#pragma once

#include "game/terrain/Generator.h"

#include <engine/scene/InstanceBatch.h>
#include <engine/scene/InstanceRecord.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class ModelPrefab;

// The instances of one building as the renderer takes them.
struct GeneratedInstances {
    ModelPrefab* prefab = nullptr;
    // Set whenever records changes; the renderer clears it after taking them.
    bool changed = false;
    std::vector<InstanceRecord> records;
    // The renderer's draw list and its position in it.
    std::vector<InstanceRecord> drawList;
    int32_t drawIndex = -1;
};

class InstancesGenerator {
public:
    InstancesGenerator();
    ~InstancesGenerator();
    InstancesGenerator(const InstancesGenerator&) = delete;
    InstancesGenerator& operator=(const InstancesGenerator&) = delete;

    // Into its own transform and every generator's.
    void setTransform(const D3DXMATRIX& matrix);
    // The prefab of every instance (the prefab manager loads it).
    void setPrefab(const std::string& name);
    // Gives the generator the set's transform and appends it.
    void append(std::unique_ptr<Generator> generator);
    // Empties the list, marks it changed and lets every generator fill it, in list order.
    void regenerate();

    const GeneratedInstances& getInstances() const { return *instances; }
    GeneratedInstances& getInstances() { return *instances; }
    const std::vector<std::unique_ptr<Generator>>& getGenerators() const { return generators; }

    D3DXMATRIX transform;
    // What the frame draws: the instances as last taken from the list, drawn in the passes
    // whose mask meets the batch's (every pass unless set).
    InstanceBatch batch;

private:
    std::unique_ptr<GeneratedInstances> instances;
    std::vector<std::unique_ptr<Generator>> generators;
};

} // namespace QNL
