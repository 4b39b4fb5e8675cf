// A new game's picture as a player sees it at a dry midday with the default options, after
// the exposure has settled over the frames: it reads as daylight (not pale, dark where the
// shade is, little pure white) and its grass ground, seen from the city camera, is smooth
// from pixel to pixel instead of shimmering. A day level started after a night one shows its
// own light from its first frame. The pictures are kept as PNGs, in the working folder and
// beside the test report.
#include "InGameFrameFixture.h"

#include "game/app/Brackenmoor.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/terrain/HeightMap.h"
#include "game/world/GameTime.h"

#include "tests/support/BufferReadback.h"
#include "tests/support/CapturedFrames.h"

#include <engine/post/PostEffectHDR.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <plat/d3dxmath.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// The view of a small game window: wide as the game's, small enough for the software renderer.
constexpr int pictureWidth = 480, pictureHeight = 270;
// The exposure's measured mean brightness of the screen holds within this of where the
// adaptation takes it (the histogram's bins are a 64th wide); the frames before the picture
// stop there, at most at maxFrames.
constexpr float settledMean = 0.42f, settledWithin = 0.01f;
constexpr int maxFrames = 150;

// The luma of a captured pixel (RGBA, red lowest) on the 0..255 scale of its channels.
double luma(uint32_t pixel) {
    return 0.2126 * double(pixel & 0xFFu) + 0.7152 * double((pixel >> 8) & 0xFFu) + 0.0722 * double((pixel >> 16) & 0xFFu);
}

struct Figures {
    double mean = 0.0, fifthPercentile = 0.0, whiteShare = 0.0;
    // Mean luma difference of horizontal neighbours over plain grass, and the pairs counted.
    double grassNeighbourDifference = 0.0;
    size_t grassPairs = 0;
};

std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << "mean luminance " << f.mean << ", 5th percentile " << f.fifthPercentile << ", "
               << f.whiteShare * 100.0 << "% at 235 or above, grass neighbour difference "
               << f.grassNeighbourDifference << " over " << f.grassPairs << " pairs";
}

// Where the view ray through the pixel's centre meets the ground.
bool groundOfPixel(const QNL::Camera& camera, const QNL::HeightMap& heights, double px, double py, D3DXVECTOR3& hit) {
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &camera.getViewProjection()))
        return false;
    const float x = float(px / pictureWidth * 2.0 - 1.0), y = float(1.0 - py / pictureHeight * 2.0);
    D3DXVECTOR3 nearPoint(x, y, 0.0f), farPoint(x, y, 1.0f), from, to;
    D3DXVec3TransformCoord(&from, &nearPoint, &inverse);
    D3DXVec3TransformCoord(&to, &farPoint, &inverse);
    return heights.intersectRay(from, to, hit);
}

// Plain grass ground: grass layers all around the cell, no building near it.
bool plainGrass(const QNL::Landscape& land, const QNL::GameMap& map, const D3DXVECTOR3& ground) {
    const auto& layers = QNL::getLandscapeLayerTextures();
    const int cx = int(std::floor(ground.x)), cz = int(std::floor(ground.z));
    for (int dz = -2; dz <= 2; ++dz)
        for (int dx = -2; dx <= 2; ++dx) {
            const uint8_t layer = land.getLayer(cx + dx, cz + dz);
            if (layer >= layers.size() || !layers[layer].grass)
                return false;
        }
    return map.getBuildingsInRadius(D3DXVECTOR2(ground.x, ground.z), 10.0f * 10.0f).empty();
}

Figures measure(const testsupport::CapturedFrame& picture) {
    Figures f;
    std::vector<double> lumas;
    lumas.reserve(picture.pixels.size());
    size_t white = 0;
    for (const uint32_t pixel : picture.pixels) {
        const double l = luma(pixel);
        lumas.push_back(l);
        white += l >= 235.0;
        f.mean += l;
    }
    f.mean /= double(lumas.size());
    f.whiteShare = double(white) / double(lumas.size());
    std::vector<double> sorted = lumas;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 20, sorted.end());
    f.fifthPercentile = sorted[sorted.size() / 20];

    // Tiles of 8 x 8 pixels whose centre and corners look at plain grass ground.
    const QNL::Camera& camera = *QNL::renderView->getCamera();
    const QNL::GameMap& map = *QNL::GameMap::getInstance();
    const QNL::Landscape& land = *map.getLandscape();
    const QNL::HeightMap& heights = map.getHeightMap();
    double sum = 0.0;
    constexpr int tile = 8;
    for (int ty = 0; ty + tile <= picture.height; ty += tile)
        for (int tx = 0; tx + tile <= picture.width; tx += tile) {
            bool grass = true;
            for (const auto& [ox, oy] : {std::pair{0.5, 0.5}, {tile - 0.5, 0.5}, {0.5, tile - 0.5},
                                         {tile - 0.5, tile - 0.5}, {tile * 0.5, tile * 0.5}}) {
                D3DXVECTOR3 ground;
                if (!groundOfPixel(camera, heights, tx + ox, ty + oy, ground) || !plainGrass(land, map, ground)) {
                    grass = false;
                    break;
                }
            }
            if (!grass)
                continue;
            for (int y = ty; y < ty + tile; ++y)
                for (int x = tx; x + 1 < tx + tile; ++x) {
                    const size_t at = size_t(y) * size_t(picture.width) + size_t(x);
                    sum += std::fabs(lumas[at + 1] - lumas[at]);
                    ++f.grassPairs;
                }
        }
    f.grassNeighbourDifference = f.grassPairs ? sum / double(f.grassPairs) : 0.0;
    return f;
}

// The exposure buffer the last frame wrote (last) or the next frame tone-maps with:
// (exposure, the screen's mean brightness it measured); (-1, -1) before the HDR effect exists.
std::pair<float, float> exposureBuffer(bool last) {
    const QNL::PostEffectHDR* hdr = QNL::g_postEffectHDR;
    if (!hdr)
        return {-1.0f, -1.0f};
    const std::vector<float> exposure = testsupport::readBufferFloats(hdr->exposure(hdr->exposureIndex() == last ? 1 : 0));
    return exposure.size() == 2 ? std::pair{exposure[0], exposure[1]} : std::pair{-1.0f, -1.0f};
}

float measuredMean() {
    return exposureBuffer(true).second;
}

float nextExposure() {
    return exposureBuffer(false).first;
}

// The newest picture of the capture folder kept under the name, in "screenshots" of the
// working folder and beside the test report; its path.
std::filesystem::path keepNewestCapture(const std::string& name) {
    const std::filesystem::path kept = std::filesystem::absolute("screenshots/" + name);
    std::filesystem::create_directories(kept.parent_path());
    std::filesystem::path last;
    for (const auto& entry : std::filesystem::directory_iterator("captures"))
        if (last.empty() || entry.path().filename() > last.filename())
            last = entry.path();
    std::filesystem::copy_file(last, kept, std::filesystem::copy_options::overwrite_existing);
    const std::string report = ::testing::GTEST_FLAG(output);
    if (report.rfind("xml:", 0) == 0) {
        const std::filesystem::path xml(report.substr(4));
        std::error_code ignored;
        std::filesystem::copy_file(kept, xml.parent_path() / (xml.stem().string() + "-" + name),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    return kept;
}

class DaylightPicture : public windowtest::InGameFrameTest {};

TEST_F(DaylightPicture, aNewGameAtMiddayReadsAsDaylightAndItsGrassDoesNotShimmer) {
    resizeView(pictureWidth, pictureHeight);
    startNewGame();
    if (HasFatalFailure())
        return;
    // The level begins a minute before the first day's midday, dry, so that the light of the
    // picture does not hang on how long the level took to make; its first minute runs at the
    // top speed, then the clock holds at midday (a frame of the software renderer is many game
    // seconds at that speed) while the frames go on until the exposure holds.
    QNL::GameTime& clock = *QNL::GameTime::getInstance();
    const uint64_t midday = clock.time - clock.time % (4 * QNL::GameTime::seasonMs) + QNL::GameTime::dayMs / 5;
    clock.time = midday - 60000;
    clock.pause = false;
    clock.speedStage = 4;
    clock.scriptWeather = true;
    clock.scriptRainFall = 0;
    clock.scriptTemperature = 20.0f;
    int frames = 0;
    for (; frames < maxFrames; ++frames) {
        if (!clock.pause && clock.time >= midday) {
            clock.pause = true;
            clock.time = midday;
        }
        if (clock.pause && std::fabs(measuredMean() - settledMean) < settledWithin)
            break;
        frame();
    }
    EXPECT_TRUE(clock.pause) << "a minute of game time in " << frames << " frames";
    EXPECT_NEAR(measuredMean(), settledMean, settledWithin) << "the exposure holds after " << frames << " frames";
    // The city camera as a new game leaves it, the interface hidden for the captured frame.
    testsupport::startCaptures("captures");
    QNL::btnGuiVisibleDown();
    frame();
    QNL::btnGuiVisibleDown();
    const testsupport::CapturedFrame picture = lastCapture();
    testsupport::stopCaptures();
    ASSERT_EQ(picture.width, pictureWidth);
    ASSERT_EQ(picture.height, pictureHeight);
    const Figures f = measure(picture);

    const std::filesystem::path kept = keepNewestCapture("daylight-midday.png");
    RecordProperty("screenshot", kept.string());
    std::cout << "daylight picture " << kept.string() << " after " << frames << " frames: " << f << "\n";

    EXPECT_GE(f.mean, 90.0) << f;
    EXPECT_LE(f.mean, 150.0) << f;
    EXPECT_LE(f.fifthPercentile, 60.0) << f;
    EXPECT_LE(f.whiteShare, 0.02) << f;
    // The default camera looks at the settlement over its grass.
    ASSERT_GE(f.grassPairs, 1000u) << f;
    EXPECT_LE(f.grassNeighbourDifference, 10.0) << f;
}

// A day level started from a night one: its first frames show about as bright as once its
// exposure has settled, not washed white from the night's exposure.
TEST_F(DaylightPicture, aDayLevelAfterANightOneIsExposedForItsOwnLightFromItsFirstFrame) {
    resizeView(pictureWidth, pictureHeight);
    startNewGame();
    if (HasFatalFailure())
        return;
    // Midnight of the level's day, the clock held, dry; the frames go on until the exposure
    // holds there.
    QNL::GameTime& clock = *QNL::GameTime::getInstance();
    clock.time = clock.time - clock.time % QNL::GameTime::dayMs + QNL::GameTime::dayMs / 5 + QNL::GameTime::dayMs / 2;
    clock.pause = true;
    clock.scriptWeather = true;
    clock.scriptRainFall = 0;
    // Each frame's exposure was adapted two frames before it: the last four say whether it holds.
    std::vector<float> exposures;
    const auto holds = [&exposures](size_t back) {
        const float a = exposures[exposures.size() - 1 - back], b = exposures[exposures.size() - 3 - back];
        return std::fabs(a - b) <= 0.002f * a;
    };
    while (exposures.size() < size_t(maxFrames) && (exposures.size() < 4 || !holds(0) || !holds(1))) {
        frame();
        exposures.push_back(nextExposure());
    }
    const float night = exposures.back();

    // The new level's clock starts in the morning of its first day.
    testsupport::startCaptures("captures");
    startNewGame();
    if (HasFatalFailure())
        return;
    clock.pause = true;
    clock.scriptWeather = true;
    clock.scriptRainFall = 0;
    const auto meanOf = [](const testsupport::CapturedFrame& picture) { return measure(picture).mean; };
    std::vector<double> first{meanOf(lastCapture())};
    RecordProperty("screenshot", keepNewestCapture("day-level-first-frame.png").string());
    for (int i = 0; i < 2; ++i) {
        frame();
        first.push_back(meanOf(lastCapture()));
    }
    int frames = 0;
    for (; frames < maxFrames && std::fabs(measuredMean() - settledMean) >= settledWithin; ++frames)
        frame();
    frame();
    const testsupport::CapturedFrame settledPicture = lastCapture();
    keepNewestCapture("day-level-settled.png");
    const double settled = meanOf(settledPicture);
    const float day = nextExposure();
    testsupport::stopCaptures();
    std::cout << "night exposure " << night << " after " << exposures.size() << " frames, day exposure " << day
              << " after " << frames
              << " frames; first frames' mean luminance " << first[0] << ", " << first[1] << ", " << first[2]
              << ", settled " << settled << "\n";
    EXPECT_NEAR(measuredMean(), settledMean, settledWithin) << "the exposure holds after " << frames << " frames";
    ASSERT_GT(night, 2.0f * day) << "a night needs the larger exposure";
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(first[i], settled, 8.0) << "frame " << i << " of the day level";
}

} // namespace
