// The save file's header as the game and the save writer read it.
#include "game/save/SaveFileHeader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
    SaveFileHeader header{};
    header.init();
    header.read(file);
    return 0;
}
