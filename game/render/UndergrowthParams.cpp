#include "game/render/UndergrowthParams.h"

#include "engine/core/CSVReader.h"
#include "engine/core/Log.h"

namespace QNL {

namespace {

// The cell's text, or "" when the row is shorter.
std::string undergrowthCell(const CSVReader& reader, int row, int column) {
    return reader.cellExists(row, column) ? reader.getTable()[row][column] : std::string();
}

// A typed read that takes the default for an empty cell.
template <class T> T undergrowthValue(const CSVReader& reader, int row, int column, T fallback) {
    return undergrowthCell(reader, row, column).empty() ? fallback : reader.getValueAt<T>(row, column);
}

} // namespace

void UndergrowthParams::read(const CSVReader& reader, int row) {
    // Column indexes first, in the order the table lists them: a missing name stops here.
    const int cRadius = reader.getColumnIndex("radius");
    const int cOctaves = reader.getColumnIndex("octaves");
    const int cPersistance = reader.getColumnIndex("persistance");
    const int cCoordScale = reader.getColumnIndex("coordScale");
    const int cDensity = reader.getColumnIndex("density");
    const int cScale = reader.getColumnIndex("scale");
    const int cOffset = reader.getColumnIndex("offset");
    const int cIsGrass = reader.getColumnIndex("isGrass");
    const int cRemove = reader.getColumnIndex("removeOnBuildings");
    const int cModelMin = reader.getColumnIndex("modelScaleMin");
    const int cModelMax = reader.getColumnIndex("modelScaleMax");
    const int cAoMin = reader.getColumnIndex("aoMin");
    const int cAoMax = reader.getColumnIndex("aoMax");
    const int cHeightMin = reader.getColumnIndex("heightMin");
    const int cHeightMax = reader.getColumnIndex("heightMax");
    const int cTiltMin = reader.getColumnIndex("tiltMin");
    const int cTiltMax = reader.getColumnIndex("tiltMax");
    const int cPrefab = reader.getColumnIndex("prefab");

    radius = reader.getValueAt<int32_t>(row, cRadius);
    octaves = reader.getValueAt<int32_t>(row, cOctaves);
    persistance = reader.getValueAt<float>(row, cPersistance);
    coordScale = reader.getValueAt<float>(row, cCoordScale);
    density = reader.getValueAt<int32_t>(row, cDensity);
    if (density > maxDensity) {
        QLOG(2) << "undergrowth density " << density << " of row " << row << " above " << maxDensity << ", "
                << maxDensity << " taken";
        density = maxDensity;
    }
    scale = undergrowthValue<float>(reader, row, cScale, 1.0f);
    offset = undergrowthValue<float>(reader, row, cOffset, 0.0f);
    isGrass = undergrowthValue<int32_t>(reader, row, cIsGrass, 0) != 0;
    removeOnBuildings = undergrowthValue<int32_t>(reader, row, cRemove, 0) != 0;
    modelScaleMin = undergrowthValue<float>(reader, row, cModelMin, 1.0f);
    modelScaleMax = undergrowthValue<float>(reader, row, cModelMax, 1.0f);
    aoMin = static_cast<int8_t>(undergrowthValue<int32_t>(reader, row, cAoMin, -127));
    aoMax = static_cast<int8_t>(undergrowthValue<int32_t>(reader, row, cAoMax, 127));
    hasAoRange = !undergrowthCell(reader, row, cAoMin).empty() || !undergrowthCell(reader, row, cAoMax).empty();
    heightMin = undergrowthValue<float>(reader, row, cHeightMin, -100.0f);
    heightMax = undergrowthValue<float>(reader, row, cHeightMax, 500.0f);
    hasHeightRange =
        !undergrowthCell(reader, row, cHeightMin).empty() || !undergrowthCell(reader, row, cHeightMax).empty();
    tiltMin = static_cast<uint8_t>(undergrowthValue<uint32_t>(reader, row, cTiltMin, 0));
    tiltMax = static_cast<uint8_t>(undergrowthValue<uint32_t>(reader, row, cTiltMax, 255));
    hasTiltRange = !undergrowthCell(reader, row, cTiltMin).empty() || !undergrowthCell(reader, row, cTiltMax).empty();
    prefab = undergrowthCell(reader, row, cPrefab);
}

} // namespace QNL
