// A building's prefab file as the configuration reads it: models, materials, pivots and the
// collision outline. A document that does not parse stops the program by design, so only
// documents the XML parser takes are passed on.
#include "game/config/PrefabCfg.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    pugi::xml_document document;
    if (document.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto).status != pugi::status_ok)
        return 0;
    const QNL::PrefabCfg prefab = QNL::parsePrefab("fuzz.prefab", data, size);
    for (const QNL::Pivot& pivot : prefab.pivots)
        static_cast<void>(pivot.name.size());
    return 0;
}
