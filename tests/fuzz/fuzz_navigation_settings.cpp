// The navigation settings ("cfg/navigation.xml") as the map's pathfinder reads them. A value
// that is missing or not of its kind stops the program by design: the stop ends the input
// (FuzzStop.h).
#include "game/terrain/NavigationSettingsReader.h"
#include "tests/fuzz/FuzzBytes.h"
#include "tests/fuzz/FuzzStop.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const QNL::FileData file = fuzzfile::asFileData(data, size);
    QNL::NavigationSettings settings;
    FuzzStop::run([&] { QNL::readNavigationSettings(file, "cfg/navigation.xml", settings); });
    return 0;
}
