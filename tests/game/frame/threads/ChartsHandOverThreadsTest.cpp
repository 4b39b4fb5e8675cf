// Building charts drawn by two script threads at once, or closed by one while another draws
// them: each draw holds the chart canvas from its clear to its zone's update, so every zone
// keeps a canvas of its own chart only, for the frame's upload step, and a close waits for it.
// Threads that make the first chart at once share one atlas.
#include "game/ui/ChartsTexture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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

// A chart closed on another thread while it is drawn: the close waits for the draw, whose
// update still finds its zone; then the zone goes, with the canvas kept for it.
TEST(ChartsHandOverThreads, aCloseWaitsForTheChartBeingDrawn) {
    QNL::ChartsTexture* charts = QNL::ChartsTexture::getInstance();
    charts->createZone("drawn");
    const int zone = charts->findZone("drawn");
    ASSERT_GE(zone, 0);
    std::thread closer;
    {
        auto canvas = charts->lockCanvas();
        charts->clear();
        charts->drawLine(0, 50, QNL::ChartsTexture::width - 1, 50, 0x0000FFu);
        closer = std::thread([charts] { EXPECT_TRUE(charts->freeZoneNamed("drawn")); });
        bool zoneKept = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (zoneKept && std::chrono::steady_clock::now() < until) {
            zoneKept = charts->findZone("drawn") == zone;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(zoneKept);
        if (zoneKept)
            charts->updateZone("drawn");
    }
    closer.join();
    EXPECT_EQ(charts->findZone("drawn"), -1);
    EXPECT_EQ(charts->pendingCount(), 0u);
    QNL::ChartsTexture::destroyInstance();
}

// Script threads that make the first chart at once (a modder's scripts on the workers) share
// one atlas: every one gets the same, and none is lost.
TEST(ChartsHandOverThreads, threadsFirstUsingTheChartsAtOnceShareOneAtlas) {
    constexpr int threadCount = 4;
    QNL::ChartsTexture::destroyInstance();
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        QNL::ChartsTexture* seen[threadCount] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (!go)
                    std::this_thread::yield();
                seen[i] = QNL::ChartsTexture::getInstance();
            });
        while (ready < threadCount)
            std::this_thread::yield();
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 1; i < threadCount; ++i)
            ASSERT_EQ(seen[i], seen[0]) << "round " << round;
        QNL::ChartsTexture::destroyInstance();
    }
}

} // namespace chartshandovertest
