// Building charts drawn by two script threads at once: each holds the chart canvas from its
// clear to its zone's update, so every zone keeps a canvas of its own chart only, for the
// frame's upload step.
#include "game/ui/ChartsTexture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace chartshandovertest {

TEST(ChartsHandOverThreads, eachZoneKeepsTheWholeChartOfItsOwnThread) {
    QNL::ChartsTexture* charts = QNL::ChartsTexture::getInstance();
    charts->createZone("first");
    charts->createZone("second");
    const auto draw = [charts](const char* zone, uint32_t colour) {
        for (int round = 0; round < 50; ++round) {
            auto canvas = charts->lockCanvas();
            charts->clear();
            for (int y = 0; y < QNL::ChartsTexture::height; y += 2)
                charts->drawLine(0, y, QNL::ChartsTexture::width - 1, y, colour);
            charts->updateZone(zone);
        }
    };
    std::thread first(draw, "first", 0x0000FFu);
    std::thread second(draw, "second", 0x00FF00u);
    first.join();
    second.join();
    const struct {
        const char* zone;
        uint8_t red, green;
    } expected[] = {{"first", 255, 0}, {"second", 0, 255}};
    for (const auto& e : expected) {
        const std::vector<uint8_t> pixels = charts->pendingPixels(charts->findZone(e.zone));
        ASSERT_EQ(pixels.size(), size_t(QNL::ChartsTexture::width * QNL::ChartsTexture::height * 4)) << e.zone;
        for (int y = 0; y < QNL::ChartsTexture::height; ++y) {
            const uint8_t* p = &pixels[size_t(y * QNL::ChartsTexture::width) * 4];
            ASSERT_EQ(p[3], y % 2 == 0 ? 255 : 0) << e.zone << " row " << y;
            if (y % 2 == 0) {
                ASSERT_EQ(p[0], e.red) << e.zone << " row " << y;
                ASSERT_EQ(p[1], e.green) << e.zone << " row " << y;
            }
        }
    }
    QNL::ChartsTexture::destroyInstance();
}

} // namespace chartshandovertest
