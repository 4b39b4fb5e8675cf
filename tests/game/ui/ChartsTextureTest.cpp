// The chart atlas: blending and anti-aliased lines on the canvas, the graph of a series, the
// zones with their GUI images, and the canvas reaching the atlas texture, at once on the
// render thread and through the pending uploads from another thread.
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/ui/ChartsTexture.h>

#include <CEGUI/BasicImage.h>

#include <cfloat>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using QNL::ChartsTexture;

namespace chartstexturetest {

uint32_t rgba(const ChartsTexture& charts, int x, int y) {
    const uint8_t* p = charts.pixel(x, y);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The (x, y) of every pixel with some alpha.
std::set<std::pair<int, int>> covered(const ChartsTexture& charts) {
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < ChartsTexture::height; ++y)
        for (int x = 0; x < ChartsTexture::width; ++x)
            if (charts.pixel(x, y)[3] != 0)
                pixels.insert({x, y});
    return pixels;
}

TEST(ChartCanvas, blendingMixesEachChannelWithItsOwnPreviousValue) {
    ChartsTexture charts;
    const struct {
        uint32_t before;
        uint32_t colour;
        unsigned alpha;
        uint32_t after;
    } cases[] = {
        {0x00000000, 0x203040, 128, 0x80203040}, // transparent: the colour at that alpha
        {0xFF0000FF, 0x00FF00, 128, 0xFF00807F}, // opaque red under half green
        {0xFF102030, 0xFFFFFF, 255, 0xFFFFFFFF},
        {0x80102030, 0x405060, 0, 0x80102030}, // no coverage: untouched
    };
    for (const auto& c : cases) {
        uint8_t* p = charts.canvas();
        for (int k = 0; k < 4; ++k)
            p[k] = static_cast<uint8_t>(c.before >> (8 * k));
        charts.blendPixel(0, 0, c.colour, c.alpha);
        EXPECT_EQ(rgba(charts, 0, 0), c.after) << std::hex << c.before << " " << c.colour << " " << c.alpha;
    }
    charts.clear();
    charts.blendPixel(-1, 0, 0xFFFFFF, 255);
    charts.blendPixel(ChartsTexture::width, 5, 0xFFFFFF, 255);
    charts.blendPixel(5, ChartsTexture::height, 0xFFFFFF, 255);
    EXPECT_TRUE(covered(charts).empty());
}

TEST(ChartCanvas, linesCoverTheirPixelsAntiAliasedAndLeaveTheCanvasWithoutHarm) {
    ChartsTexture charts;
    charts.drawLine(10, 5, 20, 5, 0xFFFFFF);
    std::set<std::pair<int, int>> expected;
    for (int x = 10; x <= 20; ++x)
        expected.insert({x, 5});
    EXPECT_EQ(covered(charts), expected);
    EXPECT_EQ(charts.pixel(15, 5)[3], 255);

    // A shallow line: its ends at full alpha, two pairs of partly covered pixels between.
    charts.clear();
    charts.drawLine(0, 0, 3, 1, 0xFFFFFF);
    EXPECT_EQ(charts.pixel(0, 0)[3], 255);
    EXPECT_EQ(charts.pixel(3, 1)[3], 255);
    for (const auto& [x, y] : {std::pair<int, int>{1, 0}, {1, 1}, {2, 0}, {2, 1}}) {
        const uint8_t alpha = charts.pixel(x, y)[3];
        EXPECT_GT(alpha, 0) << x << "," << y;
        EXPECT_LT(alpha, 255) << x << "," << y;
    }
    // The same line drawn from its other end covers the same pixels.
    const auto forward = covered(charts);
    charts.clear();
    charts.drawLine(3, 1, 0, 0, 0xFFFFFF);
    EXPECT_EQ(covered(charts), forward);

    charts.clear();
    charts.drawLine(-50, -20, 400, 300, 0xFFFFFF);
    EXPECT_FALSE(covered(charts).empty());
}

TEST(ChartCanvas, aGraphSpansTheWidthAndAFlatSeriesLiesOnTheBottomRow) {
    ChartsTexture charts;
    charts.drawGraph({5.0f}, 0xFFFFFF);
    EXPECT_TRUE(covered(charts).empty()) << "one value draws nothing";

    charts.drawGraph({0.0f, 10.0f}, 0xFFFFFF);
    EXPECT_EQ(charts.pixel(0, 0)[3], 255);
    EXPECT_GT(charts.pixel(315, 108)[3] + charts.pixel(315, 107)[3], 0) << "up to the top right corner";

    // Equal values have no range: one line along row 0, no garbage rows.
    charts.clear();
    charts.drawGraph({7.0f, 7.0f, 7.0f}, 0x00FF00);
    for (const auto& [x, y] : covered(charts))
        EXPECT_EQ(y, 0) << x;
    EXPECT_EQ(covered(charts).size(), size_t(ChartsTexture::width));
    // A fixed scale with max equal to min too.
    charts.clear();
    charts.drawGraph({1.0f, 3.0f}, 0x00FF00, 2.0f, 2.0f);
    for (const auto& [x, y] : covered(charts))
        EXPECT_EQ(y, 0) << x;
}

class ChartsAtlasTest : public guitest::GuiTest {
protected:
    void TearDown() override {
        ChartsTexture::destroyInstance();
        GuiTest::TearDown();
    }
    // The atlas pixel at (x, y) of the zone's cell.
    uint32_t atlasPixel(int zone, int x, int y) {
        unsigned width = 0;
        const std::vector<uint32_t> pixels = guitest::readPixels(
            QNL::Graphics::getInstance()->getRenderDevice(0).get(), charts()->getAtlas()->getResource(), &width);
        return pixels[size_t(ChartsTexture::zoneTop(zone) + y) * width + size_t(ChartsTexture::zoneLeft(zone) + x)];
    }
    ChartsTexture* charts() { return ChartsTexture::getInstance(); }
};

TEST_F(ChartsAtlasTest, zonesTakeTheLowestFreeCellAndShowTheirCanvasThroughTheirImage) {
    for (int i = 0; i < ChartsTexture::zoneCount; ++i)
        charts()->createZone(std::to_string(1000 + i));
    EXPECT_EQ(charts()->findZone("1107"), 107);
    // One chart more than the atlas holds gets no zone and a line; the game goes on.
    EXPECT_EQ(charts()->allocateZone(), -1);
    charts()->createZone("full");
    EXPECT_EQ(charts()->findZone("full"), -1);
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("TextureCharts/full"));
    EXPECT_TRUE(testsupport::logHas("No free zone to allocate chart graph. allocateZone FAILED!"));
    EXPECT_EQ(charts()->findZone("1107"), 107);
    charts()->createZone("1003");
    EXPECT_EQ(charts()->findZone("1003"), 3) << "an existing name is kept";
    charts()->freeZone(5);
    EXPECT_EQ(charts()->getZoneImageName(5), "");
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined("TextureCharts/1005"));
    charts()->createZone("1234");
    EXPECT_EQ(charts()->findZone("1234"), 5);
    EXPECT_EQ(charts()->getZoneImageName(5), "TextureCharts/1234");
    const CEGUI::Sizef size = CEGUI::ImageManager::getSingleton().get("TextureCharts/1234").getRenderedSize();
    EXPECT_FLOAT_EQ(size.d_width, 315.0f);
    EXPECT_FLOAT_EQ(size.d_height, -108.0f) << "upside down: row 0 at the bottom";

    // The placeholder cross reached the cell; a drawn chart replaces it.
    EXPECT_EQ(atlasPixel(5, 0, 0), 0xFFFFFFFFu);
    {
        auto canvas = charts()->lockCanvas();
        charts()->clear();
        charts()->drawLine(0, 50, 315, 50, 0x0000FF);
        charts()->updateZone("1234");
    }
    EXPECT_EQ(atlasPixel(5, 0, 0), 0u);
    EXPECT_EQ(atlasPixel(5, 100, 50), 0xFF0000FFu);
    EXPECT_EQ(atlasPixel(4, 0, 0), 0xFFFFFFFFu) << "the neighbour keeps its pixels";
}

TEST_F(ChartsAtlasTest, aChartDrawnOnAnotherThreadReachesTheAtlasAtTheNextUpload) {
    charts()->createZone("77");
    std::thread worker([this] {
        auto canvas = charts()->lockCanvas();
        charts()->clear();
        charts()->drawLine(0, 10, 315, 10, 0x00FF00);
        charts()->updateZone("77");
    });
    worker.join();
    EXPECT_EQ(charts()->pendingCount(), 1u);
    EXPECT_EQ(atlasPixel(0, 50, 10), 0u) << "not before the render thread uploads";
    charts()->uploadPending();
    EXPECT_EQ(charts()->pendingCount(), 0u);
    EXPECT_EQ(atlasPixel(0, 50, 10), 0xFF00FF00u);
}

} // namespace chartstexturetest
