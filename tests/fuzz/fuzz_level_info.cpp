// A save file as the save list and the load window read it: header, information document
// and picture.
#include "tests/fuzz/FuzzFile.h"

#include "game/save/LevelInfoReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzfile::write(data, size, ".lvl");
    QNL::LevelInfoReader reader;
    uint8_t* picture = nullptr;
    if (reader.loadFileLevelInfo(std::wstring(path.begin(), path.end()), &picture))
        reader.doc.child("info").attribute("previewW").as_int(412);
    delete[] picture;
    return 0;
}
