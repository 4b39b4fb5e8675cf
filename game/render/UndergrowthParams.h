// One row of "cfg/undergrowth.csv": where and how densely a layer's prefab is scattered.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

class CSVReader;

struct UndergrowthParams {
    // The most attempts per 100 cells a row makes (100 a cell): a patch's attempts are bounded
    // however large the table's density.
    static constexpr int32_t maxDensity = 10000;

    int32_t radius = 0;
    int32_t density = 0;
    bool isGrass = false;
    bool removeOnBuildings = false;
    int32_t octaves = 0;
    float persistance = 0.0f;
    float coordScale = 0.0f;
    float offset = 0.0f;
    float scale = 1.0f;
    float modelScaleMin = 1.0f;
    float modelScaleMax = 1.0f;
    bool hasAoRange = false;
    int8_t aoMin = -127;
    int8_t aoMax = 127;
    bool hasHeightRange = false;
    float heightMin = -100.0f;
    float heightMax = 500.0f;
    bool hasTiltRange = false;
    uint8_t tiltMin = 0;
    uint8_t tiltMax = 255;
    std::string prefab;
    uint32_t seedSalt = 0;

    // Fills the record from data row `row` of an open reader (two header rows). Every column
    // must exist; an empty cell takes its column's default where it has one. A missing column
    // or a cell that does not convert stops the program with the reader's message. Leaves
    // seedSalt alone. A density above maxDensity is logged and read as maxDensity.
    void read(const CSVReader& reader, int row);
};

} // namespace QNL
