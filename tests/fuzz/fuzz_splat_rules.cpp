// The splatting rules ("cfg/splat.xml") as the landscape reads them, then each rule's curves
// weighing a few measures, as the splatting does for every cell.
#include "game/render/LandscapeLayerTextures.h"
#include "game/render/SplatRulesReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::vector<QNL::SplatRule> rules = QNL::readSplatRules(reinterpret_cast<const char*>(data), size);
    float sum = 0.0f;
    for (const QNL::SplatRule& rule : rules) {
        if (rule.texIndex >= QNL::getLandscapeLayerTextures().size())
            std::abort();
        for (const QNL::RemapCurve* curve : {&rule.slope, &rule.height, &rule.ao}) {
            // Cells of the largest map, heights and slopes as the terrain has them.
            for (float v : {-1.0f, 0.0f, 0.5f, 10.0f, 1000.0f})
                sum += curve->weight(curve->noiseOffset(2047.0f, v, v) + v);
            sum += curve->weight(curve->noiseOffset(0.0f, 0.0f, 0.0f));
            static_cast<void>(curve->weighsOneOver(0.0f, 90.0f));
        }
    }
    static_cast<void>(sum);
    return 0;
}
